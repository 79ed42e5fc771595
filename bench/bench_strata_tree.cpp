// Tree-data items against the plain operations under them: serialising against
// memcpy of the same bytes, the digest against OpenSSL SHA-1 over the finished
// bytes, document compression against liblzo2 called directly, and appending
// children at two list sizes.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TcpDataTreeObj.h"

using Strata::CFileMem;
using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;

namespace {

constexpr int kRecords = 100000;

// One record: a Row with five short text fields, as a contact's field tree has.
void AddRecord(CTcpDataTreeItem& root, std::mt19937& rnd, int i) {
    static const char* const aFirst[] = {"Anna", "Boris", "Clara", "Dmitri", "Elena", "Fyodor", "Galina", "Igor"};
    static const char* const aCity[] = {"Saint Petersburg", "Novosibirsk", "Yekaterinburg", "Kaliningrad"};
    const std::string sFirst = aFirst[rnd() % 8];
    CTcpDataTreeItem* pRow = root.AddChild("Row");
    pRow->AddChild("full_name", sFirst + " Petrovna-Sokolova " + std::to_string(100000 + i));
    pRow->AddChild("phone_mobile", "+7 (812) " + std::to_string(1000000 + rnd() % 9000000) + " ext. 12");
    pRow->AddChild("email_home", sFirst + ".sokolova" + std::to_string(i) + "@mail.example.com");
    pRow->AddChild("city", aCity[rnd() % 4]);
    pRow->AddChild("comment", "met at the book fair in " + std::to_string(1990 + rnd() % 30));
}

struct CFixture {
    CTcpDataTreeItem oTree;  // 100,000 records, about 600,000 items
    std::string sForm;       // its binary form

    CFixture() {
        std::mt19937 rnd(7);
        oTree.SetName("Root");
        for (int i = 0; i < kRecords; ++i) AddRecord(oTree, rnd, i);
        CFileMem mem;
        oTree.Save(mem, 0);
        sForm.assign(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize());
    }
};

const CFixture& Fixture() {
    static const CFixture s_oFixture;
    return s_oFixture;
}

void SetBytes(benchmark::State& state, size_t n) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["MB"] = static_cast<double>(n) / 1e6;
}

// --- serialising: memcpy is the floor ---------------------------------------

void BM_Memcpy(benchmark::State& state) {
    const std::string& s = Fixture().sForm;
    std::unique_ptr<char[]> p(new char[s.size()]);
    std::memset(p.get(), 1, s.size());
    for (auto _ : state) {
        std::memcpy(p.get(), s.data(), s.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, s.size());
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const CFixture& f = Fixture();
    CFileMem mem(f.sForm.size());
    for (auto _ : state) {
        mem.Clear();
        f.oTree.Save(mem, 0);
        benchmark::DoNotOptimize(mem.GetData());
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Loading into the same root each time, so every Load also frees the tree
// before it, as Load must.
void BM_Load(benchmark::State& state) {
    const CFixture& f = Fixture();
    CFileMem mem(f.sForm.data(), f.sForm.size());
    CTcpDataTreeItem root;
    for (auto _ : state) {
        mem.Seek(0, CFileMem::SEEK_FROM_START);
        root.Load(mem, 0);
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The two halves of that: loading into an empty root, and freeing the tree.
void BM_LoadIntoEmptyRoot(benchmark::State& state) {
    const CFixture& f = Fixture();
    CFileMem mem(f.sForm.data(), f.sForm.size());
    for (auto _ : state) {
        auto pRoot = std::make_unique<CTcpDataTreeItem>();
        mem.Seek(0, CFileMem::SEEK_FROM_START);
        pRoot->Load(mem, 0);
        state.PauseTiming();
        pRoot.reset();
        state.ResumeTiming();
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_LoadIntoEmptyRoot)->Unit(benchmark::kMillisecond);

void BM_FreeTree(benchmark::State& state) {
    const CFixture& f = Fixture();
    CFileMem mem(f.sForm.data(), f.sForm.size());
    for (auto _ : state) {
        state.PauseTiming();
        auto pRoot = std::make_unique<CTcpDataTreeItem>();
        mem.Seek(0, CFileMem::SEEK_FROM_START);
        pRoot->Load(mem, 0);
        state.ResumeTiming();
        pRoot.reset();
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_FreeTree)->Unit(benchmark::kMillisecond);

// --- digest: OpenSSL over the finished bytes is the floor --------------------

void BM_Sha1OverBytes(benchmark::State& state) {
    const std::string& s = Fixture().sForm;
    unsigned char ab[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_Digest(s.data(), s.size(), ab, &n, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(ab);
    }
    SetBytes(state, s.size());
}
BENCHMARK(BM_Sha1OverBytes)->Unit(benchmark::kMillisecond);

void BM_GetDigest(benchmark::State& state) {
    const CFixture& f = Fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.oTree.GetDigest());
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_GetDigest)->Unit(benchmark::kMillisecond);

// --- documents: liblzo2 called directly is the floor -------------------------

// A 10 MB document as the biggest ones are: an attachment (text-like, so that
// LZO has something to find) with a few fields around it.
struct CDocFixture {
    std::string sForm;                // binary form of the root before compression
    std::string sScrambled;           // sForm XORed with the key: what LZO is given
    std::vector<unsigned char> vLzo;  // sScrambled compressed

    static const std::string& Key() {
        static const std::string s_sKey = "k3y-0f-the-safe-info";
        return s_sKey;
    }

    // The attachment's text, made once: the benchmarks rebuild the document from it.
    static const std::string& Text() {
        static const std::string s_sText = [] {
            std::mt19937 rnd(11);
            static const char* const aWords[] = {"contact", "phone", "address", "meeting", "street", "card",
                                                 "note",    "2024",  "Moscow",  "the",     "and",    "of"};
            std::string s;
            s.reserve(10u << 20);
            while (s.size() < (10u << 20)) {
                s += aWords[rnd() % 12];
                s += (rnd() % 9 == 0) ? '\n' : ' ';
                if (rnd() % 5 == 0) s += std::to_string(rnd() % 100000);
            }
            return s;
        }();
        return s_sText;
    }

    static void Build(CTcpDataTreeItem& root) {
        const std::string& sText = Text();
        CTcpDataTreeItem* pAttach = root.AddChild("vh_attach");
        pAttach->SetAttr("table", "vh_attach");
        pAttach->AddChild("guid", "1700000000.123.4567");
        pAttach->AddChild("name", "minutes.txt");
        pAttach->AddChild("data")->SetBinary(static_cast<int>(sText.size()), sText.data());
    }

    CDocFixture() {
        CTcpDataTreeObj doc;
        Build(doc);
        CFileMem mem;
        doc.CTcpDataTreeItem::Save(mem, 0);
        sForm.assign(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize());
        sScrambled = sForm;
        CTcpDataTreeObj::Scramble(&sScrambled[0], sScrambled.size(), Key());
        lzo_init();
        std::vector<unsigned char> vWork(LZO1X_1_MEM_COMPRESS);
        vLzo.resize(sScrambled.size() + sScrambled.size() / 16 + 67);
        lzo_uint nOut = 0;
        lzo1x_1_compress(reinterpret_cast<const unsigned char*>(sScrambled.data()), sScrambled.size(), vLzo.data(),
                         &nOut, vWork.data());
        vLzo.resize(nOut);
    }
};

const CDocFixture& DocFixture() {
    static const CDocFixture s_oFixture;
    return s_oFixture;
}

// What a caller of liblzo2 does for the bytes that Compress hands to LZO (the
// scrambled form): a destination and one call.
void BM_LzoCompressDirect(benchmark::State& state) {
    const CDocFixture& f = DocFixture();
    std::vector<unsigned char> vWork(LZO1X_1_MEM_COMPRESS);
    for (auto _ : state) {
        const std::string& s = f.sScrambled;
        std::unique_ptr<unsigned char[]> pOut(new unsigned char[s.size() + s.size() / 16 + 67]);
        lzo_uint nOut = 0;
        lzo1x_1_compress(reinterpret_cast<const unsigned char*>(s.data()), s.size(), pOut.get(), &nOut, vWork.data());
        benchmark::DoNotOptimize(nOut);
    }
    SetBytes(state, f.sForm.size());
    state.counters["ratio"] = static_cast<double>(f.vLzo.size()) / static_cast<double>(f.sForm.size());
}
BENCHMARK(BM_LzoCompressDirect)->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State& state) {
    const CDocFixture& f = DocFixture();
    CTcpDataTreeObj doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.Clear();
        doc.SetName("Root");
        CDocFixture::Build(doc);
        state.ResumeTiming();
        doc.SetKeyAndCompress(CDocFixture::Key());
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_LzoDecompressDirect(benchmark::State& state) {
    const CDocFixture& f = DocFixture();
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> pOut(new unsigned char[f.sForm.size()]);
        lzo_uint nOut = f.sForm.size();
        lzo1x_decompress_safe(f.vLzo.data(), f.vLzo.size(), pOut.get(), &nOut, nullptr);
        benchmark::DoNotOptimize(nOut);
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_LzoDecompressDirect)->Unit(benchmark::kMillisecond);

void BM_Uncompress(benchmark::State& state) {
    const CDocFixture& f = DocFixture();
    CTcpDataTreeObj compressed;
    compressed.Clear();
    CDocFixture::Build(compressed);
    compressed.SetName("Root");
    compressed.SetKeyAndCompress(CDocFixture::Key());
    CTcpDataTreeObj doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.CopyFrom(&compressed);
        state.ResumeTiming();
        doc.SetKeyAndUncompress(CDocFixture::Key());
    }
    SetBytes(state, f.sForm.size());
}
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

// --- appending: the cost per child must not grow with the list ---------------

void BM_AppendChildren(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CTcpDataTreeItem root;
        for (int i = 0; i < n; ++i) root.AddChild("Row", "x");
        benchmark::DoNotOptimize(root.GetLastChild());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
