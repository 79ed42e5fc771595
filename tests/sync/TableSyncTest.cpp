// Two real copies of a safe merged table by table.
#include <gtest/gtest.h>

#include "SyncFixture.h"
#include "dbipp/Dbh.h"
#include "store/vhRowStore.h"
#include "sync/vhSyncRows.h"

namespace {
using vhtest::TwoCopiesTest;

// T2 is one day after T1, so a row stamped T2 wins over one stamped T1.
const char* const T1 = "2020-01-01 10:00:00";
const char* const T2 = "2020-01-02 10:00:00";

class TableSync : public TwoCopiesTest {};

TEST_F(TableSync, RowsOnOneSideOnlyReachTheOtherWithTheirSearchRows)
{
    // Rows on one side only. The local one is deleted and must arrive deleted. The quotes in two
    // guids test that guids are quoted everywhere.
    Put(Other(), "only-remote", {{"FirstName", "Zebedee"}}, T1);
    Put(Local(), "only-local", {{"FirstName", "Ximena"}}, T1, "1");
    Put(Other(), "o'brien", {{"FirstName", "Quill"}}, T1);  // guids are quoted everywhere
    Put(Local(), "it's", {{"FirstName", "Wren"}}, T1);

    // One call merges vh_row in both directions.
    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_row"));

    for (const char* g : {"only-remote", "only-local", "o'brien", "it's"}) {
        EXPECT_EQ(Column(Local(), g, "sha1"), Column(Other(), g, "sha1")) << g;
        EXPECT_EQ(Column(Local(), g, "last_update"), T1) << g;
        EXPECT_EQ(Column(Other(), g, "last_update"), T1) << g;
        EXPECT_EQ(Column(Other(), g, "is_deleted"), Column(Local(), g, "is_deleted")) << g;
        // Exactly one row per guid on each side, so nothing was inserted twice.
        EXPECT_EQ(Count(Local(), "select count(*) from vh_row where guid=" + g_f_SqlLiteral(g)), 1);
        EXPECT_EQ(Count(Other(), "select count(*) from vh_row where guid=" + g_f_SqlLiteral(g)), 1);
    }
    EXPECT_EQ(Column(Other(), "only-local", "is_deleted"), "1");
    // The receiving side builds its own search rows, so each name can be found by its lower-case
    // word.
    EXPECT_EQ(Found(Local(), "zebedee"), 1);
    EXPECT_EQ(Found(Other(), "ximena"), 1);
    EXPECT_EQ(Found(Local(), "quill"), 1);
    EXPECT_EQ(Found(Other(), "wren"), 1);
    const CvhSyncBlock& rows = g_oSyncCounters.m_oRows;
    EXPECT_EQ(rows.m_nReceivedNew, 2);
    EXPECT_EQ(rows.m_nSentNew, 2);
    EXPECT_EQ(rows.m_nReceivedUpdated + rows.m_nSentUpdated, 0);

    // A second run finds nothing to do.
    g_oSyncCounters.Reset();
    // The second run compares equal rows and counts nothing.
    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_row"));
    EXPECT_EQ(g_oSyncCounters.Total(), 0);
}

TEST_F(TableSync, TheLaterSideWinsAndFieldsOnlyTheLoserHasStay)
{
    // "g": the newer remote copy wins. The local row takes its FirstName, Email and category and
    // keeps its own Phone and work category, while its stored digest ends up equal to the
    // winner's.
    Put(Local(), "g", {{"FirstName", "Ann"}, {"Phone", "111"}}, T1, "0", {"Contacts-work"});
    Put(Other(), "g", {{"FirstName", "Anna"}, {"Email", "a@x"}}, T2, "0", {"Contacts-home"});
    // The same the other way round for a second record.
    Put(Local(), "h", {{"FirstName", "Hal"}}, T2);
    Put(Other(), "h", {{"FirstName", "Hank"}, {"Fax", "9"}}, T1);

    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_row"));

    auto local = Fields(Local(), "g");
    EXPECT_EQ(local->GetChildText("FirstName"), "Anna");
    EXPECT_EQ(local->GetChildText("Email"), "a@x");
    EXPECT_EQ(local->GetChildText("Phone"), "111");
    EXPECT_TRUE(local->FindChild("categorys")->FindChild("Contacts-home"));
    EXPECT_TRUE(local->FindChild("categorys")->FindChild("Contacts-work"));
    EXPECT_EQ(Column(Local(), "g", "last_update"), T2);
    EXPECT_EQ(Column(Local(), "g", "sha1"), Column(Other(), "g", "sha1"));
    EXPECT_EQ(Fields(Other(), "g")->GetChildText("Phone"), "");  // the winner is not touched
    // The replaced state is kept in the history as a change from a sync.
    EXPECT_EQ(Count(Local(),
                    "select count(*) from vh_history where parent_guid='g' and "
                    "history_sync=1"),
              1);

    auto other = Fields(Other(), "h");
    EXPECT_EQ(other->GetChildText("FirstName"), "Hal");
    EXPECT_EQ(other->GetChildText("Fax"), "9");
    EXPECT_EQ(Found(Other(), "hal"), 1);
    EXPECT_EQ(Found(Other(), "hank"), 0);
    EXPECT_EQ(Count(Other(), "select count(*) from vh_row where guid='h'"), 1);
    // One update in each direction: "g" received and "h" sent.
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nReceivedUpdated, 1);
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nSentUpdated, 1);
}

TEST_F(TableSync, EqualTimesAreLeftAloneUnlessTheDeletionStateDiffers)
{
    // With equal times the differing contents stay as they are. For "del", whose deletion state
    // differs, both sides end up deleted.
    Put(Local(), "same", {{"FirstName", "Local"}}, T1);
    Put(Other(), "same", {{"FirstName", "Other"}}, T1);
    Put(Local(), "del", {{"FirstName", "Dee"}}, T1, "0");
    Put(Other(), "del", {{"FirstName", "Dee"}}, T1, "1");

    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_row"));

    EXPECT_EQ(Fields(Local(), "same")->GetChildText("FirstName"), "Local");
    EXPECT_EQ(Fields(Other(), "same")->GetChildText("FirstName"), "Other");
    EXPECT_EQ(Column(Local(), "del", "is_deleted"), "1");
    EXPECT_EQ(Column(Other(), "del", "is_deleted"), "1");
}

TEST_F(TableSync, KeysOfOneCopyNeverTravelOtherConfigurationDoes)
{
    // The first four keys belong to one copy and must never be copied. Only x-shared travels.
    const std::vector<std::string> own = {"dbguid", "ldbguid", "k", "version_vh_db", "x-shared"};
    Strata::CTcpDataTreeItem value;
    value.SetName("s");
    value.SetChildText("val", "from the other copy");
    for (const std::string& key : own)
        SetConf(key, value, &Other());
    // The remote values are made far newer, so only the key rule can keep them out.
    Other().Do("update vh_conf set last_update='2099-01-01 00:00:00';");

    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_conf"));

    for (const std::string& key : own) {
        Strata::CTcpDataTreeItem got;
        got.SetName("s");
        const bool bHas = GetConf(key, &got, &Local());
        const bool bTravels = key == "x-shared";
        EXPECT_EQ(bHas && got.GetChildText("val") == "from the other copy", bTravels) << key;
    }
}

TEST_F(TableSync, HistoryEntriesTravelOnlyWhenMissing)
{
    // Inserts a history row directly. Its history_tab_name marks which side wrote it.
    const auto entry = [](DBIpp::CDbh& db, const char* guid, const char* time, const char* tab) {
        db.Do(std::string("insert into vh_history(guid, parent_guid, history_tab_name, "
                          "history_sync, last_update) values('") +
              guid + "', 'g', '" + tab + "', 1, '" + time + "');");
    };
    entry(Other(), "h-new", T1, "remote");
    // "h-both" exists on both sides with different times. Neither side's entry is replaced, even
    // though the remote one is newer.
    entry(Other(), "h-both", T2, "remote");
    entry(Local(), "h-both", T1, "local");
    entry(Local(), "h-mine", T1, "local");

    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_history"));

    EXPECT_EQ(Count(Local(), "select count(*) from vh_history where guid='h-new'"), 1);
    EXPECT_EQ(Count(Other(), "select count(*) from vh_history where guid='h-mine'"), 1);
    EXPECT_EQ(Count(Local(),
                    "select count(*) from vh_history where guid='h-both' and "
                    "history_tab_name='local'"),
              1);
    EXPECT_EQ(Count(Other(),
                    "select count(*) from vh_history where guid='h-both' and "
                    "history_tab_name='remote'"),
              1);
    EXPECT_EQ(g_oSyncCounters.m_oHistory.m_nReceivedNew, 1);
    EXPECT_EQ(g_oSyncCounters.m_oHistory.m_nSentNew, 1);
}

// A failure while saving takes back that table and direction, nothing else.
TEST_F(TableSync, AFailingSaveRollsBackThatTableOnly)
{
    // A vh_conf value that must still arrive even though the vh_row transfer fails.
    Strata::CTcpDataTreeItem value;
    value.SetName("s");
    value.SetChildText("val", "v");
    SetConf("x-arrives", value, &Other());
    Put(Other(), "a-first", {{"FirstName", "Abe"}}, T1);
    Put(Other(), "boom", {{"FirstName", "Bob"}}, T1);
    Put(Local(), "sent", {{"FirstName", "Sue"}}, T1);
    // A temporary trigger on the local connection aborts the insert of "boom" only.
    Local().Do(
        "create temp trigger refuse before insert on main.vh_row when new.guid='boom' "
        "begin select raise(abort, 'refused'); end;");

    // Runs every table in both directions and reports the failure as false.
    EXPECT_FALSE(g_f_Sync_Copies(Other(), "Home"));

    Strata::CTcpDataTreeItem got;
    got.SetName("s");
    EXPECT_TRUE(GetConf("x-arrives", &got, &Local()));
    // "a-first" is rolled back together with "boom" because they share one table and direction.
    EXPECT_EQ(Column(Local(), "a-first", "guid"), "");   // taken back with "boom"
    EXPECT_EQ(Column(Other(), "sent", "guid"), "sent");  // the other direction still ran
    EXPECT_NE(m_oLog.All().find("refused"), std::string::npos) << m_oLog.All();
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nSentNew, 1);
}

// Without the target's current versions every incoming row would look new and be
// inserted beside the one the target has.
TEST_F(TableSync, NothingIsWrittenWhenTheTargetsRowsCannotBeLoaded)
{
    Put(Local(), "g", {{"FirstName", "Old"}}, T1);
    Put(Other(), "g", {{"FirstName", "New"}}, T2);
    // Reading vh_row on the local side fails; what is written still lands (in "written").
    Local().Do("create temp table written(guid);");
    // A temporary view with the table's name hides main.vh_row on this connection. abs() of the
    // smallest 64-bit integer raises SQLite's integer overflow error, so reading rows through it
    // fails.
    Local().Do(
        "create temp view vh_row as select * from main.vh_row where "
        "abs(-9223372036854775807 - 1) > 0;");
    // Any insert through the view lands in "written", so an attempted write can be counted.
    Local().Do(
        "create temp trigger pass instead of insert on vh_row begin insert into written "
        "values(new.guid); end;");

    // The diff names the single guid to copy.
    Strata::CTcpDataTreeItem diff;
    diff.SetName("Diff");
    diff.AddChild("g", "g");
    EXPECT_FALSE(g_f_Sync_CopyRows(Local(), "vh_row", diff, Other(), true));

    // Dropping the view lets the checks read the real table again.
    Local().Do("drop view temp.vh_row;");
    EXPECT_EQ(Count(Local(), "select count(*) from written"), 0);
    EXPECT_EQ(Count(Local(), "select count(*) from vh_row where guid='g'"), 1);
    EXPECT_EQ(Fields(Local(), "g")->GetChildText("FirstName"), "Old");
    EXPECT_NE(m_oLog.All().find("integer overflow"), std::string::npos) << m_oLog.All();
}

TEST_F(TableSync, ARowWhoseDataCannotBeReadIsSkippedAndNamed)
{
    Put(Other(), "good", {{"FirstName", "Gus"}}, T1);
    Put(Other(), "bad", {{"FirstName", "Bea"}}, T1);
    Put(Local(), "bad-old", {{"FirstName", "Old"}}, T1);
    // The row's stored data is replaced with bytes that cannot be unpacked.
    Other().Do("update vh_row set row_data=x'0100000005000000ffffffff' where guid='bad';");

    // The run as a whole still succeeds despite the bad row.
    EXPECT_TRUE(g_f_Sync_Table(Other(), "vh_row"));

    EXPECT_EQ(Column(Local(), "good", "guid"), "good");
    // The bad row is neither stored nor searchable, and its guid appears in the log.
    EXPECT_EQ(Count(Local(), "select count(*) from vh_row where guid='bad'"), 0);
    EXPECT_EQ(Found(Local(), "bea"), 0);
    EXPECT_NE(m_oLog.All().find("'bad'"), std::string::npos) << m_oLog.All();
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nReceivedNew, 1);
    // The send direction still ran, since the local-only row reached the remote side.
    EXPECT_EQ(Column(Other(), "bad-old", "guid"), "bad-old");
}
}  // namespace
