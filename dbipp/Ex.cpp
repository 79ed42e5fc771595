/*
 * Holds one message for what(); a null C string gives an empty message.
 */
#include "dbipp/Ex.h"

#include <utility>

namespace DBIpp {

CEx::CEx(const char* szMessage) : m_sMessage(szMessage ? szMessage : "") {}

CEx::CEx(std::string sMessage) : m_sMessage(std::move(sMessage)) {}

CEx::~CEx() = default;

const char* CEx::what() const noexcept
{
    return m_sMessage.c_str();
}

}  // namespace DBIpp
