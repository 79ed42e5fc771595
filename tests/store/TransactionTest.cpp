// The scoped transaction: nesting, rollback by destructor, and waiting for another writer
// instead of failing at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhTransaction.h"

namespace {

// Tests the scoped transaction against a real SQLite file. Each test gets its own folder holding
// t.base with an empty one-column table t. The tests then check three things: the nesting depth,
// rollback by a destructor that runs without Commit, and that a second connection's transaction
// blocks until the first commits. SetUp connects and creates the table, and TearDown disconnects
// before removing the folder.
class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the random seed and the test name, so two tests never share a
        // database file.
        m_oDir = std::filesystem::temp_directory_path() /
                 ("vh-tx-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears a database left by an earlier run that stopped before TearDown.
        std::filesystem::remove_all(m_oDir);
        std::filesystem::create_directories(m_oDir);
        Connect(m_oDbh, m_oDriver);
        m_oDbh.Do("create table t(n INTEGER);");
    }
    void TearDown() override
    {
        m_oDbh.Disconnect();
        std::filesystem::remove_all(m_oDir);
    }
    // Both connections in the second test open the same t.base, which is what makes them compete
    // for the write lock.
    void Connect(DBIpp::CDbh& oDbh, DBIpp::CDBDpp_sqlite3& oDriver)
    {
        oDbh.Connect(&oDriver, "localhost", (m_oDir / "t.base").string(), "", "", 0);
    }
    static std::string Count(DBIpp::CDbh& oDbh)
    {
        std::unique_ptr<DBIpp::CResult> p(oDbh.Query("select count(*) as c from t;"));
        const DBIpp::CRow* pRow = p->Fetch();
        return pRow ? pRow->Find("c")->ToString() : "<none>";
    }

    std::filesystem::path m_oDir;
    DBIpp::CDBDpp_sqlite3 m_oDriver;
    DBIpp::CDbh m_oDbh;
};

TEST_F(TransactionTest, CommitsRollsBackAndNests)
{
    {
        CvhTransaction oTx(&m_oDbh);
        EXPECT_TRUE(oTx.IsOutermost());
        m_oDbh.Do("insert into t values(1);");
        {
            // An inner part that fails takes back only its own rows.
            CvhTransaction oInner(&m_oDbh);
            EXPECT_FALSE(oInner.IsOutermost());
            // Depth counts the open transactions on this connection: here the outer and the inner
            // one.
            EXPECT_EQ(CvhTransaction::Depth(&m_oDbh), 2);
            // oInner leaves scope without Commit, so its destructor takes back only row 2. Rows 1
            // and 3 remain, which gives the count of 2 checked below.
            m_oDbh.Do("insert into t values(2);");
        }
        {
            CvhTransaction oInner(&m_oDbh);
            m_oDbh.Do("insert into t values(3);");
            oInner.Commit();
        }
        oTx.Commit();
    }
    EXPECT_EQ(CvhTransaction::Depth(&m_oDbh), 0);
    EXPECT_EQ(Count(m_oDbh), "2");

    // An exception unwinds everything, inner commits included.
    try {
        CvhTransaction oTx(&m_oDbh);
        m_oDbh.Do("insert into t values(4);");
        CvhTransaction oInner(&m_oDbh);
        m_oDbh.Do("insert into t values(5);");
        oInner.Commit();
        // The throw destroys oInner and then oTx. oTx never committed, so rows 4 and 5 are both
        // gone even though oInner committed, and the count stays 2.
        throw std::runtime_error("user cancelled");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Count(m_oDbh), "2");
    EXPECT_EQ(CvhTransaction::Depth(&m_oDbh), 0);

    CvhTransaction oTx(&m_oDbh);
    oTx.Commit();
    // Committing the same transaction a second time must throw.
    EXPECT_THROW(oTx.Commit(), std::exception);
}

// A second writer waits for the first to commit instead of failing at once, and its
// read-modify-write sees the first one's result: no update is lost.
TEST_F(TransactionTest, ASecondWriterWaitsAndSeesTheFirstWrite)
{
    m_oDbh.Do("insert into t values(0);");
    DBIpp::CDBDpp_sqlite3 oOtherDriver;
    DBIpp::CDbh oOther;
    Connect(oOther, oOtherDriver);

    // pFirst holds the write lock after its update, and the helper thread commits it after 300 ms.
    auto pFirst = std::make_unique<CvhTransaction>(&m_oDbh);
    m_oDbh.Do("update t set n=n+1;");
    std::thread oRelease([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pFirst->Commit();
    });
    const auto t0 = std::chrono::steady_clock::now();
    {
        CvhTransaction oSecond(&oOther);  // waits here for the write lock
        std::unique_ptr<DBIpp::CResult> p(oOther.Query("select n from t;"));
        // The read happens only after the first commit, so sSeen is "1" and the update writes 2. A
        // read taken before that commit would write 1 and lose one update.
        const std::string sSeen = p->Fetch()->Find("n")->ToString();
        p.reset();
        oOther.Do("update t set n=" + std::to_string(std::stoi(sSeen) + 1) + ";");
        oSecond.Commit();
    }
    const auto nWaited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    oRelease.join();
    // pFirst is reset only after the join, because the helper thread still uses it until then.
    pFirst.reset();
    // A wait of at least 200 ms against the 300 ms delay shows that the second transaction blocked
    // rather than failing at once.
    EXPECT_GE(nWaited, 200);
    std::unique_ptr<DBIpp::CResult> p(m_oDbh.Query("select n from t;"));
    EXPECT_EQ(p->Fetch()->Find("n")->ToString(), "2");
    p.reset();
    oOther.Disconnect();
}

}  // namespace
