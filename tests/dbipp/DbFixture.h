#pragma once
// An encrypted database in a fresh temporary folder per test, reached through the
// same handle and driver classes the program uses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"

namespace dbtest {

inline std::filesystem::path MakeTempDir(const std::string& sPrefix) {
    std::random_device oRandom;
    const auto nNow = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int nTry = 0;; ++nTry) {
        const auto p = std::filesystem::temp_directory_path() /
                       (sPrefix + std::to_string(oRandom()) + "-" + std::to_string(nNow + nTry));
        if (std::filesystem::create_directory(p))
            return p;
    }
}

// Connects the handle to the file and gives the key, as opening a safe does.
inline void OpenKeyed(DBIpp::CDbh& oDbh, DBIpp::CDBDpp_sqlite3& oDriver, const std::filesystem::path& p,
                      const std::string& sKey = "correct horse") {
    oDbh.Connect(&oDriver, "localhost", p.string(), "", "", 0);
    oDbh.Do("PRAGMA key = '" + sKey + "';");
}

// Every row of the query, each row's values in column-name order (a row is a map).
inline std::vector<std::vector<std::string>> Rows(DBIpp::CDbh& oDbh, const std::string& sSql) {
    std::unique_ptr<DBIpp::CResult> pResult(oDbh.Query(sSql));
    std::vector<std::vector<std::string>> aRows;
    while (const DBIpp::CRow* pRow = pResult->Fetch()) {
        aRows.emplace_back();
        for (const auto& oEntry : *pRow)
            aRows.back().push_back(std::string(oEntry.second.m_pData, static_cast<size_t>(oEntry.second.m_nLength)));
    }
    return aRows;
}

// The first value of the first row ("<none>" without rows).
inline std::string Scalar(DBIpp::CDbh& oDbh, const std::string& sSql) {
    const auto aRows = Rows(oDbh, sSql);
    return aRows.empty() || aRows[0].empty() ? "<none>" : aRows[0][0];
}

// The text of the CEx that fn raises, or "<no exception>".
template <class F>
std::string ErrorOf(F&& fn) {
    try {
        fn();
    } catch (const DBIpp::CEx& e) {
        return e.what();
    }
    return "<no exception>";
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pDir = MakeTempDir("vh-dbipp-");
        OpenKeyed(m_oDbh, m_oDriver, DbPath());
    }
    void TearDown() override {
        m_oDbh.Disconnect();
        std::error_code ec;
        std::filesystem::remove_all(m_pDir, ec);
    }
    std::filesystem::path DbPath() const { return m_pDir / "test.base"; }

    std::filesystem::path m_pDir;
    DBIpp::CDBDpp_sqlite3 m_oDriver;
    DBIpp::CDbh m_oDbh;
};

}  // namespace dbtest
