// The safe store: storing records with their search rows, and opening a safe.
//
//   BM_StoreRecords     10,000 records stored with StoreRecord in one transaction
//   BM_OpenSafe         OpenSafe (and close) of a safe of 10,000 records
//   BM_SqlcipherShell   the sqlcipher shell opening the same file with the same key and
//                       reading one row (a process start included), for comparison
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "bench/BenchSafe.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowStore.h"
#include "store/vhSafeInfo.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

namespace {
constexpr int kRecords = 10000;

// The safe stays closed between the benchmarks.
struct SProgram : CBenchSafe {
    SProgram() : CBenchSafe("vh-bench-XXXXXX") { g_f_CloseSafe(); }
};

SProgram& Program()
{
    static wxInitializer s_wx;
    static SProgram s_program;
    return s_program;
}

void BM_StoreRecords(benchmark::State& state)
{
    SProgram& p = Program();
    if (!p.Open())
        state.SkipWithError("cannot open the safe");
    Strata::CTcpDataTreeItem rec;
    for (auto _ : state) {
        {
            CvhTransaction oTx;
            for (int i = 0; i < kRecords; ++i) {
                vhbench::MakeContact(rec, i);
                if (!StoreRecord(rec, false))
                    state.SkipWithError("StoreRecord failed");
            }
            oTx.Commit();
        }
        state.PauseTiming();
        g_oDbh.Do("delete from vh_row; delete from vh_row_keys;");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    g_f_CloseSafe();
}
BENCHMARK(BM_StoreRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The safe of the next two benchmarks holds 10,000 records.
void FillOnce(SProgram& p)
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    p.Open();
    Strata::CTcpDataTreeItem rec;
    {
        CvhTransaction oTx;
        for (int i = 0; i < kRecords; ++i) {
            vhbench::MakeContact(rec, i);
            StoreRecord(rec, false);
        }
        oTx.Commit();
    }
    g_f_CloseSafe();
}

void BM_OpenSafe(benchmark::State& state)
{
    SProgram& p = Program();
    FillOnce(p);
    for (auto _ : state) {
        if (!p.Open())
            state.SkipWithError("OpenSafe failed");
        g_f_CloseSafe();
    }
}
BENCHMARK(BM_OpenSafe)->Unit(benchmark::kMillisecond);

void BM_SqlcipherShell(benchmark::State& state)
{
    SProgram& p = Program();
    FillOnce(p);
    int n = 0;
    g_f_LoadSafeList(&p.m_oSafes, p.m_sDbguid, &n);
    const std::string sKey = "bench-password" + p.m_oSafes.GetFirstChild()->GetChildText("k");
    const std::string sCmd = "sqlcipher '" + (p.m_dir / "base" / (p.m_sDbguid + ".base")).string() +
                             "' \"PRAGMA key='" + sKey +
                             "'; select guid from vh_row limit 1;\" > /dev/null";
    if (std::system("command -v sqlcipher > /dev/null") != 0) {
        state.SkipWithError("no sqlcipher shell");
        return;
    }
    for (auto _ : state) {
        if (std::system(sCmd.c_str()) != 0)
            state.SkipWithError("sqlcipher failed");
    }
}
BENCHMARK(BM_SqlcipherShell)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
