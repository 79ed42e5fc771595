#pragma once
// Side-by-side comparison of two texts as rows of an HTML table: the old line on the left, a
// one-character marker in the middle, the new line on the right, with removed, added and
// changed characters coloured. Unchanged lines are not shown. The history keeps these rows
// with each change of a record.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Appends the rows for the differences between the two texts to the stream. A text that
// cannot be split into lines (a zero byte or an over-long line) is compared as an empty one.
void g_f_DiffHtml(const std::string& sOld, const std::string& sNew, std::ostream& out);
// The same rows as one text.
std::string g_f_DiffHtml(const std::string& sOld, const std::string& sNew);

// The steps of the comparison; the history and the tests reach them here.
namespace vhDiff {

// Low bits of a line key: the length of the line without its trailing white space.
constexpr uint32_t kLengthBits = 13;
constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;  // 8191

// One line of a text being compared. The array of lines doubles as the hash table: entry k
// heads the chain of the lines whose key modulo the line count is k.
struct DiffLine {
    const char* text = nullptr;  // start of the line inside the text (which must outlive it)
    uint32_t key = 0;            // hash << 13 | trimmed length
    uint32_t next = 0;           // 1-based index of the next line in the same chain, 0 = none
    uint32_t first = 0;          // 1-based index of the first line of chain number (this index)

    int Length() const { return static_cast<int>(key & kLengthMask); }
};

// Splits the text into lines with their keys and chains. False (and no lines) on a zero
// byte or a line longer than 8191 bytes with the line feed before it.
bool SplitLines(const std::string& sText, std::vector<DiffLine>& aLines);

bool SameLine(const DiffLine& a, const DiffLine& b);

// Copy/delete/insert triples; the whole script ends with a triple of zeros.
using DiffScript = std::vector<int>;

// Appends a triple, merging it into the last one where that keeps the meaning.
void AppendTriple(DiffScript& aScript, int nCopy, int nDelete, int nInsert);

// The edit script that turns the old lines into the new ones.
DiffScript MakeDiffScript(const std::vector<DiffLine>& aOld, const std::vector<DiffLine>& aNew);

// How alike two lines are: 0 = the same, 100 = nothing in common.
int LineSimilarity(const DiffLine& a, const DiffLine& b);

// Row codes for a block of changed lines.
enum : unsigned char {
    kRowDeleted = 1,   // old line only
    kRowInserted = 2,  // new line only
    kRowChanged = 3,   // old line changed into the new one
    kRowReplaced = 4,  // old line deleted and new line inserted on the same row
};

// Lines up nOld old lines with nNew new lines: one row code per output row.
std::vector<unsigned char> AlignLines(const DiffLine* pOld, int nOld, const DiffLine* pNew,
                                      int nNew);

}  // namespace vhDiff
