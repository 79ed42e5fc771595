// Birthday reminders on a fixed day: the four-day window, once per day, next year's dates
// with force, the limit of ten entries, and the notice handed to the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "OpenSafeFixture.h"
#include "store/vhBirthday.h"
#include "strata/Date.h"

namespace {

using Strata::CDate;
using Strata::CTcpDataTreeItem;

// Builds the fixed "today" that each test passes to the reminder calls, so the results never
// depend on the real clock.
CDate Day(int y, int m, int d)
{
    CDate o(true);
    o.SetDate(y, m, d);
    return o;
}

// Fixture that sends every birthday notice into s_notices as "title|text" instead of to the
// program's own display. SetUp installs the hook and TearDown restores the default one, so the
// next test does not see it.
class BirthdayTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        // s_notices is static and shared by all tests, so it is emptied before each one.
        s_notices.clear();
        // The lambda captures nothing, so it can reach s_notices only because that is a static
        // member.
        g_f_ShowBirthdayNotice = [](const std::string& t, const std::string& s) {
            s_notices.push_back(t + "|" + s);
        };
    }
    void TearDown() override
    {
        // The hook goes back to the default before the base teardown runs.
        g_f_ResetShowBirthdayNotice();
        OpenSafeTest::TearDown();
    }
    // Stores a Contact whose only fields are FirstName and birthday, with an empty category list.
    // The birthday text is stored exactly as given, so empty and malformed dates reach the
    // reminder unchanged.
    void Contact(const std::string& sGuid, const std::string& sName, const char* szBirthday)
    {
        CTcpDataTreeItem rec;
        MakeRecord(rec, sGuid, "Contact", sName,
                   {{"FirstName", sName.c_str()}, {"birthday", szBirthday}}, {});
    }
    // An empty result means the reminder never marked this row.
    static std::string ShownOn(const std::string& sGuid)
    {
        return StoredFields(sGuid)->GetChildText("birthday-showdate");
    }
    static std::vector<std::string> s_notices;
};
std::vector<std::string> BirthdayTest::s_notices;

TEST_F(BirthdayTest, RemindsOnEachOfTheFourDaysUpToTheBirthdayOncePerDay)
{
    Contact("1700000000.1.1", "Ann", "1980-06-10");
    Contact("1700000000.1.2", "Bob", "1990-06-14");
    Contact("1700000000.1.3", "Cid", "1970-06-06");

    struct Case {
        int nDay;
        const char* szText;
    };
    // On 6 June, Ann's 10 June is four days ahead and not yet due, while Cid's birthday is that
    // day. From 7 to 10 June Ann is listed (three days ahead up to the day itself). On 11 June her
    // birthday has passed and Bob's 14 June is three days ahead. Ages are the year minus the birth
    // year, e.g. 2024 − 1980 = 44.
    const Case days[] = {
        {6, "06 June: Cid (54)\n\n"},  // Ann's is four days ahead: not yet
        {7, "10 June: Ann (44)\n\n"},  {8, "10 June: Ann (44)\n\n"},  {9, "10 June: Ann (44)\n\n"},
        {10, "10 June: Ann (44)\n\n"}, {11, "14 June: Bob (34)\n\n"},  // Ann's has passed
    };
    for (const Case& c : days) {
        const CDate today = Day(2024, 6, c.nDay);
        EXPECT_EQ(CollectBirthdayReminders(false, today), c.szText) << c.nDay;
        // The first call of the day wrote that day as the mark, so a second call returns nothing.
        EXPECT_EQ(CollectBirthdayReminders(false, today), "") << "shown already on " << c.nDay;
    }
    // The mark is the day of the last showing, written into the stored row with a
    // digest that matches it.
    EXPECT_EQ(ShownOn("1700000000.1.1"), "2024-06-10");
    // Bob was shown last on the 11th, the final day of the loop.
    EXPECT_EQ(ShownOn("1700000000.1.2"), "2024-06-11");
    // Marking rewrites the row's fields, so the stored sha1 column must be recomputed to match the
    // new field digest.
    EXPECT_EQ(One("select sha1 from vh_row where guid='1700000000.1.1';", "sha1"),
              StoredFields("1700000000.1.1")->GetDigest());
    // Marking updates rows in place and adds none.
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "3");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(BirthdayTest, ForceListsEveryBirthdayPassedOnesUnderNextYearWithoutMarking)
{
    Contact("1700000000.2.1", "Ann", "1970-01-05");
    Contact("1700000000.2.2", "Bob", "1990-06-12");
    // The same day and month: one line, the one read last.
    Contact("1700000000.2.3", "Cid", "1980-03-03");
    Contact("1700000000.2.4", "Dan", "1991-03-03");
    // Not dates the reminder knows: never changed, never shown.
    Contact("1700000000.2.5", "Eve", "03.03.1980");
    Contact("1700000000.2.6", "Fay", "1980-02-30");
    Contact("1700000000.2.7", "Gus", "");
    Contact("1700000000.2.8", "Hal", "2001-06-11");
    // Moves Hal's row to the trash by its key. Trashed rows are not listed, even when forced.
    CTcpDataTreeItem key;
    key.SetName("Row");
    key.SetAttr("table", "vh_row");
    key.SetAttr("guid", "1700000000.2.8");
    ASSERT_TRUE(MarkRowDeleted(key, false));  // in the trash

    // Forced on 10 June 2024, Bob's 12 June comes first (age 34). Ann's 5 January has passed, so
    // it is listed for 2025 at 2025 − 1970 = 55. Dan's 3 March likewise gets 2025 − 1991 = 34 and
    // replaces Cid's line for the same day. Eve, Fay and Gus have no usable date, and Hal is in
    // the trash.
    EXPECT_EQ(CollectBirthdayReminders(true, Day(2024, 6, 10)),
              "12 June: Bob (34)\n\n05 January: Ann (55)\n\n03 March: Dan (34)\n\n");
    // A forced listing writes no mark, not even on the rows it showed.
    for (const char* g : {"1700000000.2.1", "1700000000.2.2", "1700000000.2.6"})
        EXPECT_EQ(ShownOn(g), "") << g;
    EXPECT_EQ(StoredFields("1700000000.2.6")->GetChildText("birthday"), "1980-02-30");
}

TEST_F(BirthdayTest, AtMostTenEntriesAndLeapDayOnThe28th)
{
    // Twelve contacts born on 1 to 12 July 1980, all outside the window, so only force lists them.
    for (int i = 1; i <= 12; ++i) {
        char sz[16];
        std::snprintf(sz, sizeof sz, "1980-07-%02d", i);
        Contact("1700000000.3." + std::to_string(i), "P" + std::to_string(i), sz);
    }
    const std::string s = CollectBirthdayReminders(true, Day(2024, 6, 10));
    // Each entry has exactly one colon, so counting colons counts entries: the list stops at ten,
    // in date order.
    EXPECT_EQ(std::count(s.begin(), s.end(), ':'), 10);
    EXPECT_NE(s.find("10 July: P10 (44)"), std::string::npos);
    EXPECT_EQ(s.find("11 July"), std::string::npos);

    // Removes every row so the leap-day contact is the only one.
    g_oDbh.Do("delete from vh_row;");
    Contact("1700000000.3.99", "Leap", "2000-02-29");
    // In 2025, which has no 29 February, the birthday is shown on the 28th, one day after the 27th
    // and so inside the window, at 2025 − 2000 = 25. In 2028 the real 29 February is two days
    // ahead.
    EXPECT_EQ(CollectBirthdayReminders(false, Day(2025, 2, 27)), "28 February: Leap (25)\n\n");
    EXPECT_EQ(CollectBirthdayReminders(false, Day(2028, 2, 27)), "29 February: Leap (28)\n\n");
}

TEST_F(BirthdayTest, RowWhoseFieldTreeIsStoredUnderAnotherNameIsMarkedLikeAnyOther)
{
    // Copies of a safe made elsewhere may hold a record's packed fields under a root name
    // of their own; the fields themselves are what counts.
    Contact("1700000000.5.1", "Ann", "1980-06-10");
    // Rebuilds the stored row by hand: copy it into a Record, unpack row_data into a tree, rename
    // that tree's root, pack it back into row_data and save over the old row.
    auto pRows = Rows("select * from vh_row where guid='1700000000.5.1';");
    CTcpDataTreeItem rec;
    rec.SetName("Record");
    CTcpDataTreeItem* pRow = rec.AddChild("Row");
    pRow->CopyFrom(pRows->FindChild("Row"));
    pRow->SetName("Row");
    pRow->SetAttr("table", "vh_row");
    CTcpDataTreeItem* pFields = pRow->AddChild("Fields");
    pFields->LoadBytes(
        reinterpret_cast<const unsigned char*>(pRow->FindChild("row_data")->GetData()),
        static_cast<size_t>(pRow->FindChild("row_data")->GetDataLen()));
    // The check confirms the usual root name before it is replaced.
    ASSERT_STREQ(pFields->GetName(), "row_data_tree");
    pFields->SetName("Fields");
    pRow->PackChild("Fields", "row_data");
    // Only the packed bytes should be saved, so the unpacked child is removed first.
    pFields->Remove();
    FzelGetSqlSave(rec, true, nullptr);

    // 9 June is one day before Ann's birthday. The mark, the other fields and the digest must all
    // survive the unusual root name.
    EXPECT_EQ(CollectBirthdayReminders(false, Day(2024, 6, 9)), "10 June: Ann (44)\n\n");
    EXPECT_EQ(ShownOn("1700000000.5.1"), "2024-06-09");
    EXPECT_EQ(StoredFields("1700000000.5.1")->GetChildText("FirstName"), "Ann");
    EXPECT_EQ(One("select sha1 from vh_row where guid='1700000000.5.1';", "sha1"),
              StoredFields("1700000000.5.1")->GetDigest());
    EXPECT_EQ(CollectBirthdayReminders(false, Day(2024, 6, 9)), "");
}

TEST_F(BirthdayTest, NoticeIsTitledAndWordedInTheProgramsLanguage)
{
    InstallLanguages();
    Contact("1700000000.4.1", "Иван", "1975-05-20");
    // No birthday falls within four days of 1 January, so false is returned and the hook is never
    // called.
    EXPECT_FALSE(ShowBirthdayReminders(false, Day(2024, 1, 1)));
    EXPECT_TRUE(s_notices.empty());

    g_pGlobals->m_sLang = "Russian";
    // 18 May is two days before 20 May. The title and the month name come in Russian, at age 2024
    // − 1975 = 49.
    EXPECT_TRUE(ShowBirthdayReminders(false, Day(2024, 5, 18)));
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_EQ(s_notices[0], "День рождения|20 мая: Иван (49)\n\n");
    // Already marked today, so nothing is shown and false is returned.
    EXPECT_FALSE(ShowBirthdayReminders(false, Day(2024, 5, 18)));
    EXPECT_EQ(s_notices.size(), 1u);
}

}  // namespace
