// The record list's paged model on a safe of 100,000 records, without a window: a page
// load through the model against the same page read by the store alone on the
// same open connection.
//
//   BM_ModelFirstPage   CzelDataModel::LoadDataFromDb from row 0 (the list as it opens)
//   BM_BareFirstPage    the same page read by a new CvhListPager, no model around it
//   BM_ModelLastPage    the model asked for the last row: the page that starts there
//   BM_BareLastPage     the same from the last row
//   BM_ModelSearch      the same with a search text (a prefix that matches one record in 10)
//   BM_BareSearch
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSafe.h"
#include "dbipp/Dbh.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhListPager.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhSearch.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhListPageSource.h"
#include "zel-lib/src/zelDataModel.h"

namespace {
constexpr int kRecords = 100000;

struct SProgram : CBenchSafe {
    SProgram() : CBenchSafe("vh-bench-XXXXXX")
    {
        // Notes with a few words each; every tenth carries the word the search looks for.
        Strata::CTcpDataTreeItem rec;
        {
            CvhTransaction oTx;
            for (int i = 0; i < kRecords; ++i) {
                MakeNewRecord(rec, "Note", "");
                const std::string sHeader =
                    (i % 10 == 0 ? "Meeting " : "Note ") + std::to_string(i);
                SetRowHeader(rec, sHeader);
                Strata::CTcpDataTreeItem* pRow = rec.FindChild("Row");
                pRow->FindChild("row_data_tree")
                    ->SetChildText("note", "Some words of note number " + std::to_string(i));
                char szTime[32];
                std::snprintf(szTime, sizeof szTime, "2024-%02d-%02d %02d:%02d:%02d", 1 + i / 10000,
                              1 + (i / 400) % 25, (i / 60) % 24, i % 60, i % 59);
                pRow->SetChildText("last_update", szTime);
                if (!StoreRecord(rec, false))
                    std::abort();
            }
            oTx.Commit();
        }
        g_f_CloseSafe();
        if (!Open())
            std::abort();
    }
};

SProgram& Program()
{
    static wxInitializer s_wx;
    static SProgram s_program;
    return s_program;
}

struct SthReleaser {
    void operator()(DBIpp::CSth* p) const { p->Release(); }
};

SvhListSearch ListSearch(const std::string& sText)
{
    SvhListSearchInput oInput;
    oInput.sText = sText;
    return MakeListSearch(oInput);
}

// The page as the store reads it, with no model around it: a new pager (as a new search
// makes one), count and page.
size_t RunBare(const SvhListSearch& s, int nStart)
{
    CvhListPager oPager(s);
    Strata::CTcpDataTreeItem oPage;
    int64_t nCount = 0;
    if (!oPager.LoadPage(nStart, 100, &oPage, &nCount))
        std::abort();
    return static_cast<size_t>(nCount) + static_cast<size_t>(oPage.CountChilds("Row"));
}

void ModelLoad(benchmark::State& state, const std::string& sText, bool bLastRow)
{
    Program();
    wxObjectDataPtr<CzelDataModel> pModel(new CzelDataModel);
    const SvhListSearch s = ListSearch(sText);
    pModel->SetPageSource(std::make_unique<CvhListPageSource>(s));
    pModel->LoadDataFromDb();
    const unsigned nLast = pModel->GetCount() - 1;
    for (auto _ : state) {
        pModel->SetPageSource(std::make_unique<CvhListPageSource>(s));
        if (bLastRow)
            benchmark::DoNotOptimize(pModel->LoadRow(nLast));
        else
            pModel->LoadDataFromDb();
    }
    if (pModel->GetPage().GetFirstChild() == nullptr)
        state.SkipWithError("empty page");
}

void BareLoad(benchmark::State& state, const std::string& sText, bool bLastRow)
{
    Program();
    const SvhListSearch s = ListSearch(sText);
    wxObjectDataPtr<CzelDataModel> pModel(new CzelDataModel);
    pModel->SetPageSource(std::make_unique<CvhListPageSource>(s));
    pModel->LoadDataFromDb();
    const int nStart = bLastRow ? static_cast<int>(pModel->GetCount()) - 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunBare(s, nStart));
}

void BM_ModelFirstPage(benchmark::State& state)
{
    ModelLoad(state, "", false);
}
void BM_BareFirstPage(benchmark::State& state)
{
    BareLoad(state, "", false);
}
void BM_ModelLastPage(benchmark::State& state)
{
    ModelLoad(state, "", true);
}
void BM_BareLastPage(benchmark::State& state)
{
    BareLoad(state, "", true);
}
void BM_ModelSearch(benchmark::State& state)
{
    ModelLoad(state, "meet", false);
}
void BM_BareSearch(benchmark::State& state)
{
    BareLoad(state, "meet", false);
}

BENCHMARK(BM_ModelFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSearch)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
