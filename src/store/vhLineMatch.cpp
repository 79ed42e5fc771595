#include "store/vhLineMatch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vhDiff {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

bool SplitLines(const std::string& sText, std::vector<DiffLine>& aLines)
{
    aLines.clear();
    const size_t n = sText.size();
    if (n == 0)
        return true;
    // Line indexes are ints throughout; no record field comes near this.
    if (n > static_cast<size_t>(INT_MAX / 2))
        return false;
    const char* z = sText.c_str();

    // Count the lines first. A line is measured together with the line feed before it; a
    // line feed at the very end starts no line of its own.
    size_t nLines = 1;
    size_t iLineStart = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = z[i];
        if (c == 0)
            return false;
        if (c == '\n' && i + 1 < n) {
            if (i - iLineStart + (iLineStart > 0 ? 1 : 0) > kLengthMask)
                return false;
            ++nLines;
            iLineStart = i + 1;
        }
    }
    const size_t iLastEnd = z[n - 1] == '\n' ? n - 1 : n;
    if (iLastEnd - iLineStart + (iLineStart > 0 ? 1 : 0) > kLengthMask)
        return false;

    aLines.resize(nLines);
    const char* p = z;
    for (size_t i = 0; i < nLines; ++i) {
        DiffLine& line = aLines[i];
        line.text = p;
        size_t j = 0;
        while (p[j] != 0 && p[j] != '\n')
            ++j;
        size_t k = j;
        while (k > 0 && IsSpace(p[k - 1]))
            --k;
        // The byte after the trimmed line enters the hash too, so lines that differ in what
        // directly follows their text (a blank, the line feed, the end) are shown. At the
        // end of the text that byte is the terminating zero.
        uint32_t h = 0;
        for (size_t x = 0; x <= k; ++x)
            h = h ^ (h << 2) ^ static_cast<uint32_t>(static_cast<signed char>(p[x]));
        line.key = (h << kLengthBits) | static_cast<uint32_t>(k);
        DiffLine& bucket = aLines[line.key % nLines];
        line.next = bucket.first;
        bucket.first = static_cast<uint32_t>(i + 1);
        p += j + 1;
    }
    return true;
}

bool SameLine(const DiffLine& a, const DiffLine& b)
{
    return a.key == b.key && std::memcmp(a.text, b.text, a.key & kLengthMask) == 0;
}

void AppendTriple(DiffScript& aScript, int nCopy, int nDelete, int nInsert)
{
    const size_t n = aScript.size();
    if (n >= 3) {
        int* pLast = &aScript[n - 3];
        if (pLast[2] == 0) {
            if (pLast[1] == 0) {
                pLast[0] += nCopy;
                pLast[1] += nDelete;
                pLast[2] += nInsert;
                return;
            }
            if (nCopy == 0) {
                pLast[1] += nDelete;
                pLast[2] += nInsert;
                return;
            }
        }
        if (nCopy == 0 && nDelete == 0) {
            pLast[2] += nInsert;
            return;
        }
    }
    aScript.push_back(nCopy);
    aScript.push_back(nDelete);
    aScript.push_back(nInsert);
}

namespace {

struct LineRun {
    int x1, x2;  // A[x1, x2)
    int y1, y2;  // B[y1, y2)
};

class DiffContext {
public:
    DiffContext(const std::vector<DiffLine>& aOld, const std::vector<DiffLine>& aNew)
        : m_a(aOld.data()),
          m_nA(static_cast<int>(aOld.size())),
          m_b(aNew.data()),
          m_nB(static_cast<int>(aNew.size())),
          m_nBudget(kBaseBudget + kBudgetPerLine * (int64_t(m_nA) + m_nB))
    {
        CountRepeats(m_a, m_nA, m_aBackA, m_aFwdA);
        CountRepeats(m_b, m_nB, m_aBackB, m_aFwdB);
    }

    DiffScript Make()
    {
        int e1 = m_nA, e2 = m_nB;
        while (e1 > 0 && e2 > 0 && SameLine(m_a[e1 - 1], m_b[e2 - 1])) {
            --e1;
            --e2;
        }
        const int nMin = std::min(e1, e2);
        int s = 0;
        while (s < nMin && SameLine(m_a[s], m_b[s]))
            ++s;
        if (s > 0)
            AppendTriple(m_script, s, 0, 0);
        DiffRanges(s, e1, s, e2);
        if (e1 < m_nA)
            AppendTriple(m_script, m_nA - e1, 0, 0);
        // The end mark is appended as it stands: merging would swallow it.
        m_script.insert(m_script.end(), {0, 0, 0});
        return std::move(m_script);
    }

private:
    // Splits the ranges around their longest common run, the parts before it first. The
    // pending work is kept on a list of its own rather than the call stack, so that a long
    // text cannot exhaust the stack.
    void DiffRanges(int s1, int e1, int s2, int e2)
    {
        struct Task {
            bool bCopy;  // append a copy of s1 lines instead of diffing the ranges
            int s1, e1, s2, e2;
        };
        std::vector<Task> aTodo{{false, s1, e1, s2, e2}};
        while (!aTodo.empty()) {
            const Task t = aTodo.back();
            aTodo.pop_back();
            if (t.bCopy) {
                AppendTriple(m_script, t.s1, 0, 0);
                continue;
            }
            if (t.e1 <= t.s1) {
                if (t.e2 > t.s2)
                    AppendTriple(m_script, 0, 0, t.e2 - t.s2);
                continue;
            }
            if (t.e2 <= t.s2) {
                AppendTriple(m_script, 0, t.e1 - t.s1, 0);
                continue;
            }
            const LineRun r = m_nBudget < 0 ? LineRun{t.s1, t.s1, t.s2, t.s2}
                                            : LongestCommonRun(t.s1, t.e1, t.s2, t.e2);
            if (r.x2 > r.x1) {
                aTodo.push_back({false, r.x2, t.e1, r.y2, t.e2});
                aTodo.push_back({true, r.x2 - r.x1, 0, 0, 0});
                aTodo.push_back({false, t.s1, r.x1, t.s2, r.y1});
            } else {
                AppendTriple(m_script, 0, t.e1 - t.s1, t.e2 - t.s2);
            }
        }
    }

    // A run of equal lines in A[s1, e1) and B[s2, e2), found through the hash chains and
    // scored for length, for lying on the diagonal and for lying near the middle.
    LineRun LongestCommonRun(int s1, int e1, int s2, int e2)
    {
        double bestScore = -1e30;
        LineRun best{s1, s1, s2, s2};
        LineRun prev{s1, s1, s2, s2};
        const int mid = (s1 + e1) / 2;
        for (int i = s1; i < e1; ++i) {
            // A long chain of look-alike lines would make this quadratic: look at 12 at most.
            int nSeen = 0;
            uint32_t j1 = m_b[m_a[i].key % static_cast<uint32_t>(m_nB)].first;
            while (j1 > 0) {
                --m_nBudget;
                const int j = static_cast<int>(j1) - 1;
                if (j >= s2 && j < e2 && SameLine(m_a[i], m_b[j]))
                    break;
                if (++nSeen >= 12) {
                    j1 = 0;
                    break;
                }
                j1 = m_b[j].next;
            }
            if (j1 == 0)
                continue;
            const int j = static_cast<int>(j1) - 1;
            if (i < best.x2 && j >= best.y1 && j < best.y2)
                continue;
            if (i < prev.x2 && j >= prev.y1 && j < prev.y2)
                continue;

            LineRun r{i, i + 1, j, j + 1};
            int k = ExtendBack(r.x1, r.y1, std::min(r.x1 - s1, r.y1 - s2));
            r.x1 -= k;
            r.y1 -= k;
            k = ExtendForward(r.x2, r.y2, std::min(e1 - r.x2, e2 - r.y2));
            r.x2 += k;
            r.y2 += k;
            if (m_nBudget < 0)
                return LineRun{s1, s1, s2, s2};

            const int skew = std::abs((r.x1 - s1) - (r.y1 - s2));
            const int dist = std::abs((r.x1 + r.x2) / 2 - mid);
            const double score = (r.x2 - r.x1) - 0.05 * skew - 0.05 * dist;
            if (score > bestScore) {
                bestScore = score;
                best = r;
            } else if (r.x2 > prev.x2) {
                prev = r;
            }
        }
        if (best.x1 == best.x2 && static_cast<int64_t>(e1 - s1) * (e2 - s2) < 400)
            return ExhaustiveRun(s1, e1, s2, e2);
        return best;
    }

    // Number of equal lines before A[x] and B[y], at most n. A stretch of repeated lines
    // (blank lines, rulers) on both sides is passed in one step: the result is the same as
    // line by line, without the quadratic cost of a thousand blank lines.
    int ExtendBack(int x, int y, int n)
    {
        int k = 0;
        while (k < n) {
            --m_nBudget;
            const int p = x - 1 - k, q = y - 1 - k;
            if (!SameLine(m_a[p], m_b[q]))
                break;
            k += std::min({m_aBackA[p], m_aBackB[q], n - k});
        }
        return k;
    }

    // Number of equal lines from A[x] and B[y] on, at most n.
    int ExtendForward(int x, int y, int n)
    {
        int k = 0;
        while (k < n) {
            --m_nBudget;
            const int p = x + k, q = y + k;
            if (!SameLine(m_a[p], m_b[q]))
                break;
            k += std::min({m_aFwdA[p], m_aFwdB[q], n - k});
        }
        return k;
    }

    // aBack[i]: how many lines up to i are all equal to line i; aFwd[i] the same from i on.
    static void CountRepeats(const DiffLine* a, int n, std::vector<int>& aBack,
                             std::vector<int>& aFwd)
    {
        aBack.assign(n, 1);
        aFwd.assign(n, 1);
        for (int i = 1; i < n; ++i) {
            if (SameLine(a[i], a[i - 1]))
                aBack[i] = aBack[i - 1] + 1;
        }
        for (int i = n - 2; i >= 0; --i) {
            if (SameLine(a[i], a[i + 1]))
                aFwd[i] = aFwd[i + 1] + 1;
        }
    }

    // Every pair of lines of two small ranges; the first of the longest runs wins.
    LineRun ExhaustiveRun(int s1, int e1, int s2, int e2) const
    {
        int nBest = 0;
        int xBest = s1, yBest = s2;
        for (int i = s1; i < e1 - nBest; ++i) {
            for (int j = s2; j < e2 - nBest; ++j) {
                if (!SameLine(m_a[i], m_b[j]))
                    continue;
                if (nBest > 0 && !SameLine(m_a[i + nBest], m_b[j + nBest]))
                    continue;
                int k = 1;
                while (i + k < e1 && j + k < e2 && SameLine(m_a[i + k], m_b[j + k]))
                    ++k;
                if (k > nBest) {
                    xBest = i;
                    yBest = j;
                    nBest = k;
                }
            }
        }
        return {xBest, xBest + nBest, yBest, yBest + nBest};
    }

    // Work allowed for the search of common runs, in lines looked at. Ordinary texts use a
    // small part of it; a text built to defeat the search (long repeating patterns) runs out
    // of it, and its remaining ranges are then shown as changed without further search.
    static constexpr int64_t kBaseBudget = int64_t(1) << 25;
    static constexpr int64_t kBudgetPerLine = 256;

    const DiffLine* m_a;
    int m_nA;
    const DiffLine* m_b;
    int m_nB;
    int64_t m_nBudget;
    std::vector<int> m_aBackA, m_aFwdA, m_aBackB, m_aFwdB;
    DiffScript m_script;
};

}  // namespace

DiffScript MakeDiffScript(const std::vector<DiffLine>& aOld, const std::vector<DiffLine>& aNew)
{
    return DiffContext(aOld, aNew).Make();
}

namespace {

// The similarity score; pnWork, when given, is charged with the bytes compared.
int Similarity(const DiffLine& lineA, const DiffLine& lineB, int64_t* pnWork)
{
    const char* zA = lineA.text;
    const char* zB = lineB.text;
    int nA = lineA.Length();
    int nB = lineB.Length();
    while (nA > 0 && IsSpace(zA[0])) {
        --nA;
        ++zA;
    }
    while (nA > 0 && IsSpace(zA[nA - 1]))
        --nA;
    while (nB > 0 && IsSpace(zB[0])) {
        --nB;
        ++zB;
    }
    while (nB > 0 && IsSpace(zB[nB - 1]))
        --nB;
    // Looking at no more than 250 bytes keeps the alignment table cheap for long lines.
    nA = std::min(nA, 250);
    nB = std::min(nB, 250);
    const int avg = (nA + nB) / 2;
    if (avg == 0)
        return 0;
    if (nA == nB && std::memcmp(zA, zB, nA) == 0)
        return 0;

    // Positions are 1-based below: aFirst[c] = first position of byte c in B, aNext[j] =
    // next position holding the same byte as position j; 0 ends a list.
    unsigned char aFirst[256] = {};
    unsigned char aNext[252];
    for (int i = nB; i > 0; --i) {
        const unsigned char c = static_cast<unsigned char>(zB[i - 1]);
        aNext[i] = aFirst[c];
        aFirst[c] = static_cast<unsigned char>(i);
    }
    int best = 0;
    for (int i = 1; i <= nA - best; ++i) {
        const unsigned char c = static_cast<unsigned char>(zA[i - 1]);
        for (int j = aFirst[c]; j > 0 && j < nB - best; j = aNext[j]) {
            const int limit = std::min(nA - i, nB - j);
            int k = 1;
            while (k <= limit && zA[i + k - 1] == zB[j + k - 1])
                ++k;
            best = std::max(best, k);
            if (pnWork)
                *pnWork += k;
        }
    }
    return best > avg ? 0 : (avg - best) * 100 / avg;
}

}  // namespace

int LineSimilarity(const DiffLine& lineA, const DiffLine& lineB)
{
    return Similarity(lineA, lineB, nullptr);
}

std::vector<unsigned char> AlignLines(const DiffLine* pOld, int nOld, const DiffLine* pNew,
                                      int nNew)
{
    constexpr int64_t kAlignBudget = int64_t(1) << 26;  // bytes compared by the scores
    std::vector<unsigned char> aOut;
    // Pairs first, then the rest of the longer side: used when the table would be too big
    // or its best path too hard to read.
    auto simple = [&]() {
        const int nMin = std::min(nOld, nNew);
        aOut.assign(nMin, kRowReplaced);
        aOut.insert(aOut.end(), nOld - nMin, kRowDeleted);
        aOut.insert(aOut.end(), nNew - nMin, kRowInserted);
    };
    if (nOld == 0) {
        aOut.assign(nNew, kRowInserted);
        return aOut;
    }
    if (nNew == 0) {
        aOut.assign(nOld, kRowDeleted);
        return aOut;
    }
    if (static_cast<int64_t>(nOld) * nNew > 100000) {
        simple();
        return aOut;
    }

    // Edit distance with insert and delete costing 50 and a pairing costing the lines'
    // similarity score. One row of costs; one byte of code per cell (3 + 4 x score for a
    // pairing, which may wrap for the poor pairings allowed on the diagonal).
    const int nCols = nNew + 1;
    std::vector<unsigned char> aM(static_cast<size_t>(nOld + 1) * nCols);
    int aBuf[100];
    std::vector<int> aHeap;
    int* a = aBuf;
    if (nNew >= 99) {
        aHeap.resize(nCols);
        a = aHeap.data();
    }
    int64_t nWork = 0;
    for (int i = 0; i <= nNew; ++i) {
        aM[i] = kRowInserted;
        a[i] = i * 50;
    }
    aM[0] = 0;
    for (int j = 1; j <= nOld; ++j) {
        int p = a[0];  // the diagonal predecessor
        a[0] = p + 50;
        aM[static_cast<size_t>(j) * nCols] = kRowDeleted;
        for (int i = 1; i <= nNew; ++i) {
            int m = a[i - 1] + 50;
            int d = kRowInserted;
            if (m > a[i] + 50) {
                m = a[i] + 50;
                d = kRowDeleted;
            }
            if (m > p) {
                const int s = Similarity(pOld[j - 1], pNew[i - 1], &nWork);
                if ((s <= 63 || i == j) && m > p + s) {
                    m = p + s;
                    d = 3 + 4 * s;
                }
            }
            p = a[i];
            a[i] = m;
            aM[static_cast<size_t>(j) * nCols + i] = static_cast<unsigned char>(d);
        }
        // Lines built to defeat the score (long, few distinct bytes) can cost seconds here
        // even within 100,000 pairs: past a fixed amount of work the plain form is shown.
        if (nWork > kAlignBudget) {
            simple();
            return aOut;
        }
    }

    // Walk back from the far corner. A pairing's code may have wrapped, so its score is
    // taken again from the lines.
    int i = nNew, j = nOld;
    int nMatch = 0, nMatchScore = 0;
    while (i + j > 0) {
        const unsigned char c = aM[static_cast<size_t>(j) * nCols + i];
        if (c >= 3) {
            nMatchScore += LineSimilarity(pOld[j - 1], pNew[i - 1]);
            ++nMatch;
            --i;
            --j;
            aOut.push_back(kRowChanged);
        } else if (c == kRowInserted) {
            --i;
            aOut.push_back(kRowInserted);
        } else {
            --j;
            aOut.push_back(kRowDeleted);
        }
    }
    std::reverse(aOut.begin(), aOut.end());

    // A path much longer than either side with poor pairings reads worse than the plain form.
    const int nMax = std::max(nOld, nNew);
    if (static_cast<int64_t>(aOut.size()) * 4 > static_cast<int64_t>(nMax) * 5 &&
        (nMatch == 0 || nMatchScore / nMatch > 15))
        simple();
    return aOut;
}

}  // namespace vhDiff
