/*
 * Checks that CLzoPacker compresses and decompresses byte buffers losslessly, writes and reads
 * plain LZO1X streams byte for byte, reports each outcome in GetResultText, and raises on bad
 * input. Compress takes a buffer sized by CompressBound or a vector. Decompress takes either an
 * output pointer with its length passed in and out, or an expected length and a vector. Every
 * failure is compared by its exact message, which names the input size and the expected size.
 */
#include "strata/LzoPacker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "strata/Exceptions.h"
#include "tests/strata/MessageOf.h"

using Strata::CLzoPacker;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Sample(size_t n, unsigned nSeed, bool bRepetitive) {
    std::mt19937 gen(nSeed);
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) {
        // Repetitive data cycles through a 10-character pattern and flips the low bit of about one
        // byte in 50, so it compresses well without being trivial; otherwise every byte is random
        // and barely compressible. The same seed always yields the same bytes.
        v[i] = bRepetitive ? static_cast<unsigned char>("tree-data "[i % 10] ^ (gen() % 50 == 0))
                           : static_cast<unsigned char>(gen());
    }
    return v;
}

TEST(LzoPackerTest, RoundTripsAndReportsOutcome) {
    struct Case {
        size_t nLen;
        bool bRepetitive;
    };
    // Lengths cover empty input, one byte, a short text, exactly 65536 random bytes and a long
    // repetitive run.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{100, true}, Case{65536, false}, Case{300000, true}}) {
        SCOPED_TRACE(c.nLen);
        const Bytes src = Sample(c.nLen, 7, c.bRepetitive);
        CLzoPacker lzo;

        Bytes packed(CLzoPacker::CompressBound(src.size()));
        size_t nPacked = 0;
        EXPECT_TRUE(lzo.Compress(src.data(), src.size(), packed.data(), nPacked));
        EXPECT_LE(nPacked, packed.size());
        EXPECT_EQ(lzo.GetResultText(), "compressed " + std::to_string(src.size()) + " bytes into " +
                                           std::to_string(nPacked) + " bytes\n");
        if (c.bRepetitive && c.nLen > 1000) {
            // Only long repetitive input is required to shrink, here to below a quarter of its
            // size.
            EXPECT_LT(nPacked, src.size() / 4);
        }

        Bytes out(src.size());
        // nOut enters as the room in out and must come back as the decompressed length.
        size_t nOut = src.size();
        EXPECT_TRUE(lzo.Decompress(packed.data(), nPacked, out.data(), nOut));
        EXPECT_EQ(out, src);
        EXPECT_EQ(lzo.GetResultText(), "decompressed " + std::to_string(nPacked) + " bytes back into " +
                                           std::to_string(src.size()) + " bytes\n");
    }
}

TEST(LzoPackerTest, EmptyInputIsTheThreeByteEndMarker) {
    // The exact bytes matter: documents from the web service carry them.
    CLzoPacker lzo;
    Bytes packed;
    lzo.Compress(nullptr, 0, packed);
    EXPECT_EQ(packed, (Bytes{0x11, 0x00, 0x00}));
    Bytes out;
    // The third argument is the expected length; 0 matches the end marker alone.
    EXPECT_TRUE(lzo.Decompress(packed.data(), packed.size(), 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(LzoPackerTest, StreamsWrittenFromTheFormat) {
    // Documents exchanged with other programs must stay plain LZO1X, so both
    // directions are checked against streams written out by hand.
    CLzoPacker lzo;

    // Short input is stored as one literal run: 17 + length, the bytes, the end marker.
    const std::string sText(20, 'a');
    // 0x25 is 37, that is 17 plus the 20 literal bytes.
    Bytes want{0x25};
    want.insert(want.end(), sText.begin(), sText.end());
    want.insert(want.end(), {0x11, 0x00, 0x00});
    Bytes packed;
    lzo.Compress(sText.data(), sText.size(), packed);
    EXPECT_EQ(packed, want);

    // Literal run "abcd", a match of 16 bytes at distance 4, the end marker.
    const Bytes stream{0x15, 'a', 'b', 'c', 'd', 0x2E, 0x0C, 0x00, 0x11, 0x00, 0x00};
    Bytes out;
    // The 4 literal bytes plus the 16-byte match make the 20 expected bytes.
    EXPECT_TRUE(lzo.Decompress(stream.data(), stream.size(), 20, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdabcdabcdabcdabcd");
}

TEST(LzoPackerTest, WrongLengthOrDamagedInputRaises) {
    const Bytes src = Sample(5000, 3, true);
    CLzoPacker lzo;
    Bytes packed;
    lzo.Compress(src.data(), src.size(), packed);
    const std::string sN = std::to_string(packed.size());

    struct Case {
        const char* szName;
        Bytes input;
        size_t nExpected;
    };
    Bytes truncated(packed.begin(), packed.end() - 5);
    Bytes trailing = packed;
    trailing.push_back(0);
    Bytes corrupt = packed;
    // Every 7th byte from index 1 is flipped with 0x5A.
    for (size_t i = 1; i < corrupt.size(); i += 7) {
        corrupt[i] ^= 0x5A;
    }
    const Case cases[] = {
        {"one byte too many expected", packed, src.size() + 1},
        {"one byte too few expected", packed, src.size() - 1},
        {"truncated", truncated, src.size()},
        {"trailing garbage", trailing, src.size()},
        {"corrupt", corrupt, src.size()},
        {"two bytes", Bytes{0x11, 0x00}, 0},
        {"nothing", Bytes{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string sWant = "Not decompressed " + std::to_string(c.input.size()) + " bytes back into " +
                                  std::to_string(c.nExpected) + " bytes\n";
        // Each case must raise with the same message form and leave the result text empty.
        Bytes out(c.nExpected + 1);
        size_t nOut = c.nExpected;
        EXPECT_EQ(MessageOf([&] { lzo.Decompress(c.input.data(), c.input.size(), out.data(), nOut); }), sWant);
        EXPECT_EQ(lzo.GetResultText(), "");
    }
    EXPECT_EQ(MessageOf([&] {
                  Bytes out;
                  lzo.Decompress(packed.data(), packed.size(), src.size() + 1, out);
              }),
              "Not decompressed " + sN + " bytes back into " + std::to_string(src.size() + 1) + " bytes\n");
}

TEST(LzoPackerTest, ImpossibleLengthRefusedWithoutAllocating) {
    CLzoPacker lzo;
    const Bytes tiny{0x11, 0x00, 0x00};
    Bytes out;
    // A length of 2^40, shown as 1099511627776, is refused at once and out stays empty, so the
    // claimed length is weighed against what 3 input bytes can expand to before anything is
    // allocated.
    EXPECT_EQ(MessageOf([&] { lzo.Decompress(tiny.data(), tiny.size(), size_t(1) << 40, out); }),
              "Not decompressed 3 bytes back into 1099511627776 bytes\n");
    EXPECT_TRUE(out.empty());

    // The bound holds for the most compressible input there is.
    const Bytes zeros(4 << 20, 0);
    Bytes packed;
    lzo.Compress(zeros.data(), zeros.size(), packed);
    // 4 MiB of zeros is about the most compressible input there is, so the bound is checked where
    // its margin is tightest.
    EXPECT_LE(zeros.size(), CLzoPacker::MaxExpandedSize(packed.size()));
    EXPECT_TRUE(lzo.Decompress(packed.data(), packed.size(), zeros.size(), out));
}

}  // namespace
