/*
 * Tests the date class. It covers calendar validation for years 0 to 9999, day numbers counted so
 * that 0001-01-01 is day 1, weekdays, parsing of three text forms, moves by days, months and
 * years, and the fixed output formats. CDate(true) starts undefined, and the default constructor
 * takes the current local time. By default an invalid value throws with a "Not valid date"
 * message; after SetRaise(false) the call returns false instead. In the cases checked, a rejected
 * value leaves the previous date in place.
 */
#include "strata/Date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "strata/Exceptions.h"
#include "tests/strata/MessageOf.h"

using Strata::CDate;

namespace {

// Raising is on here, so an invalid triple would throw; every caller must pass a real date.
CDate Make(int y, int m, int d) {
    CDate date(true);
    date.SetDate(y, m, d);
    return date;
}

TEST(DateTest, ValidationByCalendarRules) {
    struct Case {
        int y, m, d;
        bool bValid;
    };
    // 1900 is not a leap year because it divides by 100, while 2000 is because it divides by 400.
    const Case cases[] = {
        {1900, 2, 29, false}, {2000, 2, 29, true}, {2012, 2, 29, true},  {2013, 2, 29, false},
        {2100, 2, 28, true},  {2014, 4, 31, false}, {2014, 12, 31, true}, {0, 1, 1, true},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-1, 1, 1, false},   {2014, 0, 1, false},
        {2014, 13, 1, false}, {2014, 1, 0, false},  {2014, 1, 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        CDate date(true);
        date.SetRaise(false);
        EXPECT_EQ(date.SetDate(c.y, c.m, c.d), c.bValid);
        // A failed SetDate on an undefined date leaves it undefined.
        EXPECT_EQ(date.IsUndefined(), !c.bValid);
    }
}

TEST(DateTest, InvalidDateMessageAndKeepsOldValue) {
    CDate date = Make(2014, 1, 5);
    // The message pads the year to four places and the month and day to two places with spaces, so
    // year 5 shows as "   5".
    EXPECT_EQ(MessageOf([&] { date.SetDate(2014, 2, 30); }), "Not valid date: 2014- 2-30");
    EXPECT_EQ(MessageOf([&] { date.SetDate(5, 13, 1); }), "Not valid date:    5-13- 1");
    EXPECT_EQ(date.FormatIso(), "2014-01-05");

    date.SetRaise(false);
    EXPECT_FALSE(date.SetDate(2014, 2, 30));
    EXPECT_EQ(date.FormatIso(), "2014-01-05");
}

TEST(DateTest, DayNumbersAndWeekdays) {
    struct Case {
        int y, m, d;
        int64_t nJulian;
        int nDow;
    };
    // Day numbers are worked out like this: 1970-01-01 follows 1969 full years of 365 days plus
    // 477 leap days, 718685 + 477 = 719162, so it is day 719163. In the weekday numbers, Monday
    // 0001-01-01 gives 1 and Saturday 2000-01-01 gives 6.
    const Case cases[] = {
        {1, 1, 1, 1, 1},          {1970, 1, 1, 719163, 4}, {2000, 1, 1, 730120, 6},  {2013, 12, 13, 735215, 5},
        {2024, 2, 29, 738945, 4}, {1600, 3, 1, 584083, 3}, {9999, 12, 31, 3652059, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nJulian);
        const CDate date = Make(c.y, c.m, c.d);
        EXPECT_EQ(date.GetJulianDate(), c.nJulian);
        EXPECT_EQ(date.GetDow(), c.nDow);
        EXPECT_EQ(date.GetYear(), c.y);
        EXPECT_EQ(date.GetMonth(), c.m);
        EXPECT_EQ(date.GetDay(), c.d);
    }
    // The year 0 is a leap year that ends the day before day 1.
    EXPECT_EQ(Make(0, 12, 31).GetJulianDate(), 0);
}

TEST(DateTest, UndefinedDate) {
    const CDate date(true);
    EXPECT_TRUE(date.IsUndefined());
    // Each getter on an undefined date throws with its own function name, while the Format methods
    // return empty text instead.
    EXPECT_EQ(MessageOf([&] { date.GetJulianDate(); }), "Undefined Date in function 'GetJulianDate'");
    EXPECT_EQ(MessageOf([&] { date.GetTimeT(); }), "Undefined Date in function 'GetTimeT'");
    EXPECT_EQ(MessageOf([&] { date.GetYear(); }), "Undefined Date in function 'GetYear'");
    EXPECT_EQ(MessageOf([&] { date.GetMonth(); }), "Undefined Date in function 'GetMonth'");
    EXPECT_EQ(MessageOf([&] { date.GetDay(); }), "Undefined Date in function 'GetDay'");
    EXPECT_EQ(MessageOf([&] { date.GetDow(); }), "Undefined Date in function 'GetDow'");
    EXPECT_EQ(date.FormatIso(), "");
    EXPECT_EQ(date.FormatDmyDash(), "");
    EXPECT_EQ(date.FormatDmyDot(), "");
    EXPECT_EQ(date.FormatCompact(), "");
    EXPECT_EQ(date.FormatLocal(), "");

    CDate quiet(true);
    quiet.SetRaise(false);
    // With raising off, a getter on an undefined date returns 0 and moves return false.
    EXPECT_EQ(quiet.GetYear(), 0);
    EXPECT_FALSE(quiet.AddDay(1));
    EXPECT_FALSE(quiet.AddMonth(1));

    const CDate copy(date);
    EXPECT_TRUE(copy.IsUndefined());
}

TEST(DateTest, TodayIsTheLocalDate) {
    const time_t tBefore = std::time(nullptr);
    const CDate today;
    struct tm tmNow {};
#ifdef _WIN32
    localtime_s(&tmNow, &tBefore);
#else
    localtime_r(&tBefore, &tmNow);
#endif
    EXPECT_EQ(today.GetYear(), tmNow.tm_year + 1900);
    EXPECT_EQ(today.GetMonth(), tmNow.tm_mon + 1);
    // The default date keeps the current time, not midnight, so GetTimeT lands within 2 seconds of
    // tBefore.
    EXPECT_LE(today.GetTimeT() - tBefore, 2);  // the current time itself, not midnight
    EXPECT_GE(today.GetTimeT(), tBefore);
}

#ifndef _WIN32
TEST(DateTest, TimeValueIsLocalMidnight) {
    const char* szOld = std::getenv("TZ");
    const std::string sOld = szOld ? szOld : "";
    // Under UTC0, midnight of 1970-01-02 is exactly 86400. Under EST5, local midnight falls 5
    // hours later, at 86400 + 18000.
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(Make(1970, 1, 2).GetTimeT(), 86400);
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(Make(1970, 1, 2).GetTimeT(), 86400 + 5 * 3600);
    // TZ is restored, or removed if it was unset, so later tests see the original zone.
    if (szOld) {
        setenv("TZ", sOld.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
#endif

TEST(DateTest, ParseThreeForms) {
    struct Case {
        const char* szIn;
        const char* szIso;
    };
    // The accepted forms are Y-M-D and D-M-Y with dashes, and D.M.Y with dots. Fields may have
    // fewer digits, and text after the date is ignored. Eight bare digits and slashes are refused.
    const Case cases[] = {
        {"2013-12-13", "2013-12-13"}, {"13-12-2013", "2013-12-13"},     {"13.12.2013", "2013-12-13"},
        {"2013-1-5", "2013-01-05"},   {"1970-05-17T10:00", "1970-05-17"}, {"5.1.2013 extra", "2013-01-05"},
        {"0999-01-01", "0999-01-01"}, {"999-01-01", "0999-01-01"},      {"20131213", nullptr},
        {"2013/12/13", nullptr},      {"abc", nullptr},                  {"13-12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szIn);
        CDate date = Make(2000, 1, 1);
        EXPECT_EQ(date.ParseDate(c.szIn), c.szIso != nullptr);
        // A failed parse keeps the starting value 2000-01-01.
        EXPECT_EQ(date.FormatIso(), c.szIso ? c.szIso : "2000-01-01");
    }
}

TEST(DateTest, ParseFailures) {
    CDate date = Make(2000, 1, 1);
    EXPECT_EQ(MessageOf([&] { date.ParseDate(static_cast<const char*>(nullptr)); }),
              "In ParseDate. Parameter szStr can not be NULL");
    EXPECT_EQ(MessageOf([&] { date.ParseDate("31-02-2013"); }), "Not valid date: 2013- 2-31");
    EXPECT_EQ(date.FormatIso(), "2000-01-01");

    date.SetRaise(false);
    EXPECT_FALSE(date.ParseDate(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(date.ParseDate("31-02-2013"));
    EXPECT_EQ(date.FormatIso(), "2000-01-01");

    // An empty string returns false and, unlike the failures above, leaves the date undefined.
    EXPECT_FALSE(date.ParseDate(""));
    EXPECT_TRUE(date.IsUndefined());
}

TEST(DateTest, AddDayAcrossMonthsAndYears) {
    struct Case {
        int y, m, d;
        int64_t n;
        const char* szIso;
    };
    // A worked case: 1970-01-01 is day 719163, and adding 16000 gives 735163. That is 52 days
    // before 2013-12-13 (day 735215), which counts back through November to 2013-10-22.
    const Case cases[] = {
        {2012, 12, 31, 1, "2013-01-01"},   {2012, 3, 1, -1, "2012-02-29"},   {2013, 3, 1, -1, "2013-02-28"},
        {2000, 2, 28, 1, "2000-02-29"},    {1900, 2, 28, 1, "1900-03-01"},   {2012, 12, 31, -366, "2011-12-31"},
        {1970, 1, 1, 16000, "2013-10-22"}, {1, 1, 2, -1, "0001-01-01"},      {2000, 12, 31, 1, "2001-01-01"},
        {9999, 12, 30, 1, "9999-12-31"},   {2000, 1, 1, -730119, "0001-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.szIso));
        CDate date = Make(c.y, c.m, c.d);
        EXPECT_TRUE(date.AddDay(c.n));
        EXPECT_EQ(date.FormatIso(), c.szIso);
    }
}

TEST(DateTest, AddDayRoundTripsEveryFourHundredYearCycle) {
    // Walking the day numbers through AddDay and back through SetDate must agree everywhere.
    const CDate start = Make(1, 1, 1);
    // Stepping by 211 from day 1 to day 3652059 (9999-12-31) samples dates across every 400-year
    // cycle.
    for (int64_t nJulian = 1; nJulian <= 3652059; nJulian += 211) {
        CDate date(start);
        if (nJulian > 1) {
            ASSERT_TRUE(date.AddDay(nJulian - 1));
        }
        ASSERT_EQ(date.GetJulianDate(), nJulian);
        ASSERT_EQ(Make(date.GetYear(), date.GetMonth(), date.GetDay()).GetJulianDate(), nJulian);
    }
}

TEST(DateTest, AddDayLimits) {
    CDate date = Make(1, 1, 1);
    // AddDay(0) returns false, as does any move that would go below day 1, and the date is kept.
    EXPECT_FALSE(date.AddDay(0));
    EXPECT_FALSE(date.AddDay(-1));
    EXPECT_FALSE(date.AddDay(INT64_MIN));
    EXPECT_EQ(date.FormatIso(), "0001-01-01");

    CDate last = Make(9999, 12, 31);
    // A move past 9999-12-31 throws with the invalid target date. INT64_MAX throws as well, and
    // the value stays.
    EXPECT_EQ(MessageOf([&] { last.AddDay(1); }), "Not valid date: 10000- 1- 1");
    EXPECT_NE(MessageOf([&] { last.AddDay(INT64_MAX); }), "<no exception>");
    EXPECT_EQ(last.FormatIso(), "9999-12-31");
}

TEST(DateTest, AddMonthAndYear) {
    struct Case {
        int y, m, d;
        int nYears, nMonths;
        const char* szIso;
    };
    const Case cases[] = {
        {2013, 1, 15, 0, -1, "2012-12-15"}, {2013, 11, 30, 0, 14, "2015-01-30"}, {2013, 1, 10, 0, -13, "2011-12-10"},
        {2013, 12, 5, 0, 1, "2014-01-05"},  {2013, 5, 5, 0, -24, "2011-05-05"},  {2012, 2, 29, 4, 0, "2016-02-29"},
        {2012, 5, 17, -42, 0, "1970-05-17"}, {2013, 1, 31, 0, 2, "2013-03-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.szIso));
        CDate date = Make(c.y, c.m, c.d);
        // A nonzero nMonths selects AddMonth, otherwise AddYear is used.
        EXPECT_TRUE(c.nMonths ? date.AddMonth(c.nMonths) : date.AddYear(c.nYears));
        EXPECT_EQ(date.FormatIso(), c.szIso);
    }
}

TEST(DateTest, MonthAndYearMovesDoNotClampTheDay) {
    CDate date = Make(2013, 1, 31);
    // Moves by month or year keep the day of the month. 2013-01-31 plus one month would be
    // 2013-02-31, which is invalid, so the call throws instead of clamping the day.
    EXPECT_EQ(MessageOf([&] { date.AddMonth(1); }), "Not valid date: 2013- 2-31");
    CDate leap = Make(2012, 2, 29);
    EXPECT_EQ(MessageOf([&] { leap.AddYear(1); }), "Not valid date: 2013- 2-29");
    EXPECT_EQ(leap.FormatIso(), "2012-02-29");

    leap.SetRaise(false);
    EXPECT_FALSE(leap.AddYear(1));
    // A zero move also returns false.
    EXPECT_FALSE(leap.AddYear(0));
    EXPECT_FALSE(leap.AddMonth(0));

    CDate first = Make(1, 1, 15);
    // Moves to before year 1 fail and keep the date.
    EXPECT_FALSE(first.AddMonth(-1));
    EXPECT_FALSE(first.AddYear(-1));
    EXPECT_EQ(first.FormatIso(), "0001-01-15");
}

TEST(DateTest, FixedFormats) {
    const CDate date = Make(1970, 5, 17);
    EXPECT_EQ(date.FormatIso(), "1970-05-17");
    EXPECT_EQ(date.FormatDmyDash(), "17-05-1970");
    EXPECT_EQ(date.FormatDmyDot(), "17.05.1970");
    EXPECT_EQ(date.FormatCompact(), "19700517");
    // Years below 1000 are padded with leading zeros in every fixed format.
    const CDate early = Make(5, 1, 2);
    EXPECT_EQ(early.FormatIso(), "0005-01-02");
    EXPECT_EQ(early.FormatDmyDot(), "02.01.0005");
    EXPECT_EQ(early.FormatCompact(), "00050102");
}

TEST(DateTest, FormatLocalShowsTheDate) {
    // The layout of FormatLocal depends on the locale, so only the day and month digits are
    // checked.
    const std::string s = Make(1970, 5, 17).FormatLocal();
    EXPECT_NE(s.find("17"), std::string::npos) << s;
    EXPECT_NE(s.find('5'), std::string::npos) << s;
}

TEST(DateTest, CopyAndAssignCarryTheDate) {
    CDate a = Make(2013, 12, 13);
    CDate b(a);
    EXPECT_EQ(b.GetJulianDate(), 735215);
    CDate c = Make(2000, 1, 1);
    // Assigning an undefined date makes the target undefined too.
    c = CDate(true);
    EXPECT_TRUE(c.IsUndefined());
    c = a;
    EXPECT_EQ(c.FormatIso(), "2013-12-13");
    EXPECT_EQ(c.GetDow(), 5);
}

}  // namespace
