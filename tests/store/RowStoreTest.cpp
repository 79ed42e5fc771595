// Storing, updating, deleting and restoring records; configuration entries; the template's
// tables and search index.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "QueryRows.h"
#include "SafeFixture.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhExStd.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/Sha1.h"

namespace {

// Each test starts with a newly created safe opened under the password "pw". The store functions
// it calls then act on that safe's database through the global connection g_oDbh, and the test's
// SQL checks read the same database. An ASSERT failure inside SetUp ends the test before its body
// runs.
class RowStoreTest : public vhtest::SafeTest {
protected:
    void SetUp() override
    {
        SafeTest::SetUp();
        // NewSafe creates the safe and closes it again, returning its dbguid; Open then finds it
        // in the reloaded safe list and opens it, so creation and opening are tested as separate
        // steps.
        const std::string id = NewSafe("pw");
        ASSERT_TRUE(Open(id, "pw"));
    }

    // Builds a "Record" document with one "Row" child and returns that Row, so callers can add an
    // id or change fields before storing. The header is written both on the Row and inside
    // row_data_tree, and the tree's note and single category are what the search-index tests below
    // expect to find.
    static Strata::CTcpDataTreeItem* Record(Strata::CTcpDataTreeItem& o, const std::string& sGuid,
                                            const std::string& sHeader,
                                            const char* szCategory = "Contacts-work")
    {
        o.SetName("Record");
        Strata::CTcpDataTreeItem* pRow = o.AddChild("Row");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", "Note");
        pRow->SetChildText("row_header", sHeader);
        Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
        pTree->SetChildText("row_header", sHeader);
        pTree->SetChildText("note", "some note text");
        // The category is stored as the name of an empty child under "categorys", not as text; the
        // vh_categorys search column is built from these names.
        pTree->AddChild("categorys")->AddChild(szCategory);
        return pRow;
    }
    static std::unique_ptr<Strata::CTcpDataTreeItem> Rows(const std::string& sSql)
    {
        return vhtest::QueryRows(sSql);
    }
    static std::string One(const std::string& sSql, const char* szColumn)
    {
        return vhtest::QueryOne(sSql, szColumn);
    }
    // The query must alias its count as n; std::stoi throws if the column holds no number.
    static int Count(const std::string& sSql) { return std::stoi(One(sSql, "n")); }
};

TEST_F(RowStoreTest, NewRecordIsInsertedWithItsDigestTimesAndSearchRow)
{
    Strata::CTcpDataTreeItem rec;
    Strata::CTcpDataTreeItem* pRow = Record(rec, "1700000000.1.1", "Ann's note");
    ASSERT_TRUE(StoreRecord(rec, true));

    auto rows = Rows("select * from vh_row;");
    ASSERT_EQ(rows->CountChilds("Row"), 1);
    Strata::CTcpDataTreeItem* pStored = rows->FindChild("Row");
    EXPECT_EQ(pStored->GetChildText("guid"), "1700000000.1.1");
    EXPECT_EQ(pStored->GetChildText("row_header"), "Ann's note");
    EXPECT_EQ(pStored->GetChildText("is_deleted"), "0");
    // The stored sha1 is the digest of the unpacked row_data_tree, not of the packed blob, so it
    // can be compared with an in-memory tree.
    EXPECT_EQ(pStored->GetChildText("sha1"), pRow->FindChild("row_data_tree")->GetDigest());
    EXPECT_TRUE(pStored->FindChild("row_data")->IsBinary());
    // row_data holds the tree packed as binary; UnpackChild rebuilds it as a row_data_tree child
    // so its note can be read back.
    ASSERT_TRUE(pStored->UnpackChild("row_data", "row_data_tree"));
    EXPECT_EQ(pStored->FindChild("row_data_tree")->GetChildText("note"), "some note text");
    const std::string created = pStored->GetChildText("row_created");
    // 19 characters fit the form "YYYY-MM-DD HH:MM:SS"; a newly inserted row gets the same
    // creation and update time.
    EXPECT_EQ(created.size(), 19u);
    EXPECT_EQ(created, pStored->GetChildText("last_update"));

    // The header appears twice (from the row and from the tree), the possessive "'s" is dropped,
    // and the category is split at its hyphen with each part capitalised.
    EXPECT_EQ(One("select * from vh_row_keys;", "search_keys"),
              " Ann note  Ann note  some note text   Contacts Work");
    // Unlike search_keys, the category column keeps the key whole, hyphen included, after a
    // leading blank.
    EXPECT_EQ(One("select * from vh_row_keys;", "vh_categorys"), " Contacts-work");
    // No recorded message means no error was shown to the user.
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

// An id that is no row number is refused before anything is written: it used to store
// nothing, report success and key a search row by the row inserted last.
TEST_F(RowStoreTest, AnIdThatIsNoNumberIsRefusedAndWritesNothing)
{
    Strata::CTcpDataTreeItem first;
    Record(first, "1700000000.1.1", "First");
    ASSERT_TRUE(StoreRecord(first, true));
    // These ids cover text, trailing letters, a negative number, a leading blank and a number
    // beyond the 64-bit range; each one must be refused with vhExStd.
    for (const char* szId : {"<none>", "12x", "-1", " 1", "99999999999999999999"}) {
        Strata::CTcpDataTreeItem rec;
        Record(rec, "1700000000.1.2", "Second")->SetChildText("id", szId);
        EXPECT_THROW(StoreRecord(rec, true), vhExStd) << szId;
        {
            CvhTransaction tx;
            Strata::CTcpDataTreeItem again;
            Record(again, "1700000000.1.2", "Second")->SetChildText("id", szId);
            EXPECT_THROW(StoreRecord(again, false), vhExStd) << szId;
        }
        // After every refused id, only the first record and its one search row exist, and that
        // search row still belongs to the first guid.
        EXPECT_EQ(Count("select count(*) as n from vh_row;"), 1) << szId;
        EXPECT_EQ(Count("select count(*) as n from vh_row_keys;"), 1) << szId;
        EXPECT_EQ(One("select parent_guid from vh_row_keys;", "parent_guid"), "1700000000.1.1");
    }
}

TEST_F(RowStoreTest, StoringAgainByIdUpdatesTheRowKeepsCreationAndFollowsTheKeepTimeRule)
{
    Strata::CTcpDataTreeItem rec;
    Strata::CTcpDataTreeItem* pRow = Record(rec, "1700000000.1.2", "First");
    Strata::CTcpDataTreeItem result;
    result.SetName("Result");
    // Calling FzelSaveRow directly requires the Row to name its table in an attribute and to carry
    // its tree already packed into row_data; the new id comes back as LastInsertedId.
    rec.FindChild("Row")->SetAttr("table", "vh_row");
    pRow->PackChild("row_data_tree", "row_data");
    FzelSaveRow(&result, rec, false, nullptr);
    const std::string sId = result.GetChildText("LastInsertedId");
    EXPECT_EQ(sId, One("select id from vh_row;", "id"));

    // Times far in the past show which ones a save keeps.
    pRow->SetChildText("id", sId);
    // These times are far in the past, so it is plain whether a save kept them or replaced them.
    pRow->SetChildText("row_created", "2001-01-01 00:00:00");
    pRow->SetChildText("last_update", "2002-02-02 00:00:00");
    pRow->FindChild("row_data_tree")->SetChildText("note", "changed");
    ASSERT_TRUE(StoreRecord(rec, false));  // inside a caller's transaction: the time is kept
    // Giving the id turns the store into an update of that row, not a second insert.
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 1);
    EXPECT_EQ(One("select * from vh_row;", "last_update"), "2002-02-02 00:00:00");
    EXPECT_EQ(One("select * from vh_row;", "row_created"), "2001-01-01 00:00:00");
    EXPECT_EQ(One("select * from vh_row;", "id"), sId);

    // With true, last_update is replaced by the current time, while the row_created value passed
    // in is still kept.
    ASSERT_TRUE(StoreRecord(rec, true));  // the editor's save: now
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 1);
    EXPECT_EQ(One("select * from vh_row;", "row_created"), "2001-01-01 00:00:00");
    // Comparing strings against "2020" works because the time text starts with the year.
    EXPECT_GT(One("select * from vh_row;", "last_update"), "2020");
    FzelSaveRow(&result, rec, false, nullptr);
    // For an update, LastInsertedId reports the updated row's own id.
    EXPECT_EQ(result.GetChildText("LastInsertedId"), sId);
}

TEST_F(RowStoreTest, EachStoreLeavesExactlyOneSearchRowWhateverTheGuid)
{
    // Quotes, blanks and characters the full-text tokenizer splits at included.
    for (const std::string guid : {"1700000000.12.345", "1700000000", "x-y.z", "g'uid with blanks",
                                   "a_b", "\"quoted\"", "ünï"}) {
        Strata::CTcpDataTreeItem rec;
        Record(rec, guid, "Header of " + guid);
        ASSERT_TRUE(StoreRecord(rec, true)) << guid;
        ASSERT_TRUE(StoreRecord(rec, true)) << guid;
    }
    // Guids that are prefixes of each other stay apart.
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys;"), 7);
    // The doubled quote is the SQL spelling of the apostrophe in the guid.
    EXPECT_EQ(
        Count("select count(*) as n from vh_row_keys where parent_guid='g''uid with blanks';"), 1);
    // An exact comparison on parent_guid, so the prefix guid does not also count the row of
    // "1700000000.12.345".
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys where parent_guid='1700000000';"), 1);
    // The word "of" and the "g" before the apostrophe do not appear in the keys, in the same way
    // the possessive "s" was dropped in the first test.
    EXPECT_EQ(
        One("select * from vh_row_keys where parent_guid='g''uid with blanks';", "search_keys"),
        " Header uid with blanks  Header uid with blanks  some note text   Contacts Work");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(RowStoreTest, SearchRowIsWrittenInTheRecordsTransactionAndRolledBackWithIt)
{
    Strata::CTcpDataTreeItem rec;
    Record(rec, "1700000000.1.3", "Rolled back");
    {
        // Storing with false writes into the open transaction, so a rollback must remove the
        // record and its search row together.
        CvhTransaction oTx;
        ASSERT_TRUE(StoreRecord(rec, false));
        EXPECT_EQ(Count("select count(*) as n from vh_row_keys;"), 1);
        oTx.Rollback();
    }
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 0);
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys;"), 0);

    // A failing search row takes the record down with it.
    g_oDbh.Do("drop table vh_row_keys;");
    EXPECT_FALSE(StoreRecord(rec, true));
    ASSERT_EQ(m_oMessages.Messages().size(), 1u);
    EXPECT_NE(m_oMessages.Messages()[0].find("no such table: vh_row_keys"), std::string::npos);
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 0);
    // ...and leaves no transaction open.
    EXPECT_NO_THROW(g_oDbh.Do("BEGIN;\nCOMMIT;\n"));
}

TEST_F(RowStoreTest, RecordsStoredInOneTransactionReachTheSearchIndexTogether)
{
    // An import stores thousands of records in the caller's transaction. Were the search
    // terms written out at every record, the full-text table would hold a segment per
    // record and merge them over and over (an import of 100,000 took minutes).
    auto Store = [](const std::string& sNote) {
        // All 40 records go into one caller's transaction, committed once at the end.
        CvhTransaction oTx;
        for (int i = 0; i < 40; ++i) {
            Strata::CTcpDataTreeItem rec;
            Strata::CTcpDataTreeItem* pRow =
                Record(rec, "1700000000.9." + std::to_string(i), "Bulk " + std::to_string(i));
            const std::string sId =
                One("select id from vh_row where guid='" + pRow->GetChildText("guid") + "';", "id");
            if (sId != "<none>")
                pRow->SetChildText("id", sId);
            pRow->FindChild("row_data_tree")->SetChildText("note", sNote);
            ASSERT_TRUE(StoreRecord(rec, false));
        }
        oTx.Commit();
    };
    Store("first words");
    // vh_row_keys_segdir is the full-text table's segment list; one committed batch adds one
    // segment, not one per record.
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys_segdir;"), 1);
    Store("second words");  // each record stored again: its search row replaced
    // The second batch adds a single segment even though every record's search row was replaced.
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys_segdir;"), 2);
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys;"), 40);
    // The old terms no longer match any row, so each replaced search row was removed, not merely
    // added to.
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys where vh_row_keys match 'second';"), 40);
    EXPECT_EQ(Count("select count(*) as n from vh_row_keys where vh_row_keys match 'first';"), 0);
    // The counter for state 0 still reads 40, so updating the records did not count them twice.
    EXPECT_EQ(One("select n from vh_row_count where state=0;", "n"), "40");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(RowStoreTest, DeletingTwiceRaisesTheMarkAndStoringAgainRestores)
{
    Strata::CTcpDataTreeItem rec;
    Record(rec, "1700000000.1.4", "Gone");
    ASSERT_TRUE(StoreRecord(rec, true));
    // Backdating the row makes the time stamp written by the delete mark visible.
    g_oDbh.Do("update vh_row set last_update='2000-01-01 00:00:00';");
    // The key item names the row by table and guid attributes, not by id.
    Strata::CTcpDataTreeItem key;
    key.SetName("Row");
    key.SetAttr("table", "vh_row");
    key.SetAttr("guid", "1700000000.1.4");
    // The first mark sets is_deleted to 1 and also moves last_update to now.
    ASSERT_TRUE(MarkRowDeleted(key, false));
    EXPECT_EQ(One("select * from vh_row;", "is_deleted"), "1");
    EXPECT_GT(One("select * from vh_row;", "last_update"), "2020");
    {
        CvhTransaction oTx;
        // Marking again with true, inside a transaction, raises is_deleted to 2.
        ASSERT_TRUE(MarkRowDeleted(key, true));
        oTx.Commit();
    }
    EXPECT_EQ(One("select * from vh_row;", "is_deleted"), "2");

    // Storing by id clears the mark back to 0.
    rec.FindChild("Row")->SetChildText("id", One("select id from vh_row;", "id"));
    ASSERT_TRUE(StoreRecord(rec, true));
    EXPECT_EQ(One("select * from vh_row;", "is_deleted"), "0");

    ASSERT_TRUE(DeleteRowHard(key));
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 0);
    // An unknown table makes both calls return false, and each records one message, which gives
    // the count of 2.
    key.SetAttr("table", "no_such_table");
    EXPECT_FALSE(MarkRowDeleted(key, false));
    EXPECT_FALSE(DeleteRowHard(key));
    EXPECT_EQ(m_oMessages.Messages().size(), 2u);
    EXPECT_NO_THROW(g_oDbh.Do("BEGIN;\nCOMMIT;\n"));
}

TEST_F(RowStoreTest, ConfigurationEntriesReadBackAndAreReplaced)
{
    Strata::CTcpDataTreeItem out;
    out.SetName("untouched");
    // A key that was never set returns false and leaves the output item untouched, its name
    // included.
    EXPECT_FALSE(GetConf("ac_first_name", &out));
    EXPECT_EQ(std::string(out.GetName()), "untouched");

    Strata::CTcpDataTreeItem v;
    v.SetName("AutoCompleteDb");
    v.AddChild("Ann")->SetChildText("name", "Ann");
    // The second SetConf under the same key replaces the first entry; the table still holds one
    // row for it.
    SetConf("ac_first_name", v);
    v.AddChild("Bob")->SetChildText("name", "Bob");
    SetConf("ac_first_name", v);

    EXPECT_EQ(Count("select count(*) as n from vh_conf where key_name='ac_first_name';"), 1);
    // The sha1 column is the digest of the value item as a whole.
    EXPECT_EQ(One("select * from vh_conf where key_name='ac_first_name';", "sha1"), v.GetDigest());
    ASSERT_TRUE(GetConf("ac_first_name", &out));
    EXPECT_EQ(out.GetDigest(), v.GetDigest());
    // CountChilds(nullptr) counts every child, whatever its name.
    EXPECT_EQ(out.CountChilds(nullptr), 2);
}

TEST_F(RowStoreTest, QueryErrorsAreShownAndReadRowsStay)
{
    Strata::CTcpDataTreeItem out;
    out.SetName("Rows");
    // FzelGetRowQ runs the SQL collected in g_oSqlBuf. On failure it returns false, empties the
    // buffer and records one message holding both the error and the SQL text.
    g_oSqlBuf << "select * from no_such_table;";
    EXPECT_FALSE(FzelGetRowQ(nullptr, &out));
    EXPECT_TRUE(g_oSqlBuf.str().empty());
    ASSERT_EQ(m_oMessages.Messages().size(), 1u);
    EXPECT_EQ(m_oMessages.Messages()[0],
              "FzelGetRowQ Error: no such table: no_such_table\nSQL: select * from no_such_table;");

    Strata::CTcpDataTreeItem bare;
    bare.SetName("Record");
    // A Record with no Row child cannot be turned into save SQL.
    EXPECT_THROW(FzelGetSqlSave(bare, false, nullptr), vhExStd);
    Strata::CTcpDataTreeItem result;
    result.SetName("R");
    // An existing record that is not stored cannot be updated.
    Strata::CTcpDataTreeItem rec;
    // Id 42 names no stored row, so FzelSaveRow finds no old item to update and throws with the
    // text checked below.
    Record(rec, "1700000000.9.9", "Ghost")->SetChildText("id", "42");
    rec.FindChild("Row")->SetAttr("table", "vh_row");
    try {
        FzelSaveRow(&result, rec, false, nullptr);
        FAIL();
    } catch (const vhExStd& e) {
        EXPECT_STREQ(e.what(), "!pItemOld in FzelSaveRow");
    }
}

TEST_F(RowStoreTest, TemplateDeclaresTheTypesTheRowSaverBindsBy)
{
    struct {
        const char* szTable;
        std::map<std::string, std::string> types;
    } expected[] = {
        {"vh_row",
         {{"id", "INTEGER"},
          {"guid", "TEXT"},
          {"row_type_name", "TEXT"},
          {"row_header", "TEXT"},
          {"row_data", "BLOB"},
          {"row_created", "TEXT"},
          {"last_update", "LASTUPDATE"},
          {"sha1", "TEXT"},
          {"is_deleted", "INTEGER"}}},
        {"vh_attach",
         {{"id", "INTEGER"},
          {"guid", "TEXT"},
          {"parent_guid", "TEXT"},
          {"attach_header", "TEXT"},
          {"attach_filename", "TEXT"},
          {"attach_ext", "TEXT"},
          {"attach_data", "BLOB"},
          {"sha1", "TEXT"},
          {"last_update", "LASTUPDATE"}}},
        {"vh_history",
         {{"id", "INTEGER"},
          {"guid", "TEXT"},
          {"parent_guid", "TEXT"},
          {"history_tab_name", "TEXT"},
          {"history_diff", "BLOB"},
          {"history_sync", "INTEGER"},
          {"last_update", "LASTUPDATE"}}},
        {"vh_conf",
         {{"key_name", "TEXT"},
          {"key_val", "BLOB"},
          {"sha1", "TEXT"},
          {"last_update", "LASTUPDATE"}}},
    };
    for (const auto& t : expected) {
        std::map<std::string, std::string> actual;
        auto rows = Rows(std::string("PRAGMA table_info(") + t.szTable + ");");
        // Each result row describes one column; only its name and declared type are compared.
        for (auto* p = rows->FindChild("Row"); p; p = p->FindNext("Row"))
            actual[p->GetChildText("name")] = p->GetChildText("type");
        EXPECT_EQ(actual, t.types) << t.szTable;
    }
    std::string sPlan;
    std::unique_ptr<Strata::CTcpDataTreeItem> plan;
    // A record's old search row is found by lookup, not by scanning the full-text table.
    plan = Rows(
        "explain query plan delete from vh_row_keys where docid in (select docid from "
        "vh_row_keys_content where c0parent_guid='x');");
    sPlan.clear();
    for (auto* p = plan->FindChild("Row"); p; p = p->FindNext("Row"))
        sPlan += p->GetChildText("detail") + "\n";
    // The plan must read the content table through the parent_guid index, so replacing a record's
    // search row looks up that row and does not scan the table.
    EXPECT_NE(sPlan.find("USING COVERING INDEX vh_row_keys_parent_guid"), std::string::npos)
        << sPlan;
}

TEST_F(RowStoreTest, SearchIndexFoldsCaseAndAccentsAndKeepsCategoryKeysWhole)
{
    const struct {
        const char* szHeader;
        const char* szCategory;
    } records[] = {{u8"Jürgen Müller", "Contacts"},
                   {u8"ПЕТРОВ Иван", "Contacts-work"},
                   {"Plain Smith", "1700000000.123.4567"}};
    int n = 0;
    for (const auto& r : records) {
        Strata::CTcpDataTreeItem rec;
        Record(rec, "1700000000.5." + std::to_string(n++), r.szHeader, r.szCategory);
        ASSERT_TRUE(StoreRecord(rec, true));
    }
    const struct {
        const char* szColumn;
        const char* szQuery;
        int nMatches;
    } cases[] = {
        {"search_keys", "muller", 1},
        {"search_keys", "MÜLL*", 1},
        {"search_keys", u8"петров", 1},
        {"search_keys", u8"ив*", 1},
        {"search_keys", "smi*", 1},
        {"search_keys", "note text", 3},
        {"vh_categorys", "Contacts", 1},
        {"vh_categorys", "Contacts-work", 1},
        {"vh_categorys", "Contacts OR Contacts-work", 2},
        {"vh_categorys", "1700000000.123.4567", 1},
        {"vh_categorys", "1700000000", 0},
    };
    for (const auto& c : cases) {
        // The query is bound as a parameter, so quotes, hyphens and stars reach MATCH unchanged.
        DBIpp::CSth* pSth =
            g_oDbh.Prepare(std::string("select count(*) as n from vh_row_keys where ") +
                           c.szColumn + " MATCH ?1;");
        pSth->BindText(1, c.szQuery, -1);
        DBIpp::CRow* pRow = pSth->Fetch();
        // -1 stands for no row fetched, which no expected count equals.
        EXPECT_EQ(pRow ? pRow->GetInt("n") : -1, c.nMatches) << c.szColumn << " " << c.szQuery;
        pSth->Release();
    }
}

}  // namespace
