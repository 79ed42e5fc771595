/*
 * Checks that Quote trims surrounding blanks, tabs and line breaks, doubles single quotes, leaves
 * backslashes and other bytes alone, and wraps the result in single quotes; the same cases are
 * then stored through the engine to show each literal reads back as exactly one value.
 */
#include "dbipp/Quote.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/dbipp/DbFixture.h"

using dbtest::DbTest;
using dbtest::Scalar;

namespace {

const struct {
    std::string sIn;
    std::string sLiteral;
    std::string sStored;  // what the engine reads from the literal
} kQuoteCases[] = {
    {"  it's\n", "'it''s'", "it's"},
    {"\t\r\n plain \r\n\t", "'plain'", "plain"},
    {"C:\\path\\", "'C:\\path\\'", "C:\\path\\"},
    {"''", "''''''", "''"},
    {"", "''", ""},
    {" \t\r\n", "''", ""},
    {"inner  \t blanks", "'inner  \t blanks'", "inner  \t blanks"},
    {"x'); drop table t; --", "'x''); drop table t; --'", "x'); drop table t; --"},
    {"ёлка", "'ёлка'", "ёлка"},
};

TEST(QuoteTest, TrimsAndDoublesSingleQuotesOnly) {
    for (const auto& c : kQuoteCases)
        EXPECT_EQ(DBIpp::Quote(c.sIn), c.sLiteral) << c.sIn;
}

TEST_F(DbTest, QuotedValuesReachTheEngineAsOneLiteral) {
    m_oDbh.Do("create table t(v TEXT)");
    for (const auto& c : kQuoteCases) {
        m_oDbh.Do("delete from t; insert into t values(" + DBIpp::Quote(c.sIn) + ");");
        EXPECT_EQ(Scalar(m_oDbh, "select v from t"), c.sStored) << c.sIn;
    }
    // Only t exists, so no case's text ran as a statement of its own.
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from sqlite_master"), "1");
}

}  // namespace
