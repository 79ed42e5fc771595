// The record list's search on a safe of 100,000 records (synthetic contacts and notes with
// Latin and Cyrillic words), made once per run in a temporary folder.
//
//   BM_ListSearch/common|rare       MakeListSearch, then LoadListPage: the count statement
//                                   and the first page of 100 rows, as the list loads them
//   BM_BareStatements/common|rare   the same two statements run with the engine's own calls
//                                   on the same connection (prepare, bind, step, read)
//   BM_FtsCount/common|rare         the bare full-text count of the same term alone
//
// "common" is the prefix "mar" (Maria, Mark, Martinez, market, Марина ...), "rare" a word
// in about one record of a thousand.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <wx/init.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSafe.h"
#include "dbipp/DBDpp_sqlite3.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhRowStore.h"
#include "store/vhSearch.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

namespace {
constexpr int kRecords = 100000;
constexpr int kPageSize = 100;

const char* const kTerms[] = {"mar", "zanzibar"};

const std::vector<std::string> kFirstLatin = {
    "John",   "Mary",  "Maria",   "Mark",    "Martin", "Anna",  "Alexander", "Peter",
    "Paul",   "Laura", "Linda",   "Michael", "David",  "Sarah", "Thomas",    "James",
    "Robert", "Elena", "Natalie", "Victor",  "George", "Helen", "Oliver",    "Emma"};
const std::vector<std::string> kLastLatin = {
    "Smith",  "Johnson",  "Miller",   "Martinez", "Brown", "Garcia", "Davis",  "Wilson",
    "Taylor", "Anderson", "Marshall", "Morgan",   "Baker", "Carter", "Turner", "Harris",
    "Clark",  "Lewis",    "Walker",   "Young",    "Hall",  "Allen",  "Wright", "Scott"};
const std::vector<std::string> kFirstCyr = {
    "Александр", "Мария",   "Иван",   "Ольга", "Сергей", "Наталья", "Дмитрий", "Елена",
    "Андрей",    "Татьяна", "Михаил", "Анна",  "Марина", "Павел",   "Юлия",    "Николай",
    "Светлана",  "Алексей", "Ирина",  "Борис", "Галина", "Виктор",  "Людмила", "Олег"};
const std::vector<std::string> kLastCyr = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",    "Васильев", "Петров",  "Соколов", "Михайлов",
    "Новиков", "Федоров", "Морозов",  "Волков",   "Алексеев", "Лебедев", "Семенов", "Егоров",
    "Павлов",  "Козлов",  "Степанов", "Николаев", "Орлов",    "Андреев", "Макаров", "Захаров"};
const std::vector<std::string> kCities = {
    "London", "Paris",  "Berlin", "Madrid",      "Boston", "Chicago", "Toronto", "Dublin",
    "Москва", "Казань", "Самара", "Новосибирск", "Тверь",  "Омск",    "Пермь",   "Сочи"};
const std::vector<std::string> kWordsLatin = {
    "meeting", "call",    "project",  "budget",   "market", "report", "delivery", "invoice",
    "order",   "payment", "contract", "review",   "plan",   "office", "travel",   "ticket",
    "hotel",   "flight",  "dinner",   "birthday", "gift",   "doctor", "school",   "garden",
    "recipe",  "chicken", "potato",   "lemon",    "sugar",  "butter", "password", "account",
    "server",  "backup",  "update",   "release",  "monday", "friday", "morning",  "evening"};
const std::vector<std::string> kWordsCyr = {
    "встреча",    "звонок",      "проект",  "бюджет",  "рынок", "отчет",  "доставка", "счет",
    "заказ",      "оплата",      "договор", "обзор",   "план",  "офис",   "поездка",  "билет",
    "гостиница",  "рейс",        "ужин",    "подарок", "врач",  "школа",  "сад",      "рецепт",
    "курица",     "картошка",    "лимон",   "сахар",   "масло", "пароль", "сервер",   "копия",
    "обновление", "понедельник", "пятница", "утро",    "вечер", "марка",  "мастер",   "март"};
const std::vector<std::string> kCategories = {
    "Contacts-work", "Contacts-home", "Contacts-friend", "Notes-memo", "Notes-recept",
    "Notes-over",    "Calls-need",    "Todo-1",          "Todo-2",     "Banks-address"};

struct SProgram : CBenchSafe {
    SProgram() : CBenchSafe("vh-bench-search-XXXXXX")
    {
        g_f_CloseSafe();
        if (!Open())
            std::abort();
        Fill();
    }

    void Fill()
    {
        std::mt19937 rng(20240610);
        auto pick = [&rng](const std::vector<std::string>& v) -> const std::string& {
            return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
        };
        auto sentence = [&](const std::vector<std::string>& words, int n) {
            std::string s;
            for (int i = 0; i < n; ++i)
                s += (i ? " " : "") + pick(words);
            return s;
        };
        Strata::CTcpDataTreeItem rec;
        {
            CvhTransaction oTx;
            for (int i = 0; i < kRecords; ++i) {
                const bool bCyr = i % 2 == 1;
                const bool bContact = i % 5 < 3;
                const auto& words = bCyr ? kWordsCyr : kWordsLatin;
                rec.Clear();
                rec.SetName("Record");
                Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
                pRow->SetChildText(
                    "guid", "1700000000." + std::to_string(i / 1000) + "." + std::to_string(i));
                Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
                std::string sHeader;
                if (bContact) {
                    const std::string sFirst = pick(bCyr ? kFirstCyr : kFirstLatin);
                    const std::string sLast = pick(bCyr ? kLastCyr : kLastLatin);
                    sHeader = sFirst + "  " + sLast;
                    pRow->SetChildText("row_type_name", "Contact");
                    pTree->SetChildText("FirstName", sFirst);
                    pTree->SetChildText("MiddleName", "");
                    pTree->SetChildText("LastName", sLast);
                    pTree->SetChildText("PhoneMobil", "+7 (9" + std::to_string(10 + i % 90) + ") " +
                                                          std::to_string(100 + i % 900) + "-" +
                                                          std::to_string(10 + i % 89) + "-" +
                                                          std::to_string(10 + i % 83));
                    pTree->SetChildText("Email", "person" + std::to_string(i) + "@example.com");
                    pTree->SetChildText("AddressCityHome", pick(kCities));
                    pTree->SetChildText("CompanyName", sentence(words, 2));
                    pTree->SetChildText("birthday", "19" + std::to_string(50 + i % 50) + "-0" +
                                                        std::to_string(1 + i % 9) + "-1" +
                                                        std::to_string(i % 10));
                } else {
                    sHeader = sentence(words, 3);
                    pRow->SetChildText("row_type_name", "Note");
                }
                std::string sNote = sentence(words, 12 + i % 20);
                if (i % 1000 == 7)
                    sNote += " Zanzibar";
                pTree->SetChildText("note", sNote);
                pRow->SetChildText("row_header", sHeader);
                pTree->SetChildText("row_header", sHeader);
                Strata::CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
                pCats->AddChild(kCategories[i % kCategories.size()]);
                if (!StoreRecord(rec, false))
                    std::abort();
            }
            oTx.Commit();
        }
    }
};

SProgram& Program()
{
    static wxInitializer s_wx;
    static SProgram s_program;
    return s_program;
}

SvhListSearch SearchFor(const char* szTerm)
{
    SvhListSearchInput in;
    in.sText = szTerm;
    in.sSelectedKey = "0";
    return MakeListSearch(in);
}

sqlite3* Engine()
{
    return static_cast<DBIpp::CDBDpp_sqlite3*>(g_oDbh.Driver())->Handle();
}

// Prepares, binds the texts, steps through every row reading every column; the rows read.
int64_t RunBare(sqlite3* pDb, const std::string& sSql, const std::vector<std::string>& vParams)
{
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
        std::abort();
    for (size_t i = 0; i < vParams.size(); ++i)
        sqlite3_bind_text(pStmt, static_cast<int>(i + 1), vParams[i].data(),
                          static_cast<int>(vParams[i].size()), SQLITE_TRANSIENT);
    int64_t nRows = 0;
    while (sqlite3_step(pStmt) == SQLITE_ROW) {
        ++nRows;
        for (int c = 0; c < sqlite3_column_count(pStmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(pStmt, c));
    }
    sqlite3_finalize(pStmt);
    return nRows;
}

void BM_ListSearch(benchmark::State& state)
{
    Program();
    const char* szTerm = kTerms[state.range(0)];
    Strata::CTcpDataTreeItem page;
    int64_t nCount = 0;
    for (auto _ : state) {
        const SvhListSearch s = SearchFor(szTerm);
        if (!LoadListPage(s, 0, kPageSize, &page, &nCount))
            state.SkipWithError("LoadListPage failed");
    }
    state.counters["matches"] = static_cast<double>(nCount);
    state.SetLabel(szTerm);
}

void BM_BareStatements(benchmark::State& state)
{
    Program();
    const char* szTerm = kTerms[state.range(0)];
    const SvhListSearch s = SearchFor(szTerm);
    const std::string sPage = s.sSelectSql + " limit " + std::to_string(kPageSize) + " offset 0;";
    sqlite3* pDb = Engine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunBare(pDb, s.sCountSql, s.vParams));
        benchmark::DoNotOptimize(RunBare(pDb, sPage, s.vParams));
    }
    state.SetLabel(szTerm);
}

void BM_FtsCount(benchmark::State& state)
{
    Program();
    const char* szTerm = kTerms[state.range(0)];
    const std::vector<std::string> vParams{std::string(szTerm) + "*"};
    sqlite3* pDb = Engine();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RunBare(pDb, "select count(*) from vh_row_keys where search_keys MATCH ?;", vParams));
    state.SetLabel(szTerm);
}

// Side by side per term, so the ratios come from one run on one warm connection.
BENCHMARK(BM_ListSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStatements)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FtsCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
