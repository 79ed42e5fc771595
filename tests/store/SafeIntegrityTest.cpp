// The integrity check: each kind of damage it reports, on a safe that is otherwise sound,
// and that checking changes nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "OpenSafeFixture.h"
#include "store/vhRecordEdit.h"
#include "store/vhSafeIntegrity.h"
#include "store/vhTransaction.h"

namespace {

// Fixture over OpenSafeTest whose helpers add records through the data layer and reduce a check's
// findings to a set that can be compared directly.
class SafeIntegrityTest : public vhtest::OpenSafeTest {
protected:
    // Adds a "Note" whose only change is its header and returns the guid g_f_AddRecord gives back;
    // the damage steps below key their SQL on that guid.
    static std::string AddNote(const std::string& sHeader)
    {
        SvhRecordChanges c;
        c.bHeader = true;
        c.sHeader = sHeader;
        return g_f_AddRecord("Note", c);
    }
    // Keeps only (check name, guid) pairs, so comparisons ignore the order problems come in and
    // their message text; a guid reported twice under one check collapses into a single pair.
    static std::set<std::pair<std::string, std::string>> Found(const SvhSafeCheck& oCheck)
    {
        std::set<std::pair<std::string, std::string>> found;
        for (const SvhSafeProblem& p : oCheck.vProblems)
            found.emplace(p.sCheck, p.sGuid);
        return found;
    }
};

TEST_F(SafeIntegrityTest, ASoundSafeHasNoProblemsAndStaysAsItIs)
{
    // The header edit below leaves at least one vh_history entry, without which a sound result
    // would say nothing about the history check; the ASSERT_NE guards that.
    const std::string sGuid = AddNote("First");
    g_f_EditRecord(sGuid, [](const std::string&) {
        SvhRecordChanges c;
        c.bHeader = true;
        c.sHeader = "Changed";
        return c;
    });
    const std::string sEntries = One("select count(*) as n from vh_history;", "n");
    ASSERT_NE(sEntries, "0");

    const SvhSafeCheck oCheck = CheckSafe();
    // The streamed message reads vProblems.front(), which gtest evaluates only when the
    // expectation fails, that is, when there is at least one problem.
    EXPECT_TRUE(oCheck.Sound()) << oCheck.vProblems.front().sMessage;
    EXPECT_EQ(oCheck.nRecords, 1);
    EXPECT_EQ(std::to_string(oCheck.nHistoryEntries), sEntries);
    // Depth 0 shows the check left no transaction open behind it.
    EXPECT_EQ(CvhTransaction::Depth(), 0);
}

TEST_F(SafeIntegrityTest, ReportsEachDamagedRecordEntryAndSearchRow)
{
    // Each of the first four notes gets one kind of damage by direct SQL; the fifth stays sound
    // and must appear nowhere in the result.
    const std::string a = AddNote("No search row");
    const std::string b = AddNote("Wrong digest");
    const std::string c = AddNote("Unreadable fields");
    const std::string d = AddNote("Two search rows");
    AddNote("Sound");
    g_f_EditRecord(b, [](const std::string&) {
        SvhRecordChanges e;
        e.bHeader = true;
        e.sHeader = "A header changed leaves an entry";
        return e;
    });
    // Taken before any damage; the expected set names this entry by the history row's own guid,
    // not by a record's.
    const std::string sEntry = One("select guid from vh_history limit 1;", "guid");

    g_oDbh.Do("delete from vh_row_keys where parent_guid='" + a + "';");
    g_oDbh.Do("update vh_row set sha1='0000' where guid='" + b + "';");
    g_oDbh.Do("update vh_row set row_data=x'00ff00ff' where guid='" + c + "';");
    // d gets a second search row, and "ghost" is a search row whose parent_guid names no record;
    // both are reported under search_row by that parent_guid.
    g_oDbh.Do("insert into vh_row_keys(parent_guid, search_keys, vh_categorys) values('" + d +
              "', 'x', ''), ('ghost', 'y', '');");
    g_oDbh.Do("update vh_history set history_diff=x'0102' where guid='" + sEntry + "';");

    const SvhSafeCheck oCheck = CheckSafe();
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(Found(oCheck), (std::set<P>{{"search_row", a},
                                          {"sha1", b},
                                          {"fields", c},
                                          {"search_row", d},
                                          {"search_row", "ghost"},
                                          {"history", sEntry}}));
    // All five records are still counted, the damaged ones included.
    EXPECT_EQ(oCheck.nRecords, 5);
    // The check itself changed nothing: the damage is all still there.
    EXPECT_EQ(Found(CheckSafe()), Found(oCheck));
}

}  // namespace
