// The safe store: storing records with their search rows, and opening a safe.
//
//   BM_StoreRecords     10,000 records stored with StoreRecord in one transaction
//   BM_OpenSafe         OpenSafe (and close) of a safe of 10,000 records
//   BM_SqlcipherShell   the sqlcipher shell opening the same file with the same key and
//                       reading one row (a process start included), for comparison
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "store/vhTemplate.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

namespace fs = std::filesystem;

namespace {
constexpr int kRecords = 10000;

struct SProgram {
    fs::path dir;
    std::string sDbguid;
    Strata::CTcpDataTreeItem oSafes;

    SProgram()
    {
        std::string templ = (fs::temp_directory_path() / "vh-bench-XXXXXX").string();
        if (!mkdtemp(&templ[0]))
            std::abort();
        dir = templ;
        const fs::path schema =
            fs::path(__FILE__).parent_path().parent_path() / "schema" / "safe.sql";
        std::ifstream in(schema, std::ios::binary);
        const std::string sql((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        fs::create_directories(dir / "base");
        g_f_MakeTemplateSafe(sql, (dir / "base" / "empty1.base").string(), g_szDefaultTemplateKey);
        g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(dir.string()));
        sDbguid = CreateSafe("Bench", "Owner", "owner@example.com", "", "bench-password", "hint");
        g_f_CloseSafe();
        oSafes.SetName("Safes");
    }
    ~SProgram()
    {
        g_f_CloseSafe();
        g_f_FreeGlobals();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    bool Open()
    {
        int n = 0;
        g_f_LoadSafeList(&oSafes, sDbguid, &n);
        Strata::CTcpDataTreeItem* p = oSafes.GetFirstChild();
        return OpenSafe(p, sDbguid + ".base", "bench-password", p->GetChildText("k"), p->GetName(),
                        "Bench [Owner]");
    }
};

// A contact-sized record: a dozen fields, two categories.
void MakeRecord(Strata::CTcpDataTreeItem& rec, int i)
{
    rec.Clear();
    rec.SetName("Record");
    Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
    pRow->SetChildText("guid", Strata::UniqueId());
    pRow->SetChildText("row_type_name", "Contact");
    const std::string sHeader =
        "First" + std::to_string(i) + " Middle Last" + std::to_string(i * 7);
    pRow->SetChildText("row_header", sHeader);
    Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
    pTree->SetChildText("row_header", sHeader);
    pTree->SetChildText("FirstName", "First" + std::to_string(i));
    pTree->SetChildText("LastName", "Last" + std::to_string(i * 7));
    pTree->SetChildText("PhoneMobil", "+1 555 010 " + std::to_string(1000 + i % 9000));
    pTree->SetChildText("Email", "person" + std::to_string(i) + "@example.com");
    pTree->SetChildText("CompanyName", "Company " + std::to_string(i % 97));
    pTree->SetChildText("AddressStreetHome", std::to_string(i % 300) + " Long Street Name");
    pTree->SetChildText("AddressCityHome", "Springfield");
    pTree->SetChildText("birthday", "1970-05-17");
    pTree->SetChildText("note",
                        "A note of a few words about this person, number " + std::to_string(i));
    Strata::CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
    pCats->AddChild("Contacts");
    pCats->AddChild("Contacts-work");
}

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
        g_oDbh.Do("BEGIN;\n");
        for (int i = 0; i < kRecords; ++i) {
            MakeRecord(rec, i);
            if (!StoreRecord(rec, false))
                state.SkipWithError("StoreRecord failed");
        }
        g_oDbh.Do("COMMIT;\n");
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
    g_oDbh.Do("BEGIN;\n");
    for (int i = 0; i < kRecords; ++i) {
        MakeRecord(rec, i);
        StoreRecord(rec, false);
    }
    g_oDbh.Do("COMMIT;\n");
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
    g_f_LoadSafeList(&p.oSafes, p.sDbguid, &n);
    const std::string sKey = "bench-password" + p.oSafes.GetFirstChild()->GetChildText("k");
    const std::string sCmd = "sqlcipher '" + (p.dir / "base" / (p.sDbguid + ".base")).string() +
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
