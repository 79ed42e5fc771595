/*
 * Tests the memory-backed file. Writes start at the current position, overwriting existing bytes
 * and extending the data past its end. Seek accepts origin 0 (from the start) or 1 (from the
 * current position), and only positions from 0 to the size. Capacity grows by doubling the needed
 * size. GetRemaining is the size minus the position.
 */
#include "strata/FileMem.h"

#include <gtest/gtest.h>

#include <string>

#include "strata/Exceptions.h"

using Strata::CFileMem;

namespace {

TEST(FileMemTest, WritesAppendAndReadBackAfterRewind) {
    CFileMem m;
    EXPECT_EQ(m.Write("abc", 3), 3u);
    EXPECT_EQ(m.Write("defgh", 5), 5u);
    EXPECT_EQ(m.GetSize(), 8u);
    // After writing, the position is at the end, so nothing remains until a Seek moves back.
    EXPECT_EQ(m.GetRemaining(), 0);

    EXPECT_EQ(m.Seek(0, CFileMem::SEEK_FROM_START), 0u);
    EXPECT_EQ(m.GetRemaining(), 8);
    char buf[100];
    EXPECT_EQ(m.Read(buf, 100), 8u);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
    EXPECT_EQ(m.Read(buf, 100), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize()), "abcdefgh");
}

TEST(FileMemTest, SeekBoundsAndRelativeMoves) {
    CFileMem m;
    m.Write("01234567", 8);
    EXPECT_EQ(m.Seek(8, 0), 8u);  // the end itself is a valid position
    EXPECT_EQ(m.Seek(-3, 1), 5u);
    EXPECT_EQ(m.Seek(2, 1), 7u);

    // Each of these is refused. Origin 2 is rejected, and from position 7, +2 would give 9 and -8
    // would give -1, both outside 0..8. The extreme offsets are refused as well.
    for (auto [nOffset, nOrigin] : {std::pair<int64_t, int>{9, 0}, {-1, 0}, {2, 1}, {-8, 1}, {0, 2},
                                     {INT64_MAX, 1}, {INT64_MIN, 1}}) {
        SCOPED_TRACE(std::to_string(nOffset) + "/" + std::to_string(nOrigin));
        try {
            m.Seek(nOffset, nOrigin);
            ADD_FAILURE() << "no exception";
        } catch (const Strata::CException& e) {
            EXPECT_STREQ(e.what(), "badSeek");
        }
        EXPECT_EQ(m.GetPosition(), 7u);  // a refused seek leaves the position
    }
}

TEST(FileMemTest, OverwriteInsideKeepsSizeAndExtendsPastEnd) {
    CFileMem m;
    m.Write("abcdef", 6);
    m.Seek(2, 0);
    m.Write("XY", 2);
    // The write inside the data overwrites "cd" in place, so the size stays 6.
    EXPECT_EQ(m.GetSize(), 6u);
    m.Seek(5, 0);
    m.Write("123", 3);
    // Starting at 5, three bytes overwrite 'f' and add two more, so the size becomes 8.
    EXPECT_EQ(m.GetSize(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize()), "abXYe123");
}

TEST(FileMemTest, GrowthDoublesPastNeededSize) {
    CFileMem m(4);
    EXPECT_EQ(m.GetCapacity(), 4u);
    m.Write("12345", 5);
    // Needing 5 bytes with a capacity of 4 gives 10, twice the needed size rather than twice the
    // old capacity.
    EXPECT_EQ(m.GetCapacity(), 10u);

    // Many small writes stay linear: the number of reallocations is logarithmic.
    CFileMem big;
    size_t nGrowths = 0;
    size_t nLastCap = 0;
    for (int i = 0; i < 100000; ++i) {
        big.Write(&i, sizeof i);
        if (big.GetCapacity() != nLastCap) {
            ++nGrowths;
            nLastCap = big.GetCapacity();
        }
    }
    EXPECT_EQ(big.GetSize(), 100000 * sizeof(int));
    // Doubling keeps the number of capacity changes for 100000 writes below 25.
    EXPECT_LT(nGrowths, 25u);
    big.Seek(4 * 99999, 0);
    int nLast = 0;
    big.Read(&nLast, sizeof nLast);
    EXPECT_EQ(nLast, 99999);
}

TEST(FileMemTest, ConstructedOverBytesReadsFromStart) {
    const char data[] = {'\0', 'x', '\0'};
    CFileMem m(data, sizeof data);
    // A memory file built over bytes starts at position 0, so all 3 bytes remain, zeros included.
    EXPECT_EQ(m.GetRemaining(), 3);
    char buf[3];
    EXPECT_EQ(m.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), std::string(data, 3));

    m.Clear();
    // Clear empties the data, after which a Read returns 0.
    EXPECT_EQ(m.GetSize(), 0u);
    EXPECT_EQ(m.Read(buf, 3), 0u);
    EXPECT_TRUE(m.Wait(0, -1));
}

}  // namespace
