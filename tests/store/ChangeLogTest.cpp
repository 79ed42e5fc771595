// The change history as a list, and restoring one entry by its guid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OpenSafeFixture.h"
#include "store/vhChangeLog.h"
#include "store/vhExStd.h"
#include "store/vhHistory.h"
#include "store/vhRecordEdit.h"
#include "store/vhTransaction.h"

namespace {

// Fixture on an open safe whose SetUp empties vh_history, so each test counts only the history
// entries its own edits create.
class ChangeLogTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        // Whatever the new safe's making left behind is not what these tests count.
        g_oDbh.Do("delete from vh_history;");
    }
    // Adds a Contact with FirstName "Ann" and the given LastName and returns the new record's
    // guid. Adding leaves no history entry: two adds and three edits below list exactly three
    // entries.
    static std::string AddContact(const std::string& sLastName)
    {
        SvhRecordChanges c;
        c.vFields = {{"FirstName", "Ann"}, {"LastName", sLastName}};
        return g_f_AddRecord("Contact", c);
    }
    // Edits one field of one record. The callback ignores its string argument and returns a change
    // set that holds only that field.
    static void Set(const std::string& sGuid, const std::string& sField, const std::string& sValue)
    {
        g_f_EditRecord(sGuid, [&](const std::string&) {
            SvhRecordChanges c;
            c.vFields = {{sField, sValue}};
            return c;
        });
    }
    // Keeps the order of the entries, so comparing the result also checks the listing order.
    static std::vector<std::string> Guids(const std::vector<SvhHistoryEntry>& v)
    {
        std::vector<std::string> out;
        for (const SvhHistoryEntry& e : v)
            out.push_back(e.sGuid);
        return out;
    }
};

// The three edits run a, b, a. Newest first, the list is therefore a's FirstName edit, then b's,
// then a's LastName edit.
TEST_F(ChangeLogTest, ListsEntriesNewestFirstWithTheirChangedFields)
{
    const std::string a = AddContact("Lee");
    const std::string b = AddContact("Ray");
    Set(a, "LastName", "Smith");
    Set(b, "FirstName", "Bo");
    Set(a, "FirstName", "Anna");

    const std::vector<SvhHistoryEntry> all = g_f_ListHistory(kHistoryKeyAllRows);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].sParentGuid, a);
    EXPECT_EQ(all[1].sParentGuid, b);
    EXPECT_EQ(all[2].sParentGuid, a);
    EXPECT_EQ(all[0].sTable, kHistoryTabRow);
    EXPECT_FALSE(all[0].bSync);
    EXPECT_FALSE(all[0].sLastUpdate.empty());
    // all[2] is the oldest entry, a's LastName change to "Smith". Its field list names only the
    // field that edit touched.
    const std::vector<std::string>& fields = all[2].vFields;
    EXPECT_NE(std::find(fields.begin(), fields.end(), "LastName"), fields.end());
    EXPECT_EQ(std::find(fields.begin(), fields.end(), "FirstName"), fields.end());

    // Listing by a record's guid keeps the newest-first order and drops b's entry.
    EXPECT_EQ(Guids(g_f_ListHistory(a)), (std::vector<std::string>{all[0].sGuid, all[2].sGuid}));
    // An unknown key gives an empty list, not an exception.
    EXPECT_TRUE(g_f_ListHistory("1.2.3").empty());
    // A key is a value, never part of the statement.
    EXPECT_TRUE(g_f_ListHistory("' or ''='").empty());

    // The lookup reports a miss through its return value instead of throwing.
    SvhHistoryEntry oFound;
    ASSERT_TRUE(g_f_FindHistoryEntry(all[1].sGuid, oFound));
    EXPECT_EQ(oFound.sParentGuid, b);
    EXPECT_FALSE(g_f_FindHistoryEntry("1.2.3", oFound));
}

TEST_F(ChangeLogTest, RestoringAnEntryBringsTheOldStateBackAsAChangeOfItsOwn)
{
    const std::string a = AddContact("Lee");
    Set(a, "LastName", "Smith");
    // front() is the newest entry of a, the LastName change to "Smith".
    const std::string sEntry = g_f_ListHistory(a).front().sGuid;

    // Restoring puts the old LastName back and adds an entry of its own, so a now has two. It also
    // leaves no transaction open.
    const SvhHistoryEntry oRestored = g_f_RestoreHistoryEntry(sEntry);
    EXPECT_EQ(oRestored.sParentGuid, a);
    EXPECT_EQ(StoredFields(a)->GetChildText("LastName"), "Lee");
    EXPECT_EQ(g_f_ListHistory(a).size(), 2u);
    EXPECT_EQ(CvhTransaction::Depth(), 0);
}

TEST_F(ChangeLogTest, AnEntryThatCannotBeRestoredChangesNothing)
{
    const std::string a = AddContact("Lee");
    Set(a, "LastName", "Smith");
    const std::string sEntry = g_f_ListHistory(a).front().sGuid;
    // Replaces the stored diff with two bytes that do not form a restorable change.
    g_oDbh.Do("update vh_history set history_diff=x'0102' where guid='" + sEntry + "';");

    // Both cases must throw vhExStd with exactly this message: a guid that is not in the history,
    // and an entry whose diff cannot be restored.
    const struct {
        std::string sGuid, sMessage;
    } cases[] = {
        {"1.2.3", "unknown history entry '1.2.3'"},
        {sEntry, "history entry '" + sEntry + "' holds nothing to restore"},
    };
    for (const auto& k : cases) {
        try {
            g_f_RestoreHistoryEntry(k.sGuid);
            // Reaching this line means the call returned instead of throwing.
            ADD_FAILURE() << k.sGuid;
        } catch (const vhExStd& e) {
            EXPECT_EQ(e.what(), k.sMessage);
        }
        // Checked after each failed restore: the transaction depth is back to 0 even though an
        // exception left the call.
        EXPECT_EQ(CvhTransaction::Depth(), 0);
    }
    // The failed restores left the field and the history as they were.
    EXPECT_EQ(StoredFields(a)->GetChildText("LastName"), "Smith");
    EXPECT_EQ(g_f_ListHistory(a).size(), 1u);
}

}  // namespace
