/*
 * Tests how SaveRecord turns a row of named values into one insert, update or insert-or-replace,
 * using table info read from the schema. A trace hook on the driver's engine handle records each
 * statement text as it was compiled, so Save can compare the text SaveRecord chose, with ? where a
 * value is bound. The tables cover an integer key, a text key and no key, and the later tests read
 * back what the engine stored.
 */
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbipp/ColumnInfo.h"
#include "dbipp/TableInfo.h"
#include "strata/TcpDataTreeItem.h"
#include "tests/dbipp/DbFixture.h"

using DBIpp::CColumnInfo;
using DBIpp::CRow;
using DBIpp::CTableInfo;
using dbtest::DbTest;
using dbtest::ErrorOf;
using dbtest::Rows;
using dbtest::Scalar;

namespace {

class SaveRecordTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        m_oDbh.Do(
            "create table t_int(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER DEFAULT 0, price FLOAT4, "
            "data BLOB, stamp LASTUPDATE, note VARCHAR DEFAULT 'none');\n"
            "create table t_text(key_name TEXT PRIMARY KEY, key_val BLOB, sha1 TEXT);\n"
            "create table t_plain(a TEXT, n INTEGER);\n");
        // Every statement the connection runs, as it was written.
        sqlite3_trace_v2(
            m_oDriver.Handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* pCtx, void* pStmt, void*) {
                // sqlite3_sql returns the text as compiled, placeholders included, not the bound
                // values; a null text is stored as empty.
                const char* sz = sqlite3_sql(static_cast<sqlite3_stmt*>(pStmt));
                static_cast<std::vector<std::string>*>(pCtx)->push_back(sz ? sz : "");
                return 0;
            },
            &m_aTrace);
    }

    // Saves and returns the statement text that the save ran (the engine reports it
    // without the line feed after the semicolon).
    std::string Save(const std::string& sTable, const CRow& oRow) {
        m_aTrace.clear();
        m_oDbh.SaveRecord(sTable, oRow);
        for (const std::string& s : m_aTrace) {
            if (s.rfind("PRAGMA", 0) != 0)
                return s;
        }
        return "<none>";
    }

    std::vector<std::string> m_aTrace;
};

// BINARY and BLOB share code 13, and BOOL gets code 0 but is quoted as text.
TEST(ColumnInfoTest, DeclaredTypesGiveCodeAndQuoteClass) {
    const struct {
        const char* szType;
        int nCode;
        int nQuote;
    } aCases[] = {
        {"BOOL", 0, CColumnInfo::QUOTE_TEXT},      {"INT2", 1, CColumnInfo::QUOTE_NUMERIC},
        {"INT", 2, CColumnInfo::QUOTE_NUMERIC},    {"INT4", 2, CColumnInfo::QUOTE_NUMERIC},
        {"INTEGER", 3, CColumnInfo::QUOTE_NUMERIC}, {"INT8", 3, CColumnInfo::QUOTE_NUMERIC},
        {"FLOAT4", 4, CColumnInfo::QUOTE_NUMERIC}, {"NUMERIC", 6, CColumnInfo::QUOTE_NUMERIC},
        {"CHAR", 7, CColumnInfo::QUOTE_TEXT},      {"VARCHAR", 8, CColumnInfo::QUOTE_TEXT},
        {"TEXT", 9, CColumnInfo::QUOTE_TEXT},      {"DATETIME", 10, CColumnInfo::QUOTE_TEXT},
        {"DATE", 11, CColumnInfo::QUOTE_TEXT},     {"TIME", 12, CColumnInfo::QUOTE_TEXT},
        {"BINARY", 13, CColumnInfo::QUOTE_BLOB},   {"BLOB", 13, CColumnInfo::QUOTE_BLOB},
        // Compared exactly: anything else is VARCHAR.
        {"integer", 8, CColumnInfo::QUOTE_TEXT},   {"VARCHAR(20)", 8, CColumnInfo::QUOTE_TEXT},
        {"REAL", 8, CColumnInfo::QUOTE_TEXT},      {"LASTUPDATE", 8, CColumnInfo::QUOTE_TEXT},
        {"", 8, CColumnInfo::QUOTE_TEXT},
    };
    for (const auto& c : aCases) {
        CColumnInfo oColumn;
        oColumn.SetType(c.szType);
        EXPECT_EQ(oColumn.m_nType, c.nCode) << c.szType;
        EXPECT_EQ(oColumn.m_nQuote, c.nQuote) << c.szType;
    }
}

TEST_F(SaveRecordTest, TableInfoDescribesTheColumns) {
    const CTableInfo oInfo = m_oDbh.TableInfo("t_int");
    std::string sNames;
    for (const auto& oEntry : oInfo)
        sNames += oEntry.first + " ";
    // Columns come back ordered by name, not in declaration order.
    EXPECT_EQ(sNames, "data id name note price qty stamp ");
    const CColumnInfo* pId = oInfo.Find("id");
    ASSERT_NE(pId, nullptr);
    EXPECT_TRUE(pId->m_bKey);
    EXPECT_EQ(pId->m_sType, "INTEGER");
    const CColumnInfo* pQty = oInfo.Find("qty");
    ASSERT_NE(pQty, nullptr);
    EXPECT_FALSE(pQty->m_bKey);
    EXPECT_EQ(pQty->m_sDefault, "0");
    // Defaults are kept as declared, quotes and all; a column without one has an empty default.
    EXPECT_EQ(oInfo.Find("note")->m_sDefault, "'none'");
    EXPECT_EQ(oInfo.Find("name")->m_sDefault, "");
    // The stamp column's LASTUPDATE type is still recognised, though its code is VARCHAR's.
    EXPECT_TRUE(oInfo.Find("stamp")->IsLastUpdate());

    EXPECT_EQ(ErrorOf([&] { m_oDbh.TableInfo("missing"); }), "Can not find TableInfo for table missing");
    CRow oRow;
    oRow.SetText("a", "x");
    // SaveRecord raises the same message as TableInfo for an unknown table.
    EXPECT_EQ(ErrorOf([&] { m_oDbh.SaveRecord("missing", oRow); }), "Can not find TableInfo for table missing");
    // A name that tries to add to the statement only fails to name a table.
    EXPECT_EQ(ErrorOf([&] { m_oDbh.SaveRecord("t_int); drop table t_int; --", oRow); }),
              "Can not find TableInfo for table t_int); drop table t_int; --");
    // t_int is still there after the attempt.
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from sqlite_master where name = 't_int'"), "1");
}

TEST_F(SaveRecordTest, StatementsFollowKeyAndValuesPresent) {
    struct Case {
        const char* szName;
        const char* szTable;
        std::vector<std::pair<std::string, std::string>> aValues;
        const char* szSql;
    };
    // Columns appear sorted by name. A missing column with a declared default gets that default
    // written into the text, as note='none' or qty=0, while one without a default keeps a ?; an
    // empty integer key counts as absent, a given one moves into the where clause, a text key
    // stays among the values of an insert or replace, and names that are not columns are dropped.
    const Case aCases[] = {
        {"integer key absent: insert without it", "t_int", {{"name", "a"}, {"qty", "3"}},
         "insert  into t_int (data, name, note, price, qty, stamp) values(?, ?, 'none', ?, ?, ?);"},
        {"empty integer key: insert", "t_int", {{"id", ""}, {"name", "a"}, {"note", "n"}, {"qty", "1"}},
         "insert  into t_int (data, name, note, price, qty, stamp) values(?, ?, ?, ?, ?, ?);"},
        {"integer key given: update", "t_int", {{"id", "1"}, {"name", "b"}},
         "update t_int set data=?, name=?, note='none', price=?, qty=0, stamp=? where id=?;"},
        {"text key: insert or replace with the key", "t_text", {{"key_name", "k"}, {"key_val", "v"}},
         "insert or replace  into t_text (key_name, key_val, sha1) values(?, ?, ?);"},
        {"no key, rowid given: update by rowid", "t_plain", {{"rowid", "1"}, {"a", "x"}, {"n", "2"}},
         "update t_plain set a=?, n=? where rowid=?;"},
        {"no key, no rowid: insert", "t_plain", {{"a", "x"}, {"unknown", "ignored"}},
         "insert  into t_plain (a, n) values(?, ?);"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szName);
        CRow oRow;
        for (const auto& [sName, sValue] : c.aValues)
            oRow.SetText(sName, sValue);
        EXPECT_EQ(Save(c.szTable, oRow), c.szSql);
    }
}

TEST_F(SaveRecordTest, IntegerKeyInsertsThenUpdatesOnlyThatRow) {
    for (const char* szName : {"first", "second", "third"}) {
        CRow oRow;
        oRow.SetText("name", szName);
        EXPECT_EQ(m_oDbh.SaveRecord("t_int", oRow), 1);
    }
    // Three inserts with no id got ids 1 to 3.
    EXPECT_EQ(m_oDbh.LastInsertedId("t_int", "id"), 3);
    // Moving row 2 to id 7 checks that the update finds its row by the given id, not by position.
    m_oDbh.Do("update t_int set id = 7 where id = 2");

    CRow oRow;
    oRow.SetText("id", "7");
    oRow.SetText("name", "changed");
    EXPECT_EQ(m_oDbh.SaveRecord("t_int", oRow), 1);
    EXPECT_EQ(Scalar(m_oDbh, "select group_concat(id || '=' || name, ',') from (select * from t_int order by id)"),
              "1=first,3=third,7=changed");
}

TEST_F(SaveRecordTest, TextKeyReplacesTheRow) {
    for (const char* szValue : {"one", "two"}) {
        CRow oRow;
        oRow.SetText("key_name", "categories");
        oRow.SetCopy("key_val", szValue, 3, true);
        m_oDbh.SaveRecord("t_text", oRow);
    }
    // Two saves under one key leave one row with the second value; sha1, never given, is NULL.
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) || ':' || key_val || ':' || typeof(sha1) from t_text"), "1:two:null");
}

TEST_F(SaveRecordTest, RowidUpdatesThatRowOfAKeylessTable) {
    m_oDbh.Do("insert into t_plain values('a', 1); insert into t_plain values('b', 2); "
              "insert into t_plain values('c', 3);");
    CRow oRow;
    oRow.SetText("rowid", "3");
    oRow.SetText("a", "C");
    oRow.SetText("n", "30");
    EXPECT_EQ(m_oDbh.SaveRecord("t_plain", oRow), 1);
    // Only the third row changed.
    EXPECT_EQ(Scalar(m_oDbh, "select group_concat(a || n, ',') from t_plain"), "a1,b2,C30");
}

TEST_F(SaveRecordTest, ValuesAreBoundByTheirDeclaredType) {
    // Each case stores one value, and the engine's typeof and hex show what was bound. A text
    // column ends the value at its first zero byte, and numeric columns receive numbers parsed
    // from the text, so typeof gives integer or real even for input that is not wholly a number.
    const struct {
        const char* szColumn;
        std::string sValue;
        const char* szStored;  // typeof and value as the engine gives them back
    } aCases[] = {
        {"name", std::string("stops\0here", 10), "text:73746F7073"},
        // A BLOB column takes every byte, whatever the entry's flag says.
        {"data", std::string("\0a\0", 3), "blob:006100"},
        {"stamp", "2024-01-31", "text:323032342D30312D3331"},
        {"stamp", "20240131", "integer:3230323430313331"},  // the column's numeric affinity, same text
        {"qty", "12abc", "integer:3132"},
        {"qty", "4294967297", "integer:34323934393637323937"},
        {"price", "2.5", "real:322E35"},
        {"price", "x", "real:302E30"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::string(c.szColumn) + "=" + c.sValue);
        // Emptied first so the single-row read below sees only this case's insert.
        m_oDbh.Do("delete from t_int");
        CRow oRow;
        // SetCopy is given the length, so embedded zeros reach the row.
        oRow.SetCopy(c.szColumn, c.sValue.data(), static_cast<int32_t>(c.sValue.size()));
        m_oDbh.SaveRecord("t_int", oRow);
        const std::string sColumn = c.szColumn;
        EXPECT_EQ(Scalar(m_oDbh, "select typeof(" + sColumn + ") || ':' || hex(" + sColumn + ") from t_int"),
                  c.szStored);
    }
}

TEST_F(SaveRecordTest, DefaultsStandInForMissingValuesOnInsertAndUpdate) {
    CRow oRow;
    oRow.SetText("name", "x");
    oRow.SetText("qty", "5");
    oRow.SetText("price", "1.5");
    m_oDbh.SaveRecord("t_int", oRow);
    // qty keeps the given 5 and the missing note gets its default.
    EXPECT_EQ(Scalar(m_oDbh, "select qty || '/' || note from t_int"), "5/none");

    // An update writes every column: the missing ones get their default or NULL.
    CRow oUpdate;
    oUpdate.SetText("id", "1");
    oUpdate.SetNoData("name");
    // The update changes one row; qty, absent here, goes back to its default 0 over the earlier 5.
    EXPECT_EQ(m_oDbh.SaveRecord("t_int", oUpdate), 1);
    EXPECT_EQ(Scalar(m_oDbh, "select qty || '/' || note || '/' || typeof(name) || '/' || typeof(price) from t_int"),
              "0/none/null/null");
}

TEST_F(SaveRecordTest, EngineErrorsLeaveTheTableAndTheNextSaveWorks) {
    m_oDbh.Do("create table t_strict(id INTEGER PRIMARY KEY, must TEXT NOT NULL)");
    CRow oBad;
    oBad.SetText("id", "");
    // An empty id means insert, and must, absent with no default, is bound as NULL, which the
    // constraint refuses; the message comes without a frame.
    EXPECT_EQ(ErrorOf([&] { m_oDbh.SaveRecord("t_strict", oBad); }), "NOT NULL constraint failed: t_strict.must");
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t_strict"), "0");
    CRow oGood;
    oGood.SetText("must", "m");
    EXPECT_EQ(m_oDbh.SaveRecord("t_strict", oGood), 1);
    EXPECT_EQ(m_oDbh.SaveRecord("t_strict", oGood), 1);
    // Both saves insert, since neither gives an id, so the count becomes 2.
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t_strict"), "2");
}

TEST_F(SaveRecordTest, SchemaChangesAndReconnectsAreSeen) {
    CRow oRow;
    oRow.SetText("a", "x");
    oRow.SetText("extra", "seen");
    // t_plain has no extra column yet, so this save drops it.
    m_oDbh.SaveRecord("t_plain", oRow);
    m_oDbh.Do("alter table t_plain add column extra TEXT");
    // After the alter the same row's extra is saved, so the changed columns are picked up.
    m_oDbh.SaveRecord("t_plain", oRow);
    EXPECT_EQ(Scalar(m_oDbh, "select group_concat(ifnull(extra, '-'), ',') from t_plain"), "-,seen");

    // Another database whose table of the same name has other columns.
    m_oDbh.Disconnect();
    dbtest::OpenKeyed(m_oDbh, m_oDriver, m_pDir / "other.base");
    m_oDbh.Do("create table t_plain(extra TEXT PRIMARY KEY)");
    // The info comes from the new file, with its single column, not from the earlier connection's
    // table.
    EXPECT_EQ(m_oDbh.TableInfo("t_plain").Size(), 1u);
    // extra is now the text key, so this is an insert or replace holding seen.
    m_oDbh.SaveRecord("t_plain", oRow);
    EXPECT_EQ(Scalar(m_oDbh, "select extra from t_plain"), "seen");
}

TEST_F(SaveRecordTest, RowTreeChildrenAreTheValues) {
    Strata::CTcpDataTreeItem oRowItem;
    oRowItem.SetName("Row");
    oRowItem.AddAttr("table", "t_int");
    oRowItem.AddChild("id", "");  // an empty text has no value: insert
    oRowItem.AddChild("name", "from tree");
    oRowItem.SetChildBinary("data", 2, "\0z");
    oRowItem.SetChildInt("qty", 42);
    oRowItem.AddChild("stamp", "2024-01-31 10:00:00");
    oRowItem.AddChild("not_a_column", "x");
    // Children become the values: the binary child is stored as its two bytes, the integer child
    // as 42, and not_a_column is dropped as unknown.
    EXPECT_EQ(m_oDbh.SaveRecord("t_int", oRowItem), 1);
    EXPECT_EQ(Rows(m_oDbh, "select hex(data), id, name, qty, stamp from t_int"),
              (std::vector<std::vector<std::string>>{{"007A", "1", "from tree", "42", "2024-01-31 10:00:00"}}));
}

}  // namespace
