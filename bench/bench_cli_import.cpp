// varnholt-cli import-json of 100,000 records into a new safe, run as a user runs it: the
// process, opening the safe (the key derivation), the check of every line, then the stores
// in transactions of 10,000. The records are those of the search benchmark in kind: 60%
// contacts (Latin and Cyrillic names, telephone, e-mail, city, company, birthday, a note),
// 40% notes of 12 to 31 words, each filed under one of the safe's categories.
//
//   BM_ImportJson/N   wall time of the command on a file of N records (made once, outside
//                     the timing); each iteration imports into a safe of its own
//
// VH_BENCH_CLI and VH_BENCH_TEMPLATE, when set, name another build's program and template
// safe, to compare with.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

const std::vector<std::string> kFirst = {"John",  "Maria", "Mark",   "Anna", "Peter",
                                         "Laura", "Елена", "Марина", "Иван", "Ольга"};
const std::vector<std::string> kLast = {"Smith",  "Miller", "Martinez", "Baker",   "Clark",
                                        "Иванов", "Петров", "Соколов",  "Морозов", "Орлов"};
const std::vector<std::string> kCities = {"London", "Paris", "Boston", "Москва", "Казань"};
const std::vector<std::string> kWords = {
    "meeting", "call",    "project", "budget", "market",  "report",  "delivery", "invoice",
    "order",   "payment", "review",  "travel", "встреча", "звонок",  "проект",   "бюджет",
    "рынок",   "отчет",   "заказ",   "оплата", "договор", "поездка", "марка",    "мастер"};
const std::vector<std::string> kContactCats = {"Contacts-work", "Contacts-home", "Contacts-friend",
                                               "Calls-need"};
const std::vector<std::string> kNoteCats = {"Notes-memo", "Notes-recept", "Notes-over",
                                            "Todo-1",     "Todo-2",       "Banks-address"};

std::string Setting(const char* szName, const char* szDefault)
{
    const char* sz = std::getenv(szName);
    return sz && *sz ? sz : szDefault;
}

// A temporary program folder with the template safe, a safe made in it, and the file.
struct SImport {
    explicit SImport(int nRecords)
    {
        std::string templ = (fs::temp_directory_path() / "vh-bench-import-XXXXXX").string();
        if (!mkdtemp(&templ[0]))
            std::abort();
        m_dir = templ;
        std::mt19937 rng(20240611);
        auto pick = [&rng](const std::vector<std::string>& v) -> const std::string& {
            return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
        };
        auto words = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i)
                s += (i ? " " : "") + pick(kWords);
            return s;
        };
        std::ofstream out(m_dir / "records.jsonl", std::ios::binary);
        for (int i = 0; i < nRecords; ++i) {
            if (i % 5 < 3) {
                out << R"({"type": "Contact", "fields": {"FirstName": ")" << pick(kFirst)
                    << R"(", "LastName": ")" << pick(kLast) << R"(", "PhoneMobil": "+7 (9)"
                    << 10 + i % 90 << ") " << 100 + i % 900 << "-" << 10 + i % 89
                    << R"(", "Email": "person)" << i << R"(@example.com", "AddressCityHome": ")"
                    << pick(kCities) << R"(", "CompanyName": ")" << words(2)
                    << R"(", "birthday": "19)" << 50 + i % 50 << "-0" << 1 + i % 9 << "-1" << i % 10
                    << R"(", "note": ")" << words(12 + i % 20) << R"("}, "categories": [")"
                    << kContactCats[i % kContactCats.size()] << "\"]}\n";
            } else {
                out << R"({"type": "Note", "header": ")" << words(3) << R"(", "fields": {"note": ")"
                    << words(12 + i % 20) << R"("}, "categories": [")"
                    << kNoteCats[i % kNoteCats.size()] << "\"]}\n";
            }
        }
    }
    ~SImport()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    SImport(const SImport&) = delete;
    SImport& operator=(const SImport&) = delete;

    // A new program folder holding one empty safe "Bench".
    void NewHome()
    {
        std::error_code ec;
        fs::remove_all(m_dir / "home", ec);
        fs::create_directories(m_dir / "home" / "base");
        fs::copy_file(Setting("VH_BENCH_TEMPLATE", VH_TEMPLATE_SAFE),
                      m_dir / "home" / "base" / "empty1.base");
        if (Cli("create --name Bench --owner Ann --email ann@example.org --hint usual") != 0)
            std::abort();
    }
    int Cli(const std::string& sArgs) const
    {
        const std::string sCommand = "printf 'bench-password\\n' | '" +
                                     Setting("VH_BENCH_CLI", VH_CLI) + "' --home '" +
                                     (m_dir / "home").string() + "' " + sArgs + " > /dev/null";
        return std::system(sCommand.c_str());
    }

    fs::path m_dir;
};

void BM_ImportJson(benchmark::State& state)
{
    SImport oImport(static_cast<int>(state.range(0)));
    const std::string sArgs =
        "import-json Bench '" + (oImport.m_dir / "records.jsonl").string() + "'";
    double dSeconds = 0;
    for (auto _ : state) {
        oImport.NewHome();
        const auto t0 = std::chrono::steady_clock::now();
        if (oImport.Cli(sArgs) != 0)
            state.SkipWithError("import-json failed");
        dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(dSeconds);
    }
    state.counters["records_per_s"] = static_cast<double>(state.range(0)) / dSeconds;
}
BENCHMARK(BM_ImportJson)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
