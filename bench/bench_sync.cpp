// The sync engine between two encrypted copies of a safe of 100,000 records.
//
//   BM_KeyQueries        the key query of vh_row run and read through on both copies
//   BM_SyncIdentical     a two-way vh_row table sync of the two identical copies
//   BM_SyncChanged/N     the same after N records changed on each side (N per side)
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSafe.h"
#include "dbipp/Dbh.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"
#include "sync/vhSyncCopy.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncRows.h"
#include "sync/vhSyncSql.h"

namespace {
constexpr int kRecords = 100000;

// The open safe of 100,000 records and a copy of its file on a connection of its own.
struct SCopies : CBenchSafe {
    SCopies() : CBenchSafe("vh-bench-sync-XXXXXX")
    {
        {
            CvhTransaction oTx;
            Strata::CTcpDataTreeItem rec;
            for (int i = 0; i < kRecords; ++i) {
                vhbench::MakeContact(rec, i);
                // One time for all: a sync compares times, and equal ones leave rows alone.
                rec.FindChild("Row")->SetChildText("last_update", "2020-01-01 00:00:00");
                StoreRecord(rec, false);
            }
            oTx.Commit();
        }
        g_f_CloseSafe();
        const std::filesystem::path other = m_dir / "other.base";
        std::filesystem::copy_file(m_dir / "base" / (m_sDbguid + ".base"), other);
        Open();
        m_pCopy = std::make_unique<CvhSafeCopy>(
            other.string(), g_f_Sync_CopyKeyText(*m_oSafes.GetFirstChild(), "bench-password"));
    }
    ~SCopies() { m_pCopy.reset(); }
    std::unique_ptr<CvhSafeCopy> m_pCopy;
};

SCopies& Copies()
{
    static wxInitializer s_wx;
    static SCopies s_copies;
    return s_copies;
}

size_t ReadKeys(DBIpp::CDbh& oDbh)
{
    size_t n = 0;
    DBIpp::CResult* p = oDbh.Query(g_f_Sync_SqlSelectKeys("vh_row"));
    while (DBIpp::CRow* pRow = p->Fetch())
        for (const auto& e : *pRow)
            n += static_cast<size_t>(e.second.m_nLength);
    p->Release();
    return n;
}

void BM_KeyQueries(benchmark::State& state)
{
    SCopies& c = Copies();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadKeys(g_oDbh) + ReadKeys(c.m_pCopy->Dbh()));
}
BENCHMARK(BM_KeyQueries)->Unit(benchmark::kMillisecond);

void BM_SyncIdentical(benchmark::State& state)
{
    SCopies& c = Copies();
    for (auto _ : state) {
        g_oSyncCounters.Reset();
        g_f_Sync_Table(c.m_pCopy->Dbh(), "vh_row");
        if (g_oSyncCounters.Total() != 0)
            state.SkipWithError("the copies differ");
    }
}
BENCHMARK(BM_SyncIdentical)->Unit(benchmark::kMillisecond);

// N records changed on each side (the local side's first N, the other's next N), each
// newer than the other side's copy; the sync brings both together again.
void BM_SyncChanged(benchmark::State& state)
{
    SCopies& c = Copies();
    const int n = static_cast<int>(state.range(0));
    static int s_nRound = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char szTime[32];
        ++s_nRound;
        std::snprintf(szTime, sizeof szTime, "2030-01-01 %02d:%02d:%02d", s_nRound / 3600 % 24,
                      s_nRound / 60 % 60, s_nRound % 60);
        const std::string sSet = "update vh_row set sha1=hex(randomblob(20)), last_update='" +
                                 std::string(szTime) + "' ";
        g_oDbh.Do(sSet + "where id between 1 and " + std::to_string(n) + ";");
        c.m_pCopy->Dbh().Do(sSet + "where id between " + std::to_string(n + 1) + " and " +
                            std::to_string(2 * n) + ";");
        g_oSyncCounters.Reset();
        state.ResumeTiming();
        g_f_Sync_Table(c.m_pCopy->Dbh(), "vh_row");
        if (g_oSyncCounters.m_oRows.m_nSentUpdated != n ||
            g_oSyncCounters.m_oRows.m_nReceivedUpdated != n)
            state.SkipWithError("not every change travelled");
    }
}
BENCHMARK(BM_SyncChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
