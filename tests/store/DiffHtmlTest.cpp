// Side-by-side rows of a text comparison. The expected rows are written out from the rules
// of the comparison: which lines pair up, which bytes are highlighted, how wide each side is.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/vhDiffHtml.h"
#include "strata/TextUtil.h"

namespace {

using vhDiff::DiffLine;

const std::string RM = "<span style=\"color:#fc0000\">";
const std::string ADD = "<span style=\"color:#00cc00\">";
const std::string CHG = "<span style=\"color:#0000fc\">";
const std::string END = "</span>";
const std::string MARK = "<th width=\"1\">&nbsp;|&nbsp;</th>";

std::string Sp(int n)
{
    return std::string(n, ' ');
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A deleted line that fits: highlighted whole, padded to 100 columns.
std::string DeletedRow(const std::string& sHtml, int nColumns)
{
    return "<tr>\n<td>" + RM + sHtml + END + Sp(100 - nColumns) +
           "<th width=\"1\">&nbsp;&lt;&nbsp;</th><td>&nbsp;</td>\n";
}

std::string InsertedRow(const std::string& sHtml)
{
    return "<tr><td>&nbsp;</td>\n" + Sp(107) + "<th width=\"1\">&nbsp;&gt;&nbsp;</th><td>" + ADD +
           sHtml + END + "\n";
}

// Old line deleted and new line inserted on one row.
std::string ReplacedRow(const std::string& sOld, int nOldColumns, const std::string& sNew)
{
    return "<tr>\n<td>" + RM + sOld + END + Sp(100 - nOldColumns) + MARK + "<td>" + ADD + sNew +
           END + "\n";
}

struct GoldenCase {
    const char* szName;
    std::string sOld;
    std::string sNew;
    std::string sRows;
};

class DiffHtmlGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DiffHtmlGolden, RowsMatch)
{
    const GoldenCase& c = GetParam();
    EXPECT_EQ(g_f_DiffHtml(c.sOld, c.sNew), c.sRows);
}

const std::string kZhe = "\xD0\xB6";  // a two-byte letter

INSTANTIATE_TEST_SUITE_P(
    Changes, DiffHtmlGolden,
    ::testing::Values(
        // One letter changed: prefix "Sm" and suffix "th" stay plain.
        GoldenCase{"SmithToSmyth", "Smith", "Smyth",
                   "<tr><td>Sm" + CHG + "i" + END + "th" + Sp(95) + MARK + "<td>Sm" + CHG + "y" +
                       END + "th\n"},
        // Only the inserted line is shown: no context.
        GoldenCase{"LineInsertedInMiddle", "alpha\nbeta\ngamma\ndelta",
                   "alpha\nbeta\nNEW LINE\ngamma\ndelta", InsertedRow("NEW LINE")},
        GoldenCase{"LineDeleted", "one\ntwo\nthree", "one\nthree", DeletedRow("two", 3)},
        // Nothing in common: each pair shares a row, wholly highlighted.
        GoldenCase{"TwoLinesReplacedRowByRow", "cat\ncow", "dog\nemu",
                   ReplacedRow("cat", 3, "dog") + ReplacedRow("cow", 3, "emu")},
        // " quick brown " stayed: the parts before and after it are highlighted apart.
        GoldenCase{"TwoChangesOnOneRow", "The quick brown fox", "A quick brown cat",
                   "<tr><td>" + CHG + "The" + END + " quick brown " + CHG + "fox" + END + Sp(81) +
                       MARK + "<td>" + CHG + "A" + END + " quick brown " + CHG + "cat" + END +
                       "\n"},
        // Text only added; the tab at column 13 runs to column 16.
        GoldenCase{"EscapesAndTab", "x < y", "x < y & \"q\" >\tw",
                   "<tr><td>x &lt; y" + Sp(95) + "<th>&nbsp;|&nbsp;</th><td>x &lt; y" + ADD +
                       " &amp; &quot;q&quot; &gt;" + Sp(3) + "w" + END + "\n"},
        GoldenCase{"TabOnPaddedSide", "x\na\tb\ny", "x\ny", DeletedRow("a" + Sp(7) + "b", 9)},
        // A tab at column 97 fills up to column 100 and the rest is cut.
        GoldenCase{"TabAtTheEdge", "x\n" + std::string(97, 'a') + "\tb\ny", "x\ny",
                   "<tr>\n<td>" + RM + std::string(97, 'a') + Sp(3) + END +
                       "<th width=\"1\">&nbsp;&lt;&nbsp;</th><td>&nbsp;</td>\n"},
        GoldenCase{"AddedTextCutAt100Columns", "abc", "abc" + std::string(200, 'x'),
                   "<tr><td>abc" + Sp(97) + "<th>&nbsp;|&nbsp;</th><td>abc" + ADD +
                       std::string(97, 'x') + END + "\n"},
        GoldenCase{"DeletedLineCutAt100Columns", "top\n" + std::string(130, 'y') + "\nend",
                   "top\nend", DeletedRow(std::string(100, 'y'), 100)},
        // The byte after the trimmed line (blank / end of text) enters the key.
        GoldenCase{"TrailingBlankRemoved", "abc ", "abc",
                   "<tr><td>abc" + Sp(97) + "<th>&nbsp;|&nbsp;</th><td>abc\n"},
        // Same trimmed text and the same first byte after it: the same line.
        GoldenCase{"TrailingBlanksAfterTheSameFirstBlank", "abc  \nx", "abc \t\nx", ""},
        GoldenCase{"IdenticalTexts", "a\nb\n", "a\nb\n", ""},
        // The old text cannot be split, so it compares as empty.
        GoldenCase{"OldLineOver8191Bytes", "head\n" + std::string(9000, 'z') + "\ntail",
                   "head\nnew\ntail",
                   InsertedRow("head") + InsertedRow("new") + InsertedRow("tail")},
        GoldenCase{"NewTextWithZeroByte", "one\ntwo", std::string("one\0two", 7),
                   DeletedRow("one", 3) + DeletedRow("two", 3)},
        // UTF-8: the shared lead byte of o/i is not taken as common, the highlight covers
        // whole letters and a letter takes one column.
        GoldenCase{"CyrillicLetterChanged", "\xD0\xBA\xD0\xBE\xD1\x82", "\xD0\xBA\xD0\xB8\xD1\x82",
                   "<tr><td>\xD0\xBA" + CHG + "\xD0\xBE" + END + "\xD1\x82" + Sp(97) + MARK +
                       "<td>\xD0\xBA" + CHG + "\xD0\xB8" + END + "\xD1\x82\n"},
        // Byte 100 is the middle of the 50th letter: the highlight ends after it. The cut
        // keeps the last letter whole (100 columns: "a" and 99 letters).
        GoldenCase{"CyrillicCutKeepsLettersWhole", "top\na" + Repeat(kZhe, 100) + "\nend",
                   "top\nend",
                   "<tr>\n<td>" + RM + "a" + Repeat(kZhe, 50) + END + Repeat(kZhe, 49) +
                       "<th width=\"1\">&nbsp;&lt;&nbsp;</th><td>&nbsp;</td>\n"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.szName; });

// The hash chain of the new text is walked over 12 entries at most. Twenty changed lines
// with an "x" at the fifth place on both sides, then a common tail of "x" lines: the tail's
// copies of "x" come first in the chain of the new text. (No other line of the new text
// shares that chain; the letters were chosen so.)
std::string ChainText(const std::string& sLetters, int nTailX, const std::string& sEnd)
{
    std::string s;
    for (char c : sLetters)
        s += std::string(1, c) + "\n";
    for (int i = 0; i < nTailX; ++i)
        s += "x\n";
    return s + sEnd;
}

const std::string kOldLetters = "abcdxfghijklmnopqrst";
const std::string kNewLetters = "ABCDxFGHIJKLMNOPQRSU";

// 12 copies in the tail: the search gives up before the "x" inside the block, and the
// 20 x 20 lines are too many for the exhaustive search. The pairing table then puts the two
// x on one row with the blank marker, the other lines deleted and inserted around it.
TEST(DiffHtml, EqualLinesMissedByTheChainShareARowWithTheBlankMarker)
{
    std::string sExpected;
    for (int i = 0; i < 4; ++i)
        sExpected += DeletedRow(kOldLetters.substr(i, 1), 1);
    for (int i = 0; i < 4; ++i)
        sExpected += InsertedRow(kNewLetters.substr(i, 1));
    sExpected += "<tr><td>x" + Sp(99) + "<th>&nbsp;   </th><td>x\n";
    for (int i = 5; i < 20; ++i)
        sExpected += DeletedRow(kOldLetters.substr(i, 1), 1);
    for (int i = 5; i < 20; ++i)
        sExpected += InsertedRow(kNewLetters.substr(i, 1));
    EXPECT_EQ(g_f_DiffHtml(ChainText(kOldLetters, 12, "end"), ChainText(kNewLetters, 12, "end")),
              sExpected);
}

// 11 copies in the tail (and one more line, so that the line count stays 33): the "x" in
// the block is the 12th entry and is found. It is copied, and the blocks on either side,
// with nothing in common, fall back to pairs row by row.
TEST(DiffHtml, TwelfthChainEntryIsStillFound)
{
    std::string sExpected;
    for (int i = 0; i < 20; ++i) {
        if (i != 4)
            sExpected += ReplacedRow(kOldLetters.substr(i, 1), 1, kNewLetters.substr(i, 1));
    }
    EXPECT_EQ(g_f_DiffHtml(ChainText(kOldLetters, 11, "end\nstop"),
                           ChainText(kNewLetters, 11, "end\nstop")),
              sExpected);
}

// 400 x 300 lines exceed the 100,000 pairs of the pairing table: pairs first, wholly
// highlighted, then the rest deleted, although each pair differs by one added "!".
TEST(DiffHtml, OverHundredThousandPairsFallBackToSimplePairing)
{
    std::string sOld, sNew, sExpected;
    for (int i = 1; i <= 400; ++i) {
        const std::string sLine = "row " + std::to_string(i);
        sOld += sLine + (i < 400 ? "\n" : "");
        if (i <= 300) {
            sNew += sLine + "!" + (i < 300 ? "\n" : "");
            sExpected += ReplacedRow(sLine, static_cast<int>(sLine.size()), sLine + "!");
        } else {
            sExpected += DeletedRow(sLine, static_cast<int>(sLine.size()));
        }
    }
    EXPECT_EQ(g_f_DiffHtml(sOld, sNew), sExpected);

    // Within the table the same kind of pair is one changed line with only "!" added.
    EXPECT_EQ(
        g_f_DiffHtml("row 1", "row 1!"),
        "<tr><td>row 1" + Sp(95) + "<th>&nbsp;|&nbsp;</th><td>row 1" + ADD + "!" + END + "\n");
}

size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p + 1))
        ++n;
    return n;
}

// Random edits of UTF-8 texts with tabs, escapes and long runs: the rows are always valid
// UTF-8 (the history refuses anything else) and every highlight is closed.
TEST(DiffHtml, RowsOfUtf8TextsAreUtf8WithClosedHighlights)
{
    const char* const aPieces[] = {"a",    "b",     " ",        "\t",           "\n",
                                   "\n\n", "<",     "&",        "\"",           "x",
                                   "\r",   "Smith", "\xD0\xB6", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const size_t nPieces = sizeof aPieces / sizeof aPieces[0];
    std::mt19937 rng(7);
    for (int it = 0; it < 3000; ++it) {
        std::string sOld;
        const int nRepeat = rng() % 4 == 0 ? 60 : 1;  // some lines run past 100 columns
        for (int i = static_cast<int>(rng() % 50); i > 0; --i)
            sOld += Repeat(aPieces[rng() % nPieces], 1 + static_cast<int>(rng() % nRepeat));
        std::string sNew = sOld;
        for (int e = static_cast<int>(rng() % 6); e > 0; --e) {
            size_t pos = rng() % (sNew.size() + 1);
            while (pos < sNew.size() && (static_cast<unsigned char>(sNew[pos]) & 0xc0) == 0x80)
                ++pos;
            sNew.insert(pos, aPieces[rng() % nPieces]);
        }
        const std::string sRows = g_f_DiffHtml(sOld, sNew);
        ASSERT_TRUE(Strata::IsValidUtf8(sRows)) << sOld << " / " << sNew;
        ASSERT_EQ(Count(sRows, "<span"), Count(sRows, END)) << sOld << " / " << sNew;
    }
}

TEST(DiffHtml, StreamReceivesTheSameRows)
{
    std::ostringstream out;
    out << "before|";
    g_f_DiffHtml("one\ntwo\nthree", "one\nthree", out);
    EXPECT_EQ(out.str(), "before|" + DeletedRow("two", 3));
}

struct SplitCase {
    std::string sText;
    bool bOk;
    size_t nLines;
};

TEST(DiffLines, SplitCountsLinesAndRefusesZeroBytesAndLongLines)
{
    const SplitCase aCases[] = {
        {"", true, 0},
        {"\n", true, 1},
        {"a\n", true, 1},
        {"a\n\n", true, 2},
        {"a\nb", true, 2},
        {std::string("a\0b", 3), false, 0},
        {std::string(8191, 'x'), true, 1},
        {std::string(8192, 'x'), false, 0},
        // The line feed before a line counts with it.
        {"x\n" + std::string(8190, 'y'), true, 2},
        {"x\n" + std::string(8191, 'y'), false, 0},
    };
    for (const SplitCase& c : aCases) {
        std::vector<DiffLine> aLines;
        EXPECT_EQ(vhDiff::SplitLines(c.sText, aLines), c.bOk) << c.sText.size();
        EXPECT_EQ(aLines.size(), c.nLines) << c.sText.size();
    }
}

TEST(DiffLines, KeyHoldsHashOverTrimmedLineAndTheByteAfterIt)
{
    std::vector<DiffLine> aLines;
    ASSERT_TRUE(vhDiff::SplitLines("ab", aLines));
    // h = 'a' = 97; 97 ^ 388 ^ 98 = 391; then the terminating zero: 391 ^ 1564 = 1947.
    EXPECT_EQ(aLines[0].key, (1947u << 13) | 2u);

    // Bytes above 0x7f enter as signed values: C3 A9 then the line feed give 756.
    ASSERT_TRUE(vhDiff::SplitLines("\xC3\xA9\nz", aLines));
    EXPECT_EQ(aLines[0].key, (756u << 13) | 2u);

    // Trailing blanks are not part of the length; the first of them is part of the hash.
    ASSERT_TRUE(vhDiff::SplitLines("ab \t\nab\t", aLines));
    EXPECT_EQ(aLines[0].Length(), 2);
    EXPECT_EQ(aLines[1].Length(), 2);
    EXPECT_NE(aLines[0].key, aLines[1].key);
    EXPECT_FALSE(vhDiff::SameLine(aLines[0], aLines[1]));
}

struct TripleCase {
    vhDiff::DiffScript aBefore;
    int c, d, n;
    vhDiff::DiffScript aAfter;
};

TEST(DiffScript, AppendMergesTriplesThatKeepTheirMeaning)
{
    const TripleCase aCases[] = {
        {{}, 3, 0, 0, {3, 0, 0}},
        {{3, 0, 0}, 2, 1, 0, {5, 1, 0}},           // last is a plain copy: add all three
        {{0, 2, 0}, 0, 1, 4, {0, 3, 4}},           // last inserts nothing, no copy: add d, n
        {{0, 2, 3}, 0, 0, 2, {0, 2, 5}},           // only an insert: add n
        {{0, 2, 3}, 0, 1, 0, {0, 2, 3, 0, 1, 0}},  // a delete after an insert stays apart
        {{0, 2, 0}, 1, 0, 0, {0, 2, 0, 1, 0, 0}},  // a copy after a delete stays apart
    };
    for (const TripleCase& c : aCases) {
        vhDiff::DiffScript a = c.aBefore;
        vhDiff::AppendTriple(a, c.c, c.d, c.n);
        EXPECT_EQ(a, c.aAfter);
    }
}

struct ScriptCase {
    std::string sOld, sNew;
    vhDiff::DiffScript aScript;
};

TEST(DiffScript, CommonHeadTailAndRunsAreCopied)
{
    const ScriptCase aCases[] = {
        {"", "", {0, 0, 0}},
        {"a\nb\nc", "a\nb\nc", {3, 0, 0, 0, 0, 0}},
        {"", "a\nb", {0, 0, 2, 0, 0, 0}},
        {"a\nb\nc\nd", "a\nb\nX\nc\nd", {2, 0, 1, 2, 0, 0, 0, 0, 0}},
        {"a\nb\nc\nd", "a\nX\nc\nd", {1, 1, 1, 2, 0, 0, 0, 0, 0}},
        // The run b..d in the middle splits the rest into two changes.
        {"a\nb\nc\nd\ne", "X\nb\nc\nd\nY", {0, 1, 1, 3, 1, 1, 0, 0, 0}},
        // Runs through stretches of blank lines of different lengths on the two sides.
        {"p\n\n\n\nK\nq", "r\n\n\nK\ns", {0, 2, 1, 3, 1, 1, 0, 0, 0}},
        {"p\nK\n\n\n\nq", "r\nK\n\n\ns", {0, 1, 1, 3, 2, 1, 0, 0, 0}},
    };
    for (const ScriptCase& c : aCases) {
        std::vector<DiffLine> aA, aB;
        ASSERT_TRUE(vhDiff::SplitLines(c.sOld, aA));
        ASSERT_TRUE(vhDiff::SplitLines(c.sNew, aB));
        EXPECT_EQ(vhDiff::MakeDiffScript(aA, aB), c.aScript) << c.sOld << " / " << c.sNew;
    }
}

struct SimilarityCase {
    std::string sA, sB;
    int nScore;
};

TEST(DiffLines, SimilarityScoresTheLongestCommonRun)
{
    const SimilarityCase aCases[] = {
        {"Smith", "Smyth", 60},  // "Sm" of average 5
        {"abc", "abc", 0},
        {"", "", 0},
        {"  abc\t", "abc", 0},  // leading and trailing white space do not count
        {"a", "b", 100},
        {"ab", "ba", 50},
        {"ab", "b", 100},  // a run never starts at the last byte of the second line
        // Only the first 250 bytes are compared.
        {std::string(300, 'a') + "x", std::string(300, 'a') + "y", 0},
    };
    for (const SimilarityCase& c : aCases) {
        std::vector<DiffLine> aA, aB;
        ASSERT_TRUE(vhDiff::SplitLines(c.sA, aA));
        ASSERT_TRUE(vhDiff::SplitLines(c.sB, aB));
        DiffLine empty;
        empty.text = "";
        EXPECT_EQ(vhDiff::LineSimilarity(aA.empty() ? empty : aA[0], aB.empty() ? empty : aB[0]),
                  c.nScore)
            << c.sA << " / " << c.sB;
    }
}

struct AlignCase {
    std::string sOld, sNew;  // lines of the block
    std::vector<unsigned char> aCodes;
};

TEST(DiffLines, AlignmentPairsSimilarLinesOnly)
{
    const AlignCase aCases[] = {
        {"", "a\nb", {2, 2}},
        {"a", "", {1}},
        {"Smith", "Smyth", {3}},
        {"cat", "dog", {4}},  // no pairing, and a path longer than the block: simple form
        {"cat\ncow", "dog\nemu", {4, 4}},
        {"hello world", "xyz\nhello world!", {2, 3}},
    };
    for (const AlignCase& c : aCases) {
        std::vector<DiffLine> aA, aB;
        ASSERT_TRUE(vhDiff::SplitLines(c.sOld, aA));
        ASSERT_TRUE(vhDiff::SplitLines(c.sNew, aB));
        EXPECT_EQ(vhDiff::AlignLines(aA.data(), static_cast<int>(aA.size()), aB.data(),
                                     static_cast<int>(aB.size())),
                  c.aCodes)
            << c.sOld << " / " << c.sNew;
    }
}

}  // namespace
