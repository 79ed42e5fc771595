// The record comparison (g_f_DiffHtml) against GNU diff on the same two texts, and its growth
// when every line changed. GNU diff runs as a process on temporary files, so the side-by-side
// pair is timed in wall-clock time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "store/vhDiffHtml.h"

namespace {

const char* const kWords[] = {"call",     "Anna",    "about",    "the",     "keys",   "for",
                              "office",   "on",      "Monday",   "bring",   "papers", "bank",
                              "account",  "number",  "12-4471",  "meeting", "at",     "noon",
                              "password", "changed", "remember", "to",      "renew",  "card",
                              "address",  "street",  "7",        "flat",    "door",   "code"};

// A note of n lines of 4 to 12 words, the same for the same seed.
std::vector<std::string> MakeLines(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> a;
    a.reserve(n);
    for (int i = 0; i < n; ++i) {
        std::string s;
        const int nWords = 4 + static_cast<int>(rng() % 9);
        for (int w = 0; w < nWords; ++w) {
            if (w)
                s += ' ';
            s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        }
        s += " #" + std::to_string(i);
        a.push_back(std::move(s));
    }
    return a;
}

std::string Join(const std::vector<std::string>& a)
{
    std::string s;
    for (const std::string& line : a)
        s += line + '\n';
    return s;
}

// Old and new note: every step-th line (from offset) gets a word inserted.
std::pair<std::string, std::string> MakePair(int nLines, int nStep, int nOffset)
{
    std::vector<std::string> a = MakeLines(nLines, 7);
    std::vector<std::string> b = a;
    for (int i = nOffset; i < nLines; i += nStep)
        b[i].insert(b[i].find(' '), " urgently");
    return {Join(a), Join(b)};
}

// The two texts written once to temporary files for GNU diff; removed at exit.
struct TempPair {
    std::filesystem::path m_old, m_new;
    TempPair(const std::string& sTag, const std::pair<std::string, std::string>& texts)
    {
        const auto dir = std::filesystem::temp_directory_path();
        const std::string sBase = "vh-bench-diff-" + std::to_string(getpid()) + "-" + sTag;
        m_old = dir / (sBase + ".old");
        m_new = dir / (sBase + ".new");
        std::ofstream(m_old, std::ios::binary) << texts.first;
        std::ofstream(m_new, std::ios::binary) << texts.second;
    }
    ~TempPair()
    {
        std::error_code ec;
        std::filesystem::remove(m_old, ec);
        std::filesystem::remove(m_new, ec);
    }
    std::string Command() const
    {
        return "/usr/bin/diff '" + m_old.string() + "' '" + m_new.string() + "' > /dev/null";
    }
};

const std::pair<std::string, std::string>& Scattered()
{
    static const auto texts = MakePair(5000, 100, 37);  // 50 lines changed
    return texts;
}

const std::pair<std::string, std::string>& AllChanged5000()
{
    static const auto texts = MakePair(5000, 1, 0);
    return texts;
}

void RunGnuDiff(benchmark::State& state, const std::string& sCommand)
{
    for (auto _ : state) {
        const int rc = std::system(sCommand.c_str());
        // diff answers 1 when the files differ.
        if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) > 1) {
            state.SkipWithError("diff failed");
            break;
        }
    }
}

void BM_DiffHtml_Scattered50(benchmark::State& state)
{
    const auto& texts = Scattered();
    size_t nBytes = 0;
    for (auto _ : state) {
        std::string s = g_f_DiffHtml(texts.first, texts.second);
        nBytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["rows_bytes"] = static_cast<double>(nBytes);
}
BENCHMARK(BM_DiffHtml_Scattered50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GnuDiff_Scattered50(benchmark::State& state)
{
    static const TempPair files("scattered", Scattered());
    RunGnuDiff(state, files.Command());
}
BENCHMARK(BM_GnuDiff_Scattered50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every line changed: the search finds no common run and the pairing falls back to the
// simple form, so time grows with the number of lines.
void BM_DiffHtml_AllChanged(benchmark::State& state)
{
    const auto texts = MakePair(static_cast<int>(state.range(0)), 1, 0);
    for (auto _ : state) {
        std::string s = g_f_DiffHtml(texts.first, texts.second);
        benchmark::DoNotOptimize(s);
    }
    state.SetComplexityN(state.range(0));
}
// CPU time: the fit should not pick up other work on a shared machine.
BENCHMARK(BM_DiffHtml_AllChanged)
    ->DenseRange(1000, 5000, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_GnuDiff_AllChanged5000(benchmark::State& state)
{
    static const TempPair files("allchanged", AllChanged5000());
    RunGnuDiff(state, files.Command());
}
BENCHMARK(BM_GnuDiff_AllChanged5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
