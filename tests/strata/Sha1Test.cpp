/*
 * Checks CSha1 against published SHA-1 vectors, and shows that feeding the same bytes in pieces of
 * any size, including sizes around the 64-byte block, gives the whole-input digest.
 */
#include "strata/Sha1.h"

#include <gtest/gtest.h>

#include <string>

using Strata::CSha1;

namespace {

struct DigestCase {
    std::string sInput;
    const char* szSha1;
};

// FIPS 180 examples, and zero bytes that must be digested like any other.
const DigestCase kCases[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {std::string("\0\0\0", 3), "29e2dcfbb16f63bb0254df7585a15bb6fb5e927d"},
};

TEST(Sha1Test, TextDigestMatchesPublishedVectors) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sInput.substr(0, 20));
        EXPECT_EQ(CSha1::Digest(c.sInput), c.szSha1);
    }
}

TEST(Sha1Test, FeedingInPiecesEqualsWholeDigest) {
    const std::string& sLong = kCases[2].sInput;
    CSha1 sha;
    // Steps of 63, 64 and 65 put piece edges just before, on and after block boundaries; Reset
    // before each run clears the previous state.
    for (size_t nStep : {1u, 3u, 63u, 64u, 65u}) {
        SCOPED_TRACE(nStep);
        sha.Reset();
        for (size_t i = 0; i < sLong.size(); i += nStep) {
            sha.Feed(sLong.data() + i, std::min(nStep, sLong.size() - i));
        }
        EXPECT_EQ(sha.FinishHex(), kCases[2].szSha1);
    }

    sha.Reset();
    sha.Feed("abc", 3);
    unsigned char ab[CSha1::kDigestSize];
    sha.Finish(ab);
    // Finish writes kDigestSize raw bytes; the first and last match the hex digest of "abc".
    EXPECT_EQ(ab[0], 0xa9);
    EXPECT_EQ(ab[19], 0x9d);
}

}  // namespace
