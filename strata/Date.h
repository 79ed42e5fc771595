#pragma once

#include <cstdint>
#include <string>

namespace Strata {

// A proleptic Gregorian calendar date (years 0..9999) with its day number and
// weekday. Invalid input raises CException unless raising is switched off,
// in which case the operation returns false and keeps the previous value.
class CDate {
public:
    // Today's local date, or an undefined date.
    explicit CDate(bool bUndefined = false);
    CDate(const CDate& other);
    CDate& operator=(const CDate& other);

    bool SetDate(int nYear, int nMonth, int nDay);

    void SetRaise(bool bRaise) { m_bRaise = bRaise; }
    bool IsUndefined() const { return m_bUndefined; }

    // Days counted from 0001-01-01 = 1.
    int64_t GetJulianDate() const;
    // Seconds since 1970-01-01 UTC of local midnight of the date.
    int64_t GetTimeT() const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    // 1 = Monday .. 7 = Sunday.
    int GetDow() const;

    bool AddDay(int64_t nDays);
    bool AddMonth(int nMonths);
    bool AddYear(int nYears);

    // Accepts yyyy-mm-dd, dd-mm-yyyy and dd.mm.yyyy; an empty text makes the
    // date undefined and returns false.
    bool ParseDate(const char* szText);
    bool ParseDate(const std::string& sText) { return ParseDate(sText.c_str()); }

    // Empty for an undefined date.
    std::string FormatIso() const;      // 1970-05-17
    std::string FormatDmyDash() const;  // 17-05-1970
    std::string FormatDmyDot() const;   // 17.05.1970
    std::string FormatCompact() const;  // 19700517
    std::string FormatLocal() const;    // the user's short date form

    static bool IsLeapYear(int nYear);
    static int DaysInMonth(int nYear, int nMonth);

private:
    bool MoveYearMonth(int nYears, int nMonths);
    void MakeUndefined();
    void CheckDefined(const char* szFunction) const;
    std::string Format(const char* szPattern, int a, int b, int c) const;

    bool m_bRaise = true;
    bool m_bUndefined = true;
    int64_t m_nJulian = 0;
    int64_t m_nTimeT = 0;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nDow = 0;
};

}  // namespace Strata
