#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Result.h"
#include "dbipp/Sth.h"
#include "tests/dbipp/DbFixture.h"

using dbtest::DbTest;
using dbtest::ErrorOf;
using dbtest::Scalar;
using Clock = std::chrono::steady_clock;

namespace {

// A second connection to the same safe, as a second program instance would hold it.
class BusyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        m_oDbh.Do("create table t(n INTEGER);");
        dbtest::OpenKeyed(m_oOtherDbh, m_oOtherDriver, DbPath());
    }
    void TearDown() override {
        if (m_oReleaser.joinable())
            m_oReleaser.join();
        m_oOtherDbh.Disconnect();
        DbTest::TearDown();
    }
    // The other connection takes the lock now and gives it up after nMs.
    void HoldLock(const std::string& sBegin, int nMs) {
        m_oOtherDbh.Do(sBegin);
        if (nMs >= 0) {
            m_oReleaser = std::thread([this, nMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
                m_oOtherDbh.Do("COMMIT;");
            });
        }
    }
    static long Elapsed(Clock::time_point t) {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
    }

    DBIpp::CDBDpp_sqlite3 m_oOtherDriver;
    DBIpp::CDbh m_oOtherDbh;
    std::thread m_oReleaser;
};

TEST_F(BusyTest, TheEngineWaitsOutAShortLock) {
    HoldLock("BEGIN EXCLUSIVE;", 300);
    const auto t = Clock::now();
    EXPECT_EQ(m_oDbh.Do("insert into t values(1);"), 1);
    EXPECT_GE(Elapsed(t), 250);
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t"), "1");
}

TEST_F(BusyTest, DoRetriesOnlyTheStatementThatMetTheLock) {
    // The engine gives up after 10 ms; Do's own retries must cover the rest.
    m_oDriver.SetBusyPolicy(10, 30, 20);
    // A reader: our insert gets in, our COMMIT has to wait for it.
    HoldLock("BEGIN; select count(*) from t;", 200);
    const auto t = Clock::now();
    // Repeating the whole text would fail on the second "BEGIN" or insert twice.
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Do("BEGIN;\ninsert into t values(1);\nCOMMIT;\n"); }), "<no exception>");
    EXPECT_GE(Elapsed(t), 150);
    EXPECT_EQ(Scalar(m_oDbh, "select count(*) from t"), "1");
}

TEST_F(BusyTest, AFirmLockEndsInAnErrorNotASilentLoss) {
    m_oDriver.SetBusyPolicy(10, 3, 10);
    HoldLock("BEGIN EXCLUSIVE;", -1);
    const auto t = Clock::now();
    EXPECT_EQ(ErrorOf([&] { m_oDbh.Do("insert into t values(1);"); }),
              "Error: database is locked\nSQL: insert into t values(1);");
    EXPECT_GE(Elapsed(t), 30);
    const std::string sQueryError = ErrorOf([&] {
        std::unique_ptr<DBIpp::CResult> pResult(m_oDbh.Query("select count(*) from t"));
        pResult->Fetch();
    });
    EXPECT_NE(sQueryError.find("database is locked"), std::string::npos) << sQueryError;
    // A prepared statement must not take the lock for the end of its rows either.
    const std::string sSthError = ErrorOf([&] {
        DBIpp::CSth* pSth = m_oDbh.Prepare("select count(*) from t");
        try {
            pSth->Fetch();
        } catch (...) {
            pSth->Release();
            throw;
        }
        pSth->Release();
    });
    EXPECT_NE(sSthError.find("database is locked"), std::string::npos) << sSthError;

    m_oOtherDbh.Do("COMMIT;");
    EXPECT_EQ(m_oDbh.Do("insert into t values(1);"), 1);
}

}  // namespace
