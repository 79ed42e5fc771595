#pragma once

#include <exception>
#include <string>

namespace DBIpp {

// Every failure of the database library. Callers that only need the text catch
// it as std::exception.
class CEx : public std::exception {
public:
    explicit CEx(const char* szMessage);
    explicit CEx(std::string sMessage);
    ~CEx() override;

    const char* what() const noexcept override;

private:
    std::string m_sMessage;
};

}  // namespace DBIpp
