// The record list and its search on safes of 10,000, 100,000 and 300,000 records
// (synthetic contacts and notes with Latin and Cyrillic words), each made once per run in
// a temporary folder, stored as import-json stores them (StoreRecord, 10,000 a transaction).
//
//   BM_ListFirst/N      a new search with nothing selected (newest first): count and the
//                       first page of 100 rows, as the list loads them
//   BM_ListLast/N       a new search, then the page holding the last row
//   BM_ListNext/N       the page after the one held (the list scrolled on), same pager
//   BM_Search/N/common|rare   a new search for the term: count and first page
//   BM_FtsCount/N/common|rare the bare full-text count of the same term
//   BM_OpenOldSafe/N    opening the safe after it was put back into the layout before
//                       search rows were numbered by their records (every docid off):
//                       the upgrade at opening included
//
// "common" is the prefix "mar" (Maria, Mark, Martinez, market, Марина ...), "rare" a word
// in about one record of a thousand.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSafe.h"
#include "dbipp/DBDpp_sqlite3.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhListPager.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "store/vhSearch.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

namespace {
// Rows per LoadPage, and also the step BM_ListNext moves by.
constexpr int kPageSize = 100;
// Records per transaction while filling, as the file's opening comment says import-json does.
constexpr int kBatch = 10000;

// Indexed by a benchmark's second argument: 0 is the common prefix, 1 the rare word.
const char* const kTerms[] = {"mar", "zanzibar"};

// Records alternate by parity: even ones take names and words from the Latin lists, odd ones from
// the Cyrillic lists.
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
// Assigned by i % 10 rather than at random, so every category gets one record in ten.
const std::vector<std::string> kCategories = {
    "Contacts-work", "Contacts-home", "Contacts-friend", "Notes-memo", "Notes-recept",
    "Notes-over",    "Calls-need",    "Todo-1",          "Todo-2",     "Banks-address"};

// Beyond CBenchSafe's setup, this closes the safe that was left open, reopens it through Open and
// fills it with m_nRecords records; it aborts if anything fails, since every benchmark here needs
// the filled safe.
struct SProgram : CBenchSafe {
    explicit SProgram(int nRecords) : CBenchSafe("vh-bench-search-XXXXXX"), m_nRecords(nRecords)
    {
        g_f_CloseSafe();
        if (!Open())
            std::abort();
        Fill();
    }

    void Fill()
    {
        // A fixed seed, so a given size gets the same records on every run; pick needs a non-empty
        // vector, because size() - 1 would wrap around.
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
        // Kept in a unique_ptr so each committed transaction can be swapped for a new one.
        std::unique_ptr<CvhTransaction> pTx = std::make_unique<CvhTransaction>();
        for (int i = 0; i < m_nRecords; ++i) {
            const bool bCyr = i % 2 == 1;
            // i % 5 < 3 makes 60% contacts: i = 0, 1, 2 are contacts and 3, 4 are notes.
            const bool bContact = i % 5 < 3;
            const auto& words = bCyr ? kWordsCyr : kWordsLatin;
            rec.Clear();
            rec.SetName("Record");
            Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
            // Deterministic instead of UniqueId: i = 12345 gives "1700000000.12.12345".
            pRow->SetChildText("guid",
                               "1700000000." + std::to_string(i / 1000) + "." + std::to_string(i));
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
                // i = 0 gives "+7 (910) 100-10-10".
                pTree->SetChildText("PhoneMobil", "+7 (9" + std::to_string(10 + i % 90) + ") " +
                                                      std::to_string(100 + i % 900) + "-" +
                                                      std::to_string(10 + i % 89) + "-" +
                                                      std::to_string(10 + i % 83));
                pTree->SetChildText("Email", "person" + std::to_string(i) + "@example.com");
                pTree->SetChildText("AddressCityHome", pick(kCities));
                pTree->SetChildText("CompanyName", sentence(words, 2));
                // i = 23 gives "1973-06-13": 50 + 23 = 73, 1 + 23 % 9 = 6, 23 % 10 = 3.
                pTree->SetChildText("birthday", "19" + std::to_string(50 + i % 50) + "-0" +
                                                    std::to_string(1 + i % 9) + "-1" +
                                                    std::to_string(i % 10));
            } else {
                sHeader = sentence(words, 3);
                pRow->SetChildText("row_type_name", "Note");
            }
            std::string sNote = sentence(words, 12 + i % 20);
            // One record in each thousand (i = 7, 1007, ...) gets the rare word: 10 of them in
            // 10,000, and 300 in 300,000.
            if (i % 1000 == 7)
                sNote += " Zanzibar";
            pTree->SetChildText("note", sNote);
            pRow->SetChildText("row_header", sHeader);
            pTree->SetChildText("row_header", sHeader);
            Strata::CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
            pCats->AddChild(kCategories[i % kCategories.size()]);
            // An import stamps many records within one second: ties in the list's order.
            if (!StoreRecord(rec, false))
                std::abort();
            // Commits after every kBatch-th record and starts a new transaction; for example,
            // records 0 to 9999 go in the first one.
            if ((i + 1) % kBatch == 0) {
                pTx->Commit();
                pTx = std::make_unique<CvhTransaction>();
            }
        }
        // Commits the records left over after the last full batch; when the size is a multiple of
        // kBatch, this transaction holds none.
        pTx->Commit();
    }

    // Compared by Program to decide whether the current safe can be reused.
    int m_nRecords;
};

// One safe at a time: the benchmarks of one size run together.
SProgram& Program(int nRecords)
{
    // Made before any SProgram, so wx is still initialized when the static program is torn down.
    static wxInitializer s_wx;
    static std::unique_ptr<SProgram> s_pProgram;
    if (!s_pProgram || s_pProgram->m_nRecords != nRecords) {
        // The old safe is destroyed before the new one is built: its destructor frees the globals,
        // and doing that after the new constructor ran would free the globals the new safe has
        // just set up.
        s_pProgram.reset();
        s_pProgram = std::make_unique<SProgram>(nRecords);
        // Closed at exit before the store's own statics (made while it opened) are gone:
        // handlers registered later run earlier.
        static const bool s_bAtExit = std::atexit([] { s_pProgram.reset(); }) == 0;
        (void)s_bAtExit;
    }
    return *s_pProgram;
}

SvhListSearch SearchFor(const std::string& sTerm)
{
    SvhListSearchInput in;
    in.sText = sTerm;
    // "0" selects nothing, so the list starts with the newest record; an empty term lists every
    // record.
    in.sSelectedKey = "0";
    return MakeListSearch(in);
}

sqlite3* Engine()
{
    // Assumes the connection's driver is the sqlite3 one, as the connection CBenchSafe sets up
    // uses.
    return static_cast<DBIpp::CDBDpp_sqlite3*>(g_oDbh.Driver())->Handle();
}

int64_t BareCount(sqlite3* pDb, const std::string& sMatch)
{
    sqlite3_stmt* pStmt = nullptr;
    // Prepared on every call, so statement preparation is part of the measured count; the program
    // aborts if the table or query is rejected.
    if (sqlite3_prepare_v2(pDb, "select count(*) from vh_row_keys where search_keys MATCH ?;", -1,
                           &pStmt, nullptr) != SQLITE_OK)
        std::abort();
    // SQLITE_TRANSIENT makes SQLite copy the term; a step that returns no row leaves the result at
    // 0.
    sqlite3_bind_text(pStmt, 1, sMatch.data(), static_cast<int>(sMatch.size()), SQLITE_TRANSIENT);
    int64_t n = 0;
    if (sqlite3_step(pStmt) == SQLITE_ROW)
        n = sqlite3_column_int64(pStmt, 0);
    sqlite3_finalize(pStmt);
    return n;
}

void Load(benchmark::State& state, CvhListPager& pager, int64_t nStart,
          Strata::CTcpDataTreeItem& page, int64_t* pnCount)
{
    // The iteration is marked as failed if the load fails or the page comes back empty.
    if (!pager.LoadPage(nStart, kPageSize, &page, pnCount) || !page.GetFirstChild())
        state.SkipWithError("no page");
}

void BM_ListFirst(benchmark::State& state)
{
    // Builds or reuses the safe before the loop, so the fill is never timed.
    Program(static_cast<int>(state.range(0)));
    Strata::CTcpDataTreeItem page;
    int64_t nCount = 0;
    for (auto _ : state) {
        // A new pager on every iteration, so the count and first page are worked out afresh each
        // time.
        CvhListPager pager(SearchFor(""));
        Load(state, pager, 0, page, &nCount);
    }
    state.counters["rows"] = static_cast<double>(nCount);
}

void BM_ListLast(benchmark::State& state)
{
    Program(static_cast<int>(state.range(0)));
    Strata::CTcpDataTreeItem page;
    int64_t nCount = 0;
    {
        // An untimed load, only to learn the row count.
        CvhListPager pager(SearchFor(""));
        Load(state, pager, 0, page, &nCount);
    }
    for (auto _ : state) {
        CvhListPager pager(SearchFor(""));
        // Starting at nCount - 1 asks for the page that contains the last row.
        Load(state, pager, nCount - 1, page, &nCount);
    }
}

void BM_ListNext(benchmark::State& state)
{
    Program(static_cast<int>(state.range(0)));
    Strata::CTcpDataTreeItem page;
    int64_t nCount = 0;
    // One pager is kept across iterations, so each load continues from the state the previous one
    // left.
    CvhListPager pager(SearchFor(""));
    int64_t nStart = 0;
    Load(state, pager, nStart, page, &nCount);
    for (auto _ : state) {
        // Moves on one page while a full page still follows, otherwise wraps to 0: with 10,000
        // rows, 9700 moves to 9800 and 9800 wraps to 0.
        nStart = nStart + 2 * kPageSize < nCount ? nStart + kPageSize : 0;
        Load(state, pager, nStart, page, &nCount);
    }
}

void BM_Search(benchmark::State& state)
{
    Program(static_cast<int>(state.range(0)));
    const char* szTerm = kTerms[state.range(1)];
    Strata::CTcpDataTreeItem page;
    int64_t nCount = 0;
    for (auto _ : state) {
        CvhListPager pager(SearchFor(szTerm));
        Load(state, pager, 0, page, &nCount);
    }
    state.counters["matches"] = static_cast<double>(nCount);
    state.SetLabel(szTerm);
}

void BM_FtsCount(benchmark::State& state)
{
    Program(static_cast<int>(state.range(0)));
    // The trailing "*" makes this a full-text prefix query, so "mar" also matches longer words
    // that begin with it.
    const std::string sMatch = std::string(kTerms[state.range(1)]) + "*";
    sqlite3* pDb = Engine();
    for (auto _ : state)
        benchmark::DoNotOptimize(BareCount(pDb, sMatch));
    state.SetLabel(kTerms[state.range(1)]);
}

void BM_OpenOldSafe(benchmark::State& state)
{
    SProgram& program = Program(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The downgrade and the close below run untimed; only the reopening and its upgrade are
        // measured.
        state.PauseTiming();
        // As an older version left it: none of the list's objects, and the search rows
        // numbered by the full-text table itself, apart from the records' ids.
        g_oDbh.Do(
            "DROP INDEX vh_row_list_update; DROP INDEX vh_row_list_header;"
            "DROP INDEX vh_row_list_type; DROP INDEX vh_row_list_created;"
            "DROP INDEX vh_row_list_guid_order; DROP INDEX vh_row_list_id;"
            "DROP TABLE vh_row_count; DROP TRIGGER vh_row_count_insert;"
            "DROP TRIGGER vh_row_count_update; DROP TRIGGER vh_row_count_delete;"
            "DROP TRIGGER vh_row_keys_gone;"
            "UPDATE vh_row_keys_content SET docid = docid + 1000000;"
            "INSERT INTO vh_row_keys (vh_row_keys) VALUES ('rebuild');"
            "PRAGMA user_version = 0;");
        // Closed so the timed Open starts from a closed safe, the same way BM_OpenSafe does.
        g_f_CloseSafe();
        state.ResumeTiming();
        if (!program.Open())
            state.SkipWithError("open failed");
    }
}

// The benchmarks of one size together, the sizes one after another: each safe is made once.
#define VH_SIZE(n)                                                                   \
    BENCHMARK(BM_ListFirst)->Arg(n)->Unit(benchmark::kMillisecond);                  \
    BENCHMARK(BM_ListLast)->Arg(n)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK(BM_ListNext)->Arg(n)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK(BM_Search)->Args({n, 0})->Args({n, 1})->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_FtsCount)->Args({n, 0})->Args({n, 1})->Unit(benchmark::kMillisecond)
VH_SIZE(10000);
VH_SIZE(100000);
// Registered after the 100,000 group, so it reuses that safe without a rebuild; since it alters
// that safe, the 300,000 safe is the one built next.
BENCHMARK(BM_OpenOldSafe)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
VH_SIZE(300000);
}  // namespace

BENCHMARK_MAIN();
