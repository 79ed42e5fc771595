// SaveRecord against the same inserts through one hand-written prepared statement:
// 10,000 record rows in one transaction, on an encrypted database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Row.h"

namespace {

// Rows per transaction; also the item count each iteration reports.
constexpr int kRows = 10000;

// LASTUPDATE contains none of SQLite's affinity keywords (INT, CHAR, TEXT, BLOB, REAL...), so
// last_update gets NUMERIC affinity.
const char kSchema[] =
    "create table vh_row(id INTEGER PRIMARY KEY, guid TEXT, row_type_name TEXT, row_header TEXT, row_data BLOB, "
    "row_created TEXT, last_update LASTUPDATE, sha1 TEXT, is_deleted INTEGER);";

struct CRecord {
    std::string sGuid, sType, sHeader, sData, sCreated, sUpdated, sSha1, sDeleted;
};

// Records shaped like the program's: a guid, a title, a packed field tree of a
// few hundred bytes, two time stamps and a digest.
const std::vector<CRecord>& Records() {
    // Built once on first use and shared by both benchmarks, and the fixed seed makes every run
    // see the same data, so the two insert paths write identical input.
    static const std::vector<CRecord> s_aRecords = [] {
        std::mt19937 oRandom(42);
        std::vector<CRecord> a;
        a.reserve(kRows);
        const char* aTypes[] = {"Contact", "Ccard", "Note", "Url"};
        for (int i = 0; i < kRows; ++i) {
            CRecord r;
            // Example: i = 5 gives "1700000005.<0..999>.<a 32-bit random number>".
            r.sGuid = std::to_string(1700000000 + i) + "." + std::to_string(oRandom() % 1000) + "." +
                      std::to_string(oRandom());
            r.sType = aTypes[i % 4];
            r.sHeader = "Record header number " + std::to_string(i) + " Иванов";
            // 300 to 699 random bytes that may include zeros, so they are bound as a blob with an
            // explicit length rather than as text.
            r.sData.resize(300 + oRandom() % 400);
            for (char& c : r.sData)
                c = static_cast<char>(oRandom());
            r.sCreated = "2024-01-31 10:00:00";
            r.sUpdated = "2024-02-01 11:30:00";
            // 40 copies of one letter chosen by i % 6, from 'a' to 'f': i = 7 gives 40 'b's.
            r.sSha1 = std::string(40, 'a' + static_cast<char>(i % 6));
            r.sDeleted = "0";
            a.push_back(std::move(r));
        }
        return a;
    }();
    return s_aRecords;
}

class CBenchDb {
public:
    CBenchDb() {
        // The steady_clock tick count in the name keeps repeated runs from sharing a folder.
        m_pDir = std::filesystem::temp_directory_path() /
                 ("vh-bench-dbipp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_pDir);
        m_oDbh.Connect(&m_oDriver, "localhost", (m_pDir / "bench.base").string(), "", "", 0);
        // The key has to be set before the schema creates the first table, so that the file is
        // encrypted from its very first page.
        m_oDbh.Do("PRAGMA key = 'bench key';");
        m_oDbh.Do(kSchema);
    }
    ~CBenchDb() {
        // Disconnects before removing the folder, so the database file is closed when it is
        // deleted.
        m_oDbh.Disconnect();
        std::error_code ec;
        std::filesystem::remove_all(m_pDir, ec);
    }
    DBIpp::CDbh& Dbh() { return m_oDbh; }
    // The raw connection, for the hand-prepared path that bypasses CDbh.
    sqlite3* Handle() { return m_oDriver.Handle(); }

private:
    std::filesystem::path m_pDir;
    // Declared before m_oDbh so it is constructed before it and destroyed after it; Connect
    // receives its address.
    DBIpp::CDBDpp_sqlite3 m_oDriver;
    DBIpp::CDbh m_oDbh;
};

void BM_SaveRecord(benchmark::State& state) {
    CBenchDb oDb;
    const auto& aRecords = Records();
    // All rows are built before the timing loop, so only SaveRecord's own work is measured.
    std::vector<DBIpp::CRow> aRows(aRecords.size());
    for (size_t i = 0; i < aRecords.size(); ++i) {
        const CRecord& r = aRecords[i];
        DBIpp::CRow& oRow = aRows[i];
        oRow.SetText("guid", r.sGuid);
        oRow.SetText("row_type_name", r.sType);
        oRow.SetText("row_header", r.sHeader);
        oRow.SetCopy("row_data", r.sData.data(), static_cast<int32_t>(r.sData.size()), true);
        oRow.SetText("row_created", r.sCreated);
        oRow.SetText("last_update", r.sUpdated);
        oRow.SetText("sha1", r.sSha1);
        oRow.SetText("is_deleted", r.sDeleted);
    }
    for (auto _ : state) {
        // BEGIN and COMMIT wrap all kRows saves in one transaction, so there is a single commit
        // rather than one per row.
        oDb.Dbh().Do("BEGIN;\n");
        for (const DBIpp::CRow& oRow : aRows)
            oDb.Dbh().SaveRecord("vh_row", oRow);
        oDb.Dbh().Do("COMMIT;\n");
        // The delete runs untimed, so every iteration inserts into an empty table.
        state.PauseTiming();
        oDb.Dbh().Do("delete from vh_row;");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_HandPreparedInsert(benchmark::State& state) {
    CBenchDb oDb;
    const auto& aRecords = Records();
    // Prepared once, outside the loop; only binding, stepping and resetting are timed.
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(oDb.Handle(),
                       "insert into vh_row (guid, row_type_name, row_header, row_data, row_created, last_update, "
                       "sha1, is_deleted) values(?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &pStmt, nullptr);
    auto fnText = [&](int n, const std::string& s) {
        // SQLITE_STATIC works because the strings live in the static Records() vector, which
        // outlives every step.
        sqlite3_bind_text(pStmt, n, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    };
    for (auto _ : state) {
        oDb.Dbh().Do("BEGIN;\n");
        for (const CRecord& r : aRecords) {
            fnText(1, r.sGuid);
            fnText(2, r.sType);
            fnText(3, r.sHeader);
            sqlite3_bind_blob(pStmt, 4, r.sData.data(), static_cast<int>(r.sData.size()), SQLITE_STATIC);
            fnText(5, r.sCreated);
            fnText(6, r.sUpdated);
            fnText(7, r.sSha1);
            sqlite3_bind_int64(pStmt, 8, 0);
            if (sqlite3_step(pStmt) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(oDb.Handle()));
            // Reset makes the statement ready to run again; all eight parameters are rebound
            // before the next step.
            sqlite3_reset(pStmt);
        }
        oDb.Dbh().Do("COMMIT;\n");
        state.PauseTiming();
        oDb.Dbh().Do("delete from vh_row;");
        state.ResumeTiming();
    }
    // Finalized while oDb is still alive, so the connection has no open statements when it
    // disconnects.
    sqlite3_finalize(pStmt);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both run with identical data, rows per transaction and encryption, so the gap between them is
// the cost of SaveRecord.
BENCHMARK(BM_HandPreparedInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
