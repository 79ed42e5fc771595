/*
 * Defines the exception hierarchy the library throws. CException owns its message and returns it
 * through what(). CIOException adds an operating-system error code and turns it into the system's
 * text only when asked, caching that text per object. CSockException adds an integer category on
 * top of the code.
 */
#include "strata/Exceptions.h"

#include <cstring>
#include <system_error>
#include <utility>

namespace Strata {

CException::CException(std::string sMessage) : m_sMessage(std::move(sMessage)) {}

// A null message becomes the empty text, so what() always has a string to return.
CException::CException(const char* szMessage) : m_sMessage(szMessage ? szMessage : "") {}

CException::~CException() = default;

const char* CException::what() const noexcept
{
    // The pointer stays valid as long as the exception object lives and its message is not
    // replaced.
    return m_sMessage.c_str();
}

const std::string& CException::GetMessageText() const noexcept
{
    return m_sMessage;
}

CIOException::CIOException(std::string sMessage, int32_t nErrorCode)
    : CException(std::move(sMessage)), m_nErrorCode(nErrorCode)
{
}

CIOException::CIOException(const char* szMessage, int32_t nErrorCode)
    : CException(szMessage), m_nErrorCode(nErrorCode)
{
}

// The system text is a cache: a copy makes its own when asked.
CIOException::CIOException(const CIOException& other)
    : CException(other), m_nErrorCode(other.m_nErrorCode)
{
}

CIOException& CIOException::operator=(const CIOException& other)
{
    if (this != &other) {
        CException::operator=(other);
        m_nErrorCode = other.m_nErrorCode;
        // The cached text belonged to the old error code. Dropping it makes the next
        // GetSystemErrorText call build the text for the new code.
        m_pSystemText.reset();
    }
    return *this;
}

CIOException::~CIOException() = default;

int32_t CIOException::GetErrorCode() const noexcept
{
    return m_nErrorCode;
}

const char* CIOException::GetSystemErrorText() const
{
    // The text is built only on first request and then kept, so later calls return the same
    // pointer until the object is assigned to or destroyed.
    if (!m_pSystemText) {
        m_pSystemText.reset(new char[kSystemTextSize]);
        m_pSystemText[0] = '\0';
        // Error code 0 gives an empty text.
        if (m_nErrorCode != 0) {
            // system_category() gives the operating system's own wording on every platform.
            const std::string sText = std::system_category().message(m_nErrorCode);
            // The text is cut to kSystemTextSize - 1 characters so that the terminator always
            // fits.
            const size_t n =
                sText.size() < kSystemTextSize - 1 ? sText.size() : kSystemTextSize - 1;
            std::memcpy(m_pSystemText.get(), sText.data(), n);
            m_pSystemText[n] = '\0';
        }
    }
    return m_pSystemText.get();
}

// The category is stored as given, alongside the error code kept by CIOException.
CSockException::CSockException(std::string sMessage, int32_t nErrorCode, int nCategory)
    : CIOException(std::move(sMessage), nErrorCode), m_nCategory(nCategory)
{
}

CSockException::CSockException(const char* szMessage, int32_t nErrorCode, int nCategory)
    : CIOException(szMessage, nErrorCode), m_nCategory(nCategory)
{
}

}  // namespace Strata
