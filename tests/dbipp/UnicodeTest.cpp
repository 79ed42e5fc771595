/*
 * Checks the Unicode text support that the driver gives SQLite connections. It covers the upper,
 * lower, fold, title and unaccent functions, a LIKE that ignores letter case across scripts while
 * keeping %, _ and ESCAPE, and a NOCASE collation used for equality, ordering and UNIQUE. It also
 * checks that these functions are deterministic enough to index, and that a raw sqlite3 connection
 * gets them only while some driver object exists. The table tests put "select " in front of each
 * expression, run it through Scalar on the fixture's connection, and compare the text result.
 */
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbipp/DBDpp_sqlite3.h"
#include "tests/dbipp/DbFixture.h"

using dbtest::DbTest;
using dbtest::ErrorOf;
using dbtest::Rows;
using dbtest::Scalar;

namespace {

// Case mapping may change length: upper('straße') gives 'STRASSE', so ß becomes two letters. title
// capitalizes after a hyphen but not after an apostrophe ('' is SQL's escaped quote). unaccent
// maps ё to е and й to и. A number comes back as its text, and NULL gives NULL for every function,
// shown by five typeof results joined together.
TEST_F(DbTest, UnicodeFunctionsFollowIcuCaseMappings) {
    const struct {
        const char* szExpr;
        const char* szResult;
    } aCases[] = {
        {"upper('ёлка')", "ЁЛКА"},
        {"upper('straße')", "STRASSE"},
        {"upper('crème brûlée')", "CRÈME BRÛLÉE"},
        {"upper('plain ascii 1')", "PLAIN ASCII 1"},
        {"lower('ЁЛКА')", "ёлка"},
        {"lower('ÄRGER ÜBER ÖL')", "ärger über öl"},
        {"lower('ΟΔΟΣ')", "οδος"},  // final sigma by context
        {"fold('Straße')", "strasse"},
        {"fold('ЁЖ')", "ёж"},
        {"title('иван петров')", "Иван Петров"},
        {"title('ÄRGER über öl')", "Ärger Über Öl"},
        {"title('jean-luc o''neil')", "Jean-Luc O'neil"},
        {"unaccent('Crème Brûlée')", "Creme Brulee"},
        {"unaccent('Ärger Über Öl')", "Arger Uber Ol"},
        {"unaccent('ёлка й')", "елка и"},
        {"unaccent('plain')", "plain"},
        {"upper(12)", "12"},
        {"upper('')", ""},
        {"typeof(upper(NULL)) || typeof(lower(NULL)) || typeof(fold(NULL)) || typeof(title(NULL)) || "
         "typeof(unaccent(NULL))",
         "nullnullnullnullnull"},
    };
    // The expression is added to the failure message, so a failing row names itself.
    for (const auto& c : aCases)
        EXPECT_EQ(Scalar(m_oDbh, std::string("select ") + c.szExpr), c.szResult) << c.szExpr;
}

// '_' matches one character, not one byte: in 'Straße' LIKE 'STRA_E' it matches ß, which takes two
// bytes in UTF-8. A trailing escape with nothing after it gives 0, and a multibyte letter such as
// Ж may serve as the ESCAPE character. The long 'aaaa…b' row ends its pattern in 'c', which never
// occurs, so every placement of the many % must fail.
TEST_F(DbTest, LikeFoldsCaseAndKeepsWildcardsAndEscape) {
    const struct {
        const char* szExpr;
        const char* szResult;
    } aCases[] = {
        {"'ÄRGER' LIKE 'är%'", "1"},
        {"'ärger' LIKE 'ÄR%'", "1"},
        {"'Ёлка' LIKE 'ёЛКА'", "1"},
        {"'Ёлка' LIKE 'елка'", "0"},  // accents are not case
        {"'Петров' LIKE '%ТРОВ'", "1"},
        {"'Петров' LIKE 'П_тров'", "1"},
        {"'Петров' LIKE 'П_ров'", "0"},
        {"'Straße' LIKE 'STRA_E'", "1"},
        {"'abc' LIKE 'a%c%'", "1"},
        {"'abc' LIKE '%'", "1"},
        {"'' LIKE '%'", "1"},
        {"'' LIKE '_'", "0"},
        {"'aXbXc' LIKE '%x%x%'", "1"},
        {"'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab' LIKE '%a%a%a%a%a%a%a%a%a%c'", "0"},
        {"'100%' LIKE '100!%' ESCAPE '!'", "1"},
        {"'1000' LIKE '100!%' ESCAPE '!'", "0"},
        {"'a_c' LIKE 'a\\_c' ESCAPE '\\'", "1"},
        {"'abc' LIKE 'a\\_c' ESCAPE '\\'", "0"},
        {"'ab' LIKE 'ab!' ESCAPE '!'", "0"},
        {"'Ёж' LIKE 'ё!Ж' ESCAPE '!'", "1"},
        {"'x' LIKE 'Ж%' ESCAPE 'Ж'", "0"},
        {"'%' LIKE 'Ж%' ESCAPE 'Ж'", "1"},
        {"typeof(NULL LIKE 'a') || typeof('a' LIKE NULL) || typeof('a' LIKE 'a' ESCAPE NULL)", "nullnullnull"},
        {"'A' NOT LIKE 'a'", "0"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Scalar(m_oDbh, std::string("select ") + c.szExpr), c.szResult) << c.szExpr;

    // An ESCAPE of two characters is an error rather than a false result.
    EXPECT_EQ(ErrorOf([&] { Scalar(m_oDbh, "select 'a' LIKE 'a' ESCAPE '!!'"); }),
              "ESCAPE expression must be a single character");
}

// 'STRASSE' equals 'straße', so ß folds to ss, but 'Crème' differs from 'Creme' because accents
// are kept. 'ab' < 'AB ' shows the trailing space is compared, not trimmed. 'Яна' > 'анна' shows
// the order follows the folded letters, not upper before lower case.
TEST_F(DbTest, NocaseComparesAndOrdersUnicodeWithoutCase) {
    const struct {
        const char* szExpr;
        const char* szResult;
    } aCases[] = {
        {"'ЁЛКА' = 'ёлка' COLLATE NOCASE", "1"},
        {"'ÄRGER' = 'ärger' COLLATE NOCASE", "1"},
        {"'Crème' = 'CRÈME' COLLATE NOCASE", "1"},
        {"'STRASSE' = 'straße' COLLATE NOCASE", "1"},
        {"'Crème' = 'Creme' COLLATE NOCASE", "0"},
        {"'abc' < 'ABD' COLLATE NOCASE", "1"},
        {"'ab' < 'AB ' COLLATE NOCASE", "1"},
        {"'Яна' > 'анна' COLLATE NOCASE", "1"},
        {"'ёлка' = 'ёлк' COLLATE NOCASE", "0"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Scalar(m_oDbh, std::string("select ") + c.szExpr), c.szResult) << c.szExpr;

    // The column's declared collation makes ORDER BY, '=' and UNIQUE on it all use NOCASE without
    // naming it in the queries.
    m_oDbh.Do("create table t(name TEXT COLLATE NOCASE UNIQUE);"
              "insert into t values('борис'), ('Анна'), ('ЯНА'), ('вера'), ('Émile'), ('zoe'), ('Zack');");
    // Letter case does not decide the order: 'Zack' comes before 'zoe', and 'ЯНА' comes after
    // 'вера'.
    EXPECT_EQ(Scalar(m_oDbh, "select group_concat(name, ',') from (select name from t order by name)"),
              "Zack,zoe,Émile,Анна,борис,вера,ЯНА");
    EXPECT_EQ(Scalar(m_oDbh, "select name from t where name = 'яна'"), "ЯНА");
    // 'ÉMILE' folds equal to the stored 'Émile', so UNIQUE rejects it, and the error text carries
    // the SQL.
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Do("insert into t values('ÉMILE');"); }),
              "Error: UNIQUE constraint failed: t.name\nSQL: insert into t values('ÉMILE');");
}

// Only deterministic functions may stand in an index.
TEST_F(DbTest, CaseFunctionsAreUsableInIndexes) {
    // Each CREATE INDEX on a function result is accepted only if that function is registered as
    // deterministic, so this batch fails if any one of the five is not.
    m_oDbh.Do("create table t(name TEXT);"
              "create index t_u on t(upper(name)); create index t_l on t(lower(name));"
              "create index t_f on t(fold(name)); create index t_t on t(title(name));"
              "create index t_a on t(unaccent(name));"
              "insert into t values('Ёлка');");
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t where unaccent(name) = 'Елка'"), "1");
}

// The extension is the driver's: every connection gets it while a driver lives.
TEST(UnicodeExtensionTest, RegisteredWhileADriverLives) {
    // Opens a connection with the plain sqlite3 API, bypassing the driver, to see which upper a
    // fresh connection has. Return codes are not checked, so this relies on open, prepare and step
    // succeeding.
    auto fnUpperOnNewConnection = []() {
        sqlite3* pDb = nullptr;
        sqlite3_open(":memory:", &pDb);
        sqlite3_stmt* pStmt = nullptr;
        sqlite3_prepare_v2(pDb, "select upper('ё')", -1, &pStmt, nullptr);
        sqlite3_step(pStmt);
        const std::string s = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
        sqlite3_finalize(pStmt);
        sqlite3_close(pDb);
        return s;
    };
    EXPECT_EQ(fnUpperOnNewConnection(), "ё");  // the engine's own ASCII-only upper
    {
        // One driver is on the heap so it can be destroyed before the other one.
        auto pFirst = std::make_unique<DBIpp::CDBDpp_sqlite3>();
        DBIpp::CDBDpp_sqlite3 oSecond;
        EXPECT_EQ(fnUpperOnNewConnection(), "Ё");
        // With the first driver gone and the second still alive, new connections keep the Unicode
        // upper.
        pFirst.reset();
        EXPECT_EQ(fnUpperOnNewConnection(), "Ё");
    }
    // Once both drivers are destroyed, new connections fall back to the engine's own upper.
    EXPECT_EQ(fnUpperOnNewConnection(), "ё");
}

}  // namespace
