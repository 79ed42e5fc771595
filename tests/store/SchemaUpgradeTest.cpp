// Safes of the layout before search rows were numbered by their records: upgraded when
// opened, and searched as before.
#include <gtest/gtest.h>

#include <string>

#include "OpenSafeFixture.h"
#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "store/vhSchemaUpgrade.h"
#include "store/vhSearch.h"
#include "store/vhTransaction.h"

namespace {

using Strata::CTcpDataTreeItem;

class SchemaUpgradeTest : public vhtest::OpenSafeTest {
protected:
    // Lists every schema object as "type name", sorted, so that two layouts compare as a single
    // string.
    static std::string Objects()
    {
        return One(
            "select group_concat(type || ' ' || name, ', ') as o from (select type, name "
            "from sqlite_master order by type, name);",
            "o");
    }
    // Runs the list search sorted by header, ascending, and returns "count: guids" in list order,
    // for example "3: g1 g4 g2" for Anna Marsh, Marble and Market day.
    static std::string Found(const std::string& sText)
    {
        SvhListSearchInput in;
        in.sText = sText;
        in.sSortColumn = "row_header";
        in.sSortDirection = "asc";
        CTcpDataTreeItem page;
        int64_t n = 0;
        EXPECT_TRUE(LoadListPage(MakeListSearch(in), 0, 100, &page, &n));
        std::string s = std::to_string(n) + ":";
        for (const CTcpDataTreeItem* p = page.FindChild("Row"); p; p = p->FindNext("Row"))
            s += " " + p->GetChildText("guid");
        return s;
    }
};

TEST_F(SchemaUpgradeTest, OldSafeGetsItsSearchRowsRenumberedAndIsSearchedAsBefore)
{
    // The fresh layout, captured first, which the upgrade must reproduce exactly.
    const std::string sNewLayout = Objects();
    EXPECT_EQ(One("PRAGMA user_version;", "user_version"), std::to_string(kvhSchemaLevel));
    CTcpDataTreeItem rec;
    MakeRecord(rec, "g1", "Contact", "Anna Marsh", {}, {});
    MakeRecord(rec, "g2", "Note", "Market day", {}, {});
    MakeRecord(rec, "g3", "Note", "Oslo trip", {}, {});
    MakeRecord(rec, "g4", "Note", "Marble", {}, {});

    // The old layout: none of the list's objects, and search rows numbered apart from
    // their records, one of them twice (the newest wins), one of a record long gone.
    g_oDbh.Do(
        "DROP INDEX vh_row_list_update; DROP INDEX vh_row_list_header;"
        "DROP INDEX vh_row_list_type; DROP INDEX vh_row_list_created;"
        "DROP INDEX vh_row_list_guid_order; DROP INDEX vh_row_list_id; DROP TABLE vh_row_count;"
        "DROP TRIGGER vh_row_count_insert; DROP TRIGGER vh_row_count_update;"
        "DROP TRIGGER vh_row_count_delete; DROP TRIGGER vh_row_keys_gone;"
        "CREATE TEMP TABLE k AS SELECT * FROM vh_row_keys_content;"
        "DELETE FROM vh_row_keys;"
        "INSERT INTO vh_row_keys (docid, parent_guid, search_keys, vh_categorys) "
        "  SELECT docid * 7 + 100, c0parent_guid, c1search_keys, c2vh_categorys FROM temp.k;"
        "INSERT INTO vh_row_keys (docid, parent_guid, search_keys, vh_categorys) "
        "  VALUES (5, 'g3', ' Oslo', ''), (1, 'gone', ' Marvel', '');"
        "DROP TABLE temp.k;"
        "PRAGMA user_version = 0;");
    // Before reopening, the search rows' docids no longer equal their records' ids.
    EXPECT_FALSE(g_f_SearchRowsNameTheirRecords());
    g_f_CloseSafe();

    // Reopening upgrades the safe: level, layout and numbering all come back, with every docid
    // equal to its record's id.
    ASSERT_TRUE(Open(m_sDbguid, "pw"));
    EXPECT_EQ(One("PRAGMA user_version;", "user_version"), std::to_string(kvhSchemaLevel));
    EXPECT_EQ(Objects(), sNewLayout);
    EXPECT_TRUE(g_f_SearchRowsNameTheirRecords());
    EXPECT_EQ(One("select group_concat(docid || '=' || parent_guid) as k from (select docid, "
                  "parent_guid from vh_row_keys order by docid);",
                  "k"),
              One("select group_concat(id || '=' || guid) as k from (select id, guid from vh_row "
                  "order by id);",
                  "k"));
    EXPECT_EQ(Found("mar"), "3: g1 g4 g2");
    EXPECT_EQ(Found("oslo"), "1: g3");
    // g3's rows are docid 5 and its record id*7+100, which is at least 100; the higher one,
    // holding "trip", is kept.
    EXPECT_EQ(Found("trip"), "1: g3") << "the newest of two search rows is kept";
    // The row of the record "gone" is dropped, so "marvel" finds nothing.
    EXPECT_EQ(Found("marvel"), "0:");
    EXPECT_EQ(Found(""), "4: g1 g4 g2 g3");

    // At the level, nothing is done again; stores keep the numbering.
    MakeRecord(rec, "g5", "Note", "Marigold", {}, {});
    // At the current level the call leaves the numbering as it is, and g5, stored after the
    // upgrade, is found.
    g_f_UpgradeSafeSchema();
    EXPECT_TRUE(g_f_SearchRowsNameTheirRecords());
    EXPECT_EQ(Found("mari"), "1: g5");

    // An older program wrote the safe since: it kept the level and numbered a record's new
    // search row after the highest one.
    g_oDbh.Do(
        "CREATE TEMP TABLE k AS SELECT * FROM vh_row_keys_content WHERE c0parent_guid = 'g2';"
        "DELETE FROM vh_row_keys WHERE parent_guid = 'g2';"
        "INSERT INTO vh_row_keys (docid, parent_guid, search_keys, vh_categorys) "
        "  SELECT 900, c0parent_guid, c1search_keys, c2vh_categorys FROM temp.k;"
        "DROP TABLE temp.k;");
    g_f_CloseSafe();
    // The level is unchanged, yet reopening renumbers g2's row from 900, so the numbering is
    // checked on opening and not only the level.
    ASSERT_TRUE(Open(m_sDbguid, "pw"));
    EXPECT_TRUE(g_f_SearchRowsNameTheirRecords());
    EXPECT_EQ(Found("market"), "1: g2");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(SchemaUpgradeTest, CountsOfTheFirstLevelAreMadeAgainSoThatBulkStoresBatch)
{
    const std::string sCounts = "select sql from sqlite_master where name='vh_row_count';";
    const std::string sNewCounts = One(sCounts, "sql");
    CTcpDataTreeItem rec;
    MakeRecord(rec, "g1", "Note", "Kept", {}, {});
    MakeRecord(rec, "g2", "Note", "Trashed", {}, {});
    // g2 is marked deleted so that the recomputed counts below cover both states.
    g_oDbh.Do("update vh_row set is_deleted=1 where guid='g2';");
    // The first level's counts: a NOT NULL column, and a count gone wrong meanwhile.
    g_oDbh.Do(
        "DROP TABLE vh_row_count;"
        "CREATE TABLE vh_row_count (state INTEGER PRIMARY KEY, n INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO vh_row_count VALUES (0, 7);"
        "PRAGMA user_version = 1;");
    g_f_CloseSafe();

    // Reopening replaces the first-level table with the current definition and recounts from the
    // rows: the stale 7 becomes 0=1 (g1) and 1=1 (g2).
    ASSERT_TRUE(Open(m_sDbguid, "pw"));
    EXPECT_EQ(One("PRAGMA user_version;", "user_version"), std::to_string(kvhSchemaLevel));
    EXPECT_EQ(One(sCounts, "sql"), sNewCounts);
    EXPECT_EQ(One("select group_concat(state || '=' || n) as c from (select * from vh_row_count "
                  "order by state);",
                  "c"),
              "0=1,1=1");
    // Full-text segment count, used to show that the three stores below write a single segment.
    const std::string sSegments = "select count(*) as n from vh_row_keys_segdir;";
    const int nBefore = std::stoi(One(sSegments, "n"));
    {
        CvhTransaction oTx;
        for (const char* szGuid : {"g3", "g4", "g5"}) {
            MakeRecord(rec, szGuid, "Note", "Batch", {}, {}, false);
            ASSERT_TRUE(StoreRecord(rec, false));
        }
        oTx.Commit();
    }
    EXPECT_EQ(std::stoi(One(sSegments, "n")), nBefore + 1) << "one segment for the batch";
    EXPECT_EQ(Found("batch"), "3: g3 g4 g5");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

}  // namespace
