/*
 * Exercises the driver and handle classes against a real encrypted database file: refusal without
 * a connection, failed connects, keys, multi-statement text, error frames, fetched fields,
 * prepared and kept statements, binding limits and cleanup after disconnect. Errors are compared
 * as the full text ErrorOf returns, so any change in message wording shows here. Query and Do on
 * the handle add an "Error: ... SQL: ..." frame, while Prepare on the driver and calls on a
 * statement give the engine's message alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "tests/dbipp/DbFixture.h"

using DBIpp::CDbh;
using DBIpp::CDBDpp_sqlite3;
using DBIpp::CEx;
using DBIpp::CResult;
using DBIpp::CRow;
using DBIpp::CSth;
using dbtest::DbTest;
using dbtest::ErrorOf;
using dbtest::Rows;
using dbtest::Scalar;

namespace {

TEST(DriverTest, NamesAndDescription) {
    CDBDpp_sqlite3 oDriver;
    EXPECT_EQ(oDriver.ClassName(), "CDBDpp_sqlite3");
    EXPECT_EQ(oDriver.Description(), "\nThis is a sqlite3 driver\n");
    EXPECT_FALSE(oDriver.IsConnected());
}

// With no driver attached, Disconnect returns false, Connect with a null driver raises its own
// message, and every other handle call raises No Connection before reaching any engine.
TEST(DriverTest, HandleWithoutDriverRefusesEverything) {
    CDbh oDbh;
    EXPECT_FALSE(oDbh.IsConnected());
    EXPECT_FALSE(oDbh.Disconnect());
    EXPECT_EQ(ErrorOf([&] { oDbh.Connect(nullptr, "localhost", "x.base", "", "", 0); }), "m_pDBD == NULL \n");
    CRow oRow;
    const std::function<void()> aCalls[] = {
        [&] { oDbh.Query("select 1"); },
        [&] { oDbh.Do("select 1"); },
        [&] { oDbh.LastInsertedId("t", "id"); },
        [&] { oDbh.SaveRecord("t", oRow); },
    };
    for (const auto& fn : aCalls)
        EXPECT_EQ(ErrorOf(fn), "No Connection");
}

TEST(DriverTest, DisconnectedDriverRaisesInsteadOfTouchingTheEngine) {
    CDBDpp_sqlite3 oDriver;
    EXPECT_FALSE(oDriver.Disconnect());
    EXPECT_EQ(ErrorOf([&] { oDriver.Query("select 1"); }), "No Connection");
    EXPECT_EQ(ErrorOf([&] { oDriver.Do("select 1"); }), "No Connection");
    EXPECT_EQ(ErrorOf([&] { oDriver.Prepare("select 1"); }), "No Connection");
}

// The folders no/such do not exist, so the engine cannot create the file and Connect raises.
TEST(DriverTest, FailedConnectLeavesTheDriverDisconnected) {
    const auto pDir = dbtest::MakeTempDir("vh-dbipp-");
    CDBDpp_sqlite3 oDriver;
    CDbh oDbh;
    EXPECT_EQ(ErrorOf([&] { oDbh.Connect(&oDriver, "localhost", (pDir / "no" / "such" / "x.base").string(), "", "", 0); }),
              "Can't open database: unable to open database file");
    EXPECT_FALSE(oDbh.IsConnected());
    // The driver drops its engine handle after the failed open, but the handle keeps the driver
    // attached, as DriverName shows.
    EXPECT_EQ(oDriver.Handle(), nullptr);
    EXPECT_EQ(oDbh.DriverName(), "CDBDpp_sqlite3");
    std::filesystem::remove_all(pDir);
}

TEST_F(DbTest, DataIsEncryptedAndAWrongKeyIsReportedInTheSqlFrame) {
    m_oDbh.Do("create table t(name TEXT); insert into t values('plain-marker-text');");
    m_oDbh.Disconnect();

    std::ifstream oFile(DbPath(), std::ios::binary);
    const std::string sBytes((std::istreambuf_iterator<char>(oFile)), {});
    EXPECT_GT(sBytes.size(), 0u);
    EXPECT_EQ(sBytes.find("plain-marker-text"), std::string::npos);
    // Neither the stored text nor the standard header of an unencrypted database file appears
    // anywhere in the bytes.
    EXPECT_EQ(sBytes.find("SQLite format 3"), std::string::npos);

    // Connecting and giving a wrong key raise nothing; the mismatch only shows when the first
    // statement reads the file, and both Query and Do report it in their frame.
    dbtest::OpenKeyed(m_oDbh, m_oDriver, DbPath(), "wrong key");
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Query("select name from t"); }),
              "Error: file is encrypted or is not a database\nSQL: select name from t");
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Do("insert into t values('x');"); }),
              "Error: file is encrypted or is not a database\nSQL: insert into t values('x');");
    m_oDbh.Disconnect();

    dbtest::OpenKeyed(m_oDbh, m_oDriver, DbPath());
    EXPECT_EQ(Scalar(m_oDbh, "select name from t"), "plain-marker-text");
}

TEST_F(DbTest, DoRunsEveryStatementQueryOnlyTheFirst) {
    // 2 is what the last statement, the update, changed; a total over all four statements would be
    // 4.
    EXPECT_EQ(m_oDbh.Do("create table t(n INTEGER); insert into t values(1); insert into t values(2);\n"
                        "update t set n = n + 10;"),
              2);
    EXPECT_EQ(Scalar(m_oDbh, "select group_concat(n) from t"), "11,12");

    // The second statement is neither compiled nor run.
    std::unique_ptr<CResult> pResult(m_oDbh.Query("select n from t order by n; delete from t; bogus"));
    int nRows = 0;
    while (pResult->Fetch())
        ++nRows;
    EXPECT_EQ(nRows, 2);
    EXPECT_EQ(pResult->Rows(), 2);
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t"), "2");
}

TEST_F(DbTest, ErrorsCarryTheirFrames) {
    // Do runs select 1 before failing on bogus, yet the frame quotes the whole text, not just the
    // failing statement.
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Do("select 1; bogus;"); }), "Error: near \"bogus\": syntax error\nSQL: select 1; bogus;");
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Query("select * from missing"); }),
              "Error: no such table: missing\nSQL: select * from missing");
    EXPECT_EQ(ErrorOf([&] { m_oDriver.Prepare("select * from missing"); }), "no such table: missing");

    m_oDbh.Do("create table u(k TEXT UNIQUE); insert into u values('a');");
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Do("insert into u values('a');"); }),
              "Error: UNIQUE constraint failed: u.k\nSQL: insert into u values('a');");

    // A text with no statement in it compiles to nothing to fetch from.
    std::unique_ptr<CResult> pEmpty(m_oDbh.Query("  -- nothing"));
    // Query itself succeeded on the empty text; the error only comes at the first Fetch, from the
    // engine.
    EXPECT_EQ(ErrorOf([&] { pEmpty->Fetch(); }), "no virtual machine available");
    EXPECT_EQ(m_oDbh.Do(" ;  -- only a comment"), 0);
}

TEST_F(DbTest, FetchedFieldsTellNullEmptyBlobAndText) {
    struct Case {
        const char* szExpr;
        std::string sBytes;
        bool bBlob;
    };
    // NULL, empty text and empty blob all give a non-null m_pData of length 0; only the blob cases
    // set m_bBlob, so NULL and empty text look the same here. The zero bytes in x'00ff00' survive
    // because the value is read by length, and numbers come back as their text.
    const Case aCases[] = {
        {"NULL", "", false},
        {"x''", "", true},
        {"''", "", false},
        {"x'00ff00'", std::string("\0\xff\0", 3), true},
        {"'ёлка'", "ёлка", false},
        {"42", "42", false},
        {"1.5", "1.5", false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szExpr);
        std::unique_ptr<CResult> pResult(m_oDbh.Query(std::string("select ") + c.szExpr + " as v"));
        const CRow* pRow = pResult->Fetch();
        ASSERT_NE(pRow, nullptr);
        const DBIpp::CField& oField = pRow->Field("v");
        ASSERT_NE(oField.m_pData, nullptr);
        EXPECT_EQ(std::string(oField.m_pData, static_cast<size_t>(oField.m_nLength)), c.sBytes);
        EXPECT_EQ(oField.m_bBlob, c.bBlob);
        EXPECT_EQ(pResult->Fetch(), nullptr);
    }
}

TEST_F(DbTest, EveryFetchedRowCarriesItsOwnValues) {
    // A statement's later rows refill its row in place: each value, its kind and its
    // length must be that row's, also where two columns share a name.
    m_oDbh.Do(
        "create table t(a, b); insert into t values('first', x'0102'), (NULL, 'text'), "
        "('', NULL), ('last one', x'');");
    // Renders a row as name=value pairs in map order, marking blobs, with values read by length so
    // zero bytes show.
    auto Show = [](const CRow& oRow) {
        std::string s;
        for (const auto& oEntry : oRow)
            s += oEntry.first + "=" + (oEntry.second.m_bBlob ? "blob:" : "") +
                 std::string(oEntry.second.m_pData, static_cast<size_t>(oEntry.second.m_nLength)) +
                 " ";
        return s;
    };
    struct Case {
        const char* szSql;
        const char* szRows;
    };
    const Case aCases[] = {
        {"select a, b from t order by rowid",
         "a=first b=blob:\x01\x02 |a= b=text |a= b= |a=last one b=blob: |"},
        {"select a as v, b as v from t order by rowid", "v=blob:\x01\x02 |v=text |v= |v=blob: |"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szSql);
        std::string sRows;
        std::unique_ptr<CResult> pResult(m_oDbh.Query(c.szSql));
        while (const CRow* pRow = pResult->Fetch())
            sRows += Show(*pRow) + "|";
        std::unique_ptr<CSth> pSth(m_oDriver.Prepare(c.szSql));
        std::string sSthRows;
        while (const CRow* pRow = pSth->Fetch())
            sSthRows += Show(*pRow) + "|";
        EXPECT_EQ(sRows, c.szRows);
        EXPECT_EQ(sSthRows, c.szRows);
    }
}

TEST_F(DbTest, RowAccessors) {
    std::unique_ptr<CResult> pResult(
        m_oDbh.Query("select '12abc' as a, '' as b, '  -42' as c, 'abc' as d, '99999999999' as e, NULL as f, "
                     "'x' || char(0) || 'y' as g"));
    const CRow* pRow = pResult->Fetch();
    ASSERT_NE(pRow, nullptr);
    // GetInt reads leading digits after blanks and a sign, gives 0 for empty, non-numeric or NULL
    // values, and clamps 99999999999 to the largest 32-bit int.
    const std::pair<const char*, int> aInts[] = {{"a", 12}, {"b", 0}, {"c", -42}, {"d", 0}, {"e", 2147483647}, {"f", 0}};
    for (const auto& [szName, nValue] : aInts)
        EXPECT_EQ(pRow->GetInt(szName), nValue) << szName;
    EXPECT_EQ(pRow->GetString("a"), "12abc");
    EXPECT_EQ(pRow->GetString("f"), "");
    // GetString stops at the zero byte inside g, while the field's length still counts all 3
    // bytes.
    EXPECT_EQ(pRow->GetString("g"), "x");
    EXPECT_EQ(pRow->Field("g").m_nLength, 3);
    EXPECT_EQ(ErrorOf([&] { pRow->Field("nope"); }), "Can not find field - 'nope'");
    // Names are ordered byte-wise, as the engine reports them.
    std::string sNames;
    for (const auto& oEntry : *pRow)
        sNames += oEntry.first;
    EXPECT_EQ(sNames, "abcdefg");
}

TEST_F(DbTest, PreparedStatementsBindRunAgainAndFetch) {
    m_oDbh.Do("create table t(i INTEGER, j INTEGER, d REAL, s TEXT, b BLOB, z)");
    std::unique_ptr<CSth> pInsert(m_oDriver.Prepare("insert into t values(?, ?, ?, ?, ?, ?)"));
    for (int n = 1; n <= 2; ++n) {
        pInsert->BindInt(1, n);
        // 5000000000 and its double exceed 32 bits, so they show that BindInt64 keeps the full
        // width.
        pInsert->BindInt64(2, 5000000000LL * n);
        pInsert->BindDouble(3, n + 0.25);
        std::string sText = "row " + std::to_string(n);
        // A length of -1 makes the engine take the text up to its terminating zero.
        pInsert->BindText(4, sText.c_str(), -1);
        sText = "overwritten";  // bound values are copies
        pInsert->BindBlob(5, "\0b", 2);
        pInsert->BindNull(6);
        // Execute returns the changed row count, and the second pass binds and runs the same
        // statement again, so Execute leaves it ready for reuse.
        EXPECT_EQ(pInsert->Execute(), 1);
    }
    EXPECT_EQ(m_oDbh.LastInsertedId("t", "rowid"), 2);
    EXPECT_EQ(Scalar(m_oDbh, "select group_concat(i || '|' || j || '|' || d || '|' || s || '|' || hex(b) || '|' || "
                             "typeof(z), ';') from t"),
              "1|5000000000|1.25|row 1|0062|null;2|10000000000|2.25|row 2|0062|null");

    std::unique_ptr<CSth> pSelect(m_oDriver.Prepare("select s from t where i >= ? order by i"));
    pSelect->BindInt(1, 1);
    EXPECT_EQ(pSelect->Execute(), 0);  // a statement with rows is not run by Execute
    // That Execute did not use up the first row: Fetch still starts at i = 1.
    const CRow* pRow = pSelect->Fetch();
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow->GetString("s"), "row 1");
    ASSERT_NE(pSelect->Fetch(), nullptr);
    EXPECT_EQ(pSelect->Fetch(), nullptr);
}

TEST_F(DbTest, KeptStatementsComeBackClearedAndStayWithTheirConnection) {
    m_oDbh.Do("create table t(i INTEGER); insert into t values(1), (2), (3);");
    // ?1 appears twice, so one bind sets both the filter and the reported p; left unbound, ifnull
    // turns it into no filter and 'none'.
    const std::string sSql = "select count(*) as n, ifnull(?1, 'none') as p from t where i >= ifnull(?1, 0)";
    auto Run = [](CSth& oSth) {
        const CRow* pRow = oSth.Fetch();
        return pRow ? pRow->GetString("n") + "/" + pRow->GetString("p") : std::string("no row");
    };
    {
        std::unique_ptr<CSth> pFirst(m_oDriver.PrepareKept(sSql));
        pFirst->BindInt(1, 2);
        EXPECT_EQ(Run(*pFirst), "2/2");
        // Still held: a second caller of the same text gets a statement of its own.
        std::unique_ptr<CSth> pSecond(m_oDriver.PrepareKept(sSql));
        pSecond->BindInt(1, 3);
        EXPECT_EQ(Run(*pSecond), "1/3");
    }
    {
        // Given back part-way, bound: handed out again reset, with nothing bound.
        std::unique_ptr<CSth> pAgain(m_oDriver.PrepareKept(sSql));
        // Nothing bound means i >= 0, so all 3 rows, and p is none.
        EXPECT_EQ(Run(*pAgain), "3/none");
    }
    // Released after its connection was closed, a statement is not kept for the next one:
    // it would read the file it was compiled on.
    std::unique_ptr<CSth> pOld(m_oDriver.PrepareKept(sSql));
    // Reconnects the same driver to a new file while pOld is still held; the new file's t has a
    // single row.
    dbtest::OpenKeyed(m_oDbh, m_oDriver, m_pDir / "other.base");
    m_oDbh.Do("create table t(i INTEGER); insert into t values(7);");
    pOld.reset();
    std::unique_ptr<CSth> pNew(m_oDriver.PrepareKept(sSql));
    // A count of 1 is the new file's, so the statement came from the new connection.
    EXPECT_EQ(Run(*pNew), "1/none");
}

TEST_F(DbTest, BindingPastTheParametersIsRefused) {
    std::unique_ptr<CSth> pSth(m_oDriver.Prepare("select ?, ?"));
    const std::function<void()> aBinds[] = {
        [&] { pSth->BindText(3, "x", 1); },  [&] { pSth->BindBlob(3, "x", 1); },
        [&] { pSth->BindInt(3, 1); },        [&] { pSth->BindInt64(3, 1); },
        [&] { pSth->BindDouble(3, 1.0); },   [&] { pSth->BindNull(3); },
    };
    for (const auto& fn : aBinds)
        EXPECT_EQ(ErrorOf(fn), "nNum > m_nParams");
    EXPECT_EQ(ErrorOf([&] { pSth->BindText(2, "x", 1); }), "<no exception>");
    // Index 0 passes that check and is refused by the engine, so the lower bound is the engine's.
    EXPECT_EQ(ErrorOf([&] { pSth->BindInt(0, 1); }), "bind or column index out of range");
}

TEST_F(DbTest, FailedExecuteLeavesOnlyRelease) {
    m_oDbh.Do("create table t(k TEXT NOT NULL)");
    std::unique_ptr<CSth> pSth(m_oDriver.Prepare("insert into t values(?)"));
    pSth->BindNull(1);
    EXPECT_EQ(ErrorOf([&] { pSth->Execute(); }), "NOT NULL constraint failed: t.k");
    // After the failed Execute the statement answers bind and execute with the engine's misuse
    // message, so only Release is left.
    EXPECT_EQ(ErrorOf([&] { pSth->BindText(1, "a", 1); }), "no virtual machine available");
    EXPECT_EQ(ErrorOf([&] { pSth->Execute(); }), "no virtual machine available");
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t"), "0");
}

TEST_F(DbTest, ResultsOutliveADisconnect) {
    m_oDbh.Do("create table t(n); insert into t values(1), (2);");
    CResult* pResult = m_oDbh.Query("select n from t");
    CSth* pSth = m_oDriver.Prepare("select n from t");
    ASSERT_NE(pResult->Fetch(), nullptr);
    // Disconnect succeeds with a result mid-read and a statement still open.
    EXPECT_TRUE(m_oDbh.Disconnect());
    EXPECT_FALSE(m_oDbh.IsConnected());
    pResult->Release();
    pSth->Release();
}

}  // namespace
