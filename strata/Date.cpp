/*
 * Keeps a calendar date as year, month and day, together with a day number counted from 0001-01-01
 * = 1, a weekday and a time value. SetDate is the only place these fields are filled. Every other
 * change (copying, adding days, months or years, parsing) computes a year, month and day and goes
 * through SetDate, so validation and raising happen in one place. An undefined date has all fields
 * zero. Its getters throw when raising is on, and its formatters return "".
 */
#include "strata/Date.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "strata/Exceptions.h"

namespace Strata {

namespace {

// Days before the first of each month, indexed [leap][month] with months 1..12. Column 0 is
// unused. For example, [1][3] = 60: January 31 plus February 29.
const int kDaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Days of the years 1 .. nYear - 1 (negative for the year 0).
int64_t DaysBeforeYear(int64_t nYear)
{
    // The floor division keeps the result right for year 0. For example, year 2001 gives n = 2000
    // and 730000 + 500 - 20 + 5 = 730485. Year 0 gives n = -1 and -365 - 1 + 1 - 1 = -366, one
    // leap year back.
    const int64_t n = nYear - 1;
    auto FloorDiv = [](int64_t a, int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    };
    return n * 365 + FloorDiv(n, 4) - FloorDiv(n, 100) + FloorDiv(n, 400);
}

// Uses the thread-safe variants of localtime, which fill the caller's struct instead of a shared
// one.
bool LocalTime(int64_t nTime, struct tm* pTm)
{
    const time_t t = static_cast<time_t>(nTime);
#ifdef _WIN32
    return localtime_s(pTm, &t) == 0;
#else
    return localtime_r(&t, pTm) != nullptr;
#endif
}

int ClampToInt(int64_t n)
{
    return n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : static_cast<int>(n));
}

// Characters the first number of a date text occupies (sign included).
int FirstFieldWidth(const char* sz, int nConsumed)
{
    // Skips the leading whitespace sscanf would skip, so that only the digits and sign of the
    // first number count.
    int nSpace = 0;
    while (nSpace < nConsumed &&
           (sz[nSpace] == ' ' || (sz[nSpace] >= '\t' && sz[nSpace] <= '\r'))) {
        ++nSpace;
    }
    return nConsumed - nSpace;
}

}  // namespace

bool CDate::IsLeapYear(int nYear)
{
    return nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0);
}

int CDate::DaysInMonth(int nYear, int nMonth)
{
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth < 1 || nMonth > 12) {
        return 0;
    }
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth];
}

CDate::CDate(bool bUndefined)
{
    if (bUndefined) {
        return;
    }
    const time_t tNow = std::time(nullptr);
    struct tm tmNow {};
    if (LocalTime(tNow, &tmNow)) {
        // SetDate stores local midnight. The line after it replaces that with the current moment,
        // so GetTimeT of "today" is now.
        SetDate(tmNow.tm_year + 1900, tmNow.tm_mon + 1, tmNow.tm_mday);
        m_nTimeT = static_cast<int64_t>(tNow);
    }
}

CDate::CDate(const CDate& other)
{
    // Only the date is copied. The copy's raising flag keeps its default (on), and its time value
    // is recomputed by SetDate.
    if (!other.m_bUndefined) {
        SetDate(other.m_nYear, other.m_nMonth, other.m_nDay);
    }
}

CDate& CDate::operator=(const CDate& other)
{
    if (this != &other) {
        // The old value is cleared first, so assigning an undefined date leaves this one
        // undefined. This object's own raising flag stays as it was.
        MakeUndefined();
        if (!other.m_bUndefined) {
            SetDate(other.m_nYear, other.m_nMonth, other.m_nDay);
        }
    }
    return *this;
}

void CDate::MakeUndefined()
{
    m_bUndefined = true;
    m_nJulian = 0;
    m_nTimeT = 0;
    m_nYear = 0;
    m_nMonth = 0;
    m_nDay = 0;
    m_nDow = 0;
}

bool CDate::SetDate(int nYear, int nMonth, int nDay)
{
    // Year 0 is accepted here, though AddDay and MoveYearMonth never produce a year below 1.
    const bool bValid = nYear >= 0 && nYear <= 9999 && nMonth >= 1 && nMonth <= 12 && nDay >= 1 &&
                        nDay <= DaysInMonth(nYear, nMonth);
    if (!bValid) {
        if (m_bRaise) {
            char sz[64];
            std::snprintf(sz, sizeof sz, "Not valid date: %4d-%2d-%2d", nYear, nMonth, nDay);
            throw CException(sz);
        }
        return false;
    }
    m_nYear = nYear;
    m_nMonth = nMonth;
    m_nDay = nDay;

    struct tm tmDate {};
    tmDate.tm_year = nYear - 1900;
    tmDate.tm_mon = nMonth - 1;
    tmDate.tm_mday = nDay;
    tmDate.tm_isdst = 0;
    // tm_isdst = 0 asks mktime for standard time. mktime gives -1 when it cannot represent the
    // date, which FormatLocal checks.
    m_nTimeT = static_cast<int64_t>(std::mktime(&tmDate));

    m_nJulian = DaysBeforeYear(nYear) + kDaysBeforeMonth[IsLeapYear(nYear)][nMonth] + nDay;
    // Day 1 (0001-01-01) is a Monday, so (day - 1) % 7 + 1 runs 1 = Monday .. 7 = Sunday. For
    // example, day 8 gives 1.
    m_nDow =
        m_nJulian > 0 ? static_cast<int>((m_nJulian - 1) % 7) + 1 : static_cast<int>(m_nJulian);
    m_bUndefined = false;
    return true;
}

void CDate::CheckDefined(const char* szFunction) const
{
    if (m_bUndefined && m_bRaise) {
        throw CException(std::string("Undefined Date in function '") + szFunction + "'");
    }
}

int64_t CDate::GetJulianDate() const
{
    CheckDefined("GetJulianDate");
    return m_nJulian;
}

int64_t CDate::GetTimeT() const
{
    CheckDefined("GetTimeT");
    return m_nTimeT;
}

int CDate::GetYear() const
{
    CheckDefined("GetYear");
    return m_nYear;
}

int CDate::GetMonth() const
{
    CheckDefined("GetMonth");
    return m_nMonth;
}

int CDate::GetDay() const
{
    CheckDefined("GetDay");
    return m_nDay;
}

int CDate::GetDow() const
{
    CheckDefined("GetDow");
    return m_nDow;
}

bool CDate::AddDay(int64_t nDays)
{
    if (m_bUndefined || nDays == 0) {
        return false;
    }
    // Far beyond the calendar every result is invalid alike; the cap keeps the
    // arithmetic below from overflowing.
    const int64_t kCap = int64_t(1) << 40;
    if (nDays < -kCap) {
        return false;
    }
    const int64_t nJulian = m_nJulian + (nDays > kCap ? kCap : nDays);
    // A day number at or below 0 returns false here, without SetDate, so no exception is raised
    // even when raising is on.
    if (nJulian <= 0) {
        return false;
    }
    // The year is estimated from the mean Gregorian year, then corrected until
    // DaysBeforeYear(nYear) < nJulian <= DaysBeforeYear(nYear + 1). For example, nJulian 1 gives
    // year 1, month 1, day 1.
    int64_t nYear = static_cast<int64_t>(static_cast<double>(nJulian) / 365.2425) + 1;
    while (DaysBeforeYear(nYear) >= nJulian) {
        --nYear;
    }
    while (DaysBeforeYear(nYear + 1) < nJulian) {
        ++nYear;
    }
    const int64_t nInYear = nJulian - DaysBeforeYear(nYear);
    // The leap rule repeats every 400 years, so the remainder chooses the same row as the full
    // year while fitting in an int.
    const int nLeap = IsLeapYear(static_cast<int>(nYear % 400)) ? 1 : 0;
    int nMonth = 12;
    while (kDaysBeforeMonth[nLeap][nMonth] >= nInYear) {
        --nMonth;
    }
    return SetDate(ClampToInt(nYear), nMonth,
                   static_cast<int>(nInYear - kDaysBeforeMonth[nLeap][nMonth]));
}

bool CDate::MoveYearMonth(int nYears, int nMonths)
{
    if (m_bUndefined || (nYears == 0 && nMonths == 0)) {
        return false;
    }
    int64_t nYearShift = nYears;
    int nMonth = m_nMonth;
    if (nMonths != 0) {
        // Months are counted from 0 and divided with the quotient rounded down. For example,
        // January moved by -1 gives t = -1, q = -1, month 12 of the previous year.
        const int64_t t = int64_t(nMonths) + m_nMonth - 1;
        int64_t q = t / 12;
        if (t % 12 < 0) {
            --q;
        }
        nYearShift += q;
        nMonth = static_cast<int>(t - q * 12) + 1;
    }
    int64_t nYear = m_nYear;
    if (nYearShift != 0) {
        nYear += nYearShift;
        // A resulting year of 0 or less is refused without SetDate, so no exception is raised.
        if (nYear <= 0) {
            return false;
        }
    }
    // The day is kept as it is: 31 January plus a month is not a date.
    return SetDate(ClampToInt(nYear), nMonth, m_nDay);
}

bool CDate::AddMonth(int nMonths)
{
    return MoveYearMonth(0, nMonths);
}

bool CDate::AddYear(int nYears)
{
    return MoveYearMonth(nYears, 0);
}

bool CDate::ParseDate(const char* szText)
{
    if (szText == nullptr) {
        if (m_bRaise) {
            throw CException("In ParseDate. Parameter szStr can not be NULL");
        }
        return false;
    }
    if (*szText == '\0') {
        MakeUndefined();
        return false;
    }
    int a = 0;
    int b = 0;
    int c = 0;
    int nConsumed = 0;
    // Year first only when the first number is wider than a day can be, so that
    // 13-12-2013 is not read as the year 13.
    if (std::sscanf(szText, "%4d%n-%2d-%2d", &a, &nConsumed, &b, &c) == 3 &&
        FirstFieldWidth(szText, nConsumed) > 2) {
        return SetDate(a, b, c);
    }
    if (std::sscanf(szText, "%2d-%2d-%4d", &a, &b, &c) == 3 ||
        std::sscanf(szText, "%2d.%2d.%4d", &a, &b, &c) == 3) {
        return SetDate(c, b, a);
    }
    return false;
}

std::string CDate::Format(const char* szPattern, int a, int b, int c) const
{
    if (m_bUndefined) {
        return std::string();
    }
    char sz[40];
    // The patterns are fixed, so the output fits the 40-byte buffer for the values SetDate
    // accepts.
    std::snprintf(sz, sizeof sz, szPattern, a, b, c);
    return sz;
}

std::string CDate::FormatIso() const
{
    return Format("%.4d-%.2d-%.2d", m_nYear, m_nMonth, m_nDay);
}

std::string CDate::FormatDmyDash() const
{
    return Format("%.2d-%.2d-%.4d", m_nDay, m_nMonth, m_nYear);
}

std::string CDate::FormatDmyDot() const
{
    return Format("%.2d.%.2d.%.4d", m_nDay, m_nMonth, m_nYear);
}

std::string CDate::FormatCompact() const
{
    return Format("%.4d%.2d%.2d", m_nYear, m_nMonth, m_nDay);
}

std::string CDate::FormatLocal() const
{
    if (m_bUndefined) {
        return std::string();
    }
    struct tm tmCheck {};
    if (m_nTimeT == -1 || !LocalTime(m_nTimeT, &tmCheck)) {
        return FormatIso();
    }
    // The calendar fields themselves are formatted: the time value of local
    // midnight may fall into the previous or next day around clock changes.
    struct tm tmDate {};
    tmDate.tm_year = m_nYear - 1900;
    tmDate.tm_mon = m_nMonth - 1;
    tmDate.tm_mday = m_nDay;
    // tm_wday counts Sunday as 0, so 7 becomes 0 while 1..6 stay. tm_yday counts from 0.
    tmDate.tm_wday = m_nDow % 7;
    tmDate.tm_yday = kDaysBeforeMonth[IsLeapYear(m_nYear)][m_nMonth] + m_nDay - 1;
    std::ostringstream os;
    try {
        // The user's own settings; the program's global locale may be the classic one.
        os.imbue(std::locale(""));
    } catch (const std::exception&) {
        // An unusable locale setting leaves the classic form.
    }
    os << std::put_time(&tmDate, "%x");
    const std::string s = os.str();
    return s.empty() ? FormatIso() : s;
}

}  // namespace Strata
