#pragma once
// Line matching for the side-by-side comparison: two texts split into keyed lines, the
// edit script that turns the old lines into the new ones, and the pairing of the lines of
// a changed block. No HTML here; vhDiffHtml.h renders the result.
#include <cstdint>
#include <string>
#include <vector>

// The steps of the comparison; the rendering and the tests reach them here.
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

// Whether two lines are the same up to trailing white space (same key, same bytes).
bool SameLine(const DiffLine& a, const DiffLine& b);

// Copy/delete/insert triples; the whole script ends with a triple of zeros.
using DiffScript = std::vector<int>;

// Appends a triple, merging it into the last one where that keeps the meaning.
void AppendTriple(DiffScript& aScript, int nCopy, int nDelete, int nInsert);

// The edit script that turns the old lines into the new ones: copy/delete/insert triples
// in order, ending with the triple of zeros. Lines compare by SameLine; both vectors come
// from SplitLines. Never fails; texts that would take too long to compare exactly get a
// script that is valid but not minimal.
DiffScript MakeDiffScript(const std::vector<DiffLine>& aOld, const std::vector<DiffLine>& aNew);

// How alike two lines are: 0 = the same, 100 = nothing in common. Leading and trailing
// white space does not count, and only the first 250 bytes of each line are looked at.
int LineSimilarity(const DiffLine& a, const DiffLine& b);

// Row codes for a block of changed lines.
enum : unsigned char {
    kRowDeleted = 1,   // old line only
    kRowInserted = 2,  // new line only
    kRowChanged = 3,   // old line changed into the new one
    kRowReplaced = 4,  // old line deleted and new line inserted on the same row
};

// Lines up nOld old lines with nNew new lines (a block the edit script deleted and
// inserted): one row code per output row, every old and every new line used once, in
// order. Pairs lines by LineSimilarity where that reads well, else falls back to pairing
// them in order (also for blocks too large to score).
std::vector<unsigned char> AlignLines(const DiffLine* pOld, int nOld, const DiffLine* pNew,
                                      int nNew);

}  // namespace vhDiff
