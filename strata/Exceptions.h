#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace Strata {

// Every failure of the foundation library is one of these classes; each carries
// the message text that the user command finally shows.
class CException : public std::exception {
public:
    explicit CException(std::string sMessage);
    explicit CException(const char* szMessage);
    ~CException() override;

    const char* what() const noexcept override;
    // Same text as what(); kept beside it because callers use both names.
    virtual const std::string& GetMessageText() const noexcept;

protected:
    std::string m_sMessage;
};

// Raised by tree-data items and documents.
class CException_tree : public CException {
public:
    using CException::CException;
};

// File and status failures: keeps the operating system's error code. The system's
// wording of the code is produced only when someone asks for it.
class CIOException : public CException {
public:
    explicit CIOException(std::string sMessage, int32_t nErrorCode = 0);
    explicit CIOException(const char* szMessage, int32_t nErrorCode = 0);
    CIOException(const CIOException& other);
    CIOException& operator=(const CIOException& other);
    ~CIOException() override;

    virtual int32_t GetErrorCode() const noexcept;
    // The operating system's text for the error code (empty when the code is 0).
    virtual const char* GetSystemErrorText() const;

    static constexpr size_t kSystemTextSize = 2048;

private:
    int32_t m_nErrorCode;
    mutable std::unique_ptr<char[]> m_pSystemText;
};

// Socket failures; the category tells which step failed.
class CSockException : public CIOException {
public:
    explicit CSockException(std::string sMessage, int32_t nErrorCode = 0, int nCategory = 0);
    explicit CSockException(const char* szMessage, int32_t nErrorCode = 0, int nCategory = 0);

    int GetCategory() const noexcept { return m_nCategory; }

private:
    int m_nCategory;
};

// Socket time-outs are tree exceptions so that a document read that stalls
// surfaces like any other broken document.
class CSockExceptionToutRead : public CException_tree {
public:
    using CException_tree::CException_tree;
};

class CSockExceptionToutWrite : public CException_tree {
public:
    using CException_tree::CException_tree;
};

}  // namespace Strata
