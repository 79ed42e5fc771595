/*
 * Reads a field's bytes as text and converts them to numbers, without locale or exceptions. The
 * text ends at the first zero byte or at m_nLength, whichever comes first. Both conversions skip
 * leading blanks and accept a sign; no data or no digits yields 0.
 */
#include "dbipp/Field.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace DBIpp {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* SkipBlanks(const char* p, const char* pEnd)
{
    while (p < pEnd && IsBlank(*p))
        ++p;
    return p;
}

}  // namespace

int32_t CField::TextLength() const
{
    if (!m_pData || m_nLength <= 0)
        return 0;
    // Example: m_nLength 5 over "ab", a zero byte, then "cd" gives 2.
    const void* pZero = std::memchr(m_pData, 0, static_cast<size_t>(m_nLength));
    return pZero ? static_cast<int32_t>(static_cast<const char*>(pZero) - m_pData) : m_nLength;
}

std::string CField::ToString() const
{
    return m_pData ? std::string(m_pData, static_cast<size_t>(TextLength())) : std::string();
}

int64_t CField::ToInt64() const
{
    if (!m_pData)
        return 0;
    const char* pEnd = m_pData + TextLength();
    const char* p = SkipBlanks(m_pData, pEnd);
    bool bNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-')) {
        bNegative = *p == '-';
        ++p;
    }
    // Accumulated as a negative number so that INT64_MIN itself fits.
    constexpr int64_t nMin = std::numeric_limits<int64_t>::min();
    int64_t n = 0;
    bool bSaturated = false;
    // Digits stop at the first other character: "12abc" gives 12.
    for (; p < pEnd && *p >= '0' && *p <= '9'; ++p) {
        const int nDigit = *p - '0';
        // The division truncates toward zero, which rounds this negative bound up, exactly the
        // limit for n*10-nDigit to stay at or above INT64_MIN. For "9223372036854775809", n is
        // -922337203685477580 before the last digit, and the bound is -922337203685477579, so the
        // value saturates.
        if (n < (nMin + nDigit) / 10) {
            bSaturated = true;
            break;
        }
        n = n * 10 - nDigit;
    }
    if (bSaturated)
        return bNegative ? nMin : std::numeric_limits<int64_t>::max();
    if (bNegative)
        return n;
    // A positive value equal to |INT64_MIN|, as in "9223372036854775808", cannot be negated and
    // becomes INT64_MAX.
    return n == nMin ? std::numeric_limits<int64_t>::max() : -n;
}

double CField::ToDouble() const
{
    if (!m_pData)
        return 0;
    const char* pEnd = m_pData + TextLength();
    const char* p = SkipBlanks(m_pData, pEnd);
    if (p < pEnd && *p == '+')
        ++p;
    double d = 0;
    // from_chars ignores the locale: "1.5" is 1.5 whatever the user's settings.
    const auto oResult = std::from_chars(p, pEnd, d);
    // A leading '+' was skipped above because from_chars rejects it. A failed or out-of-range
    // parse, such as "1e999", gives 0.0.
    return oResult.ec == std::errc() ? d : 0.0;
}

}  // namespace DBIpp
