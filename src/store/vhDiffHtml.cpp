#include "store/vhDiffHtml.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vhDiff {

namespace {

// Texts are UTF-8; a continuation byte never starts a character.
bool IsCont(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

const char kTagRemoved[] = "<span style=\"color:#fc0000\">";
const char kTagAdded[] = "<span style=\"color:#00cc00\">";
const char kTagChanged[] = "<span style=\"color:#0000fc\">";
const char kTagEnd[] = "</span>";
const char kMarkerChanged[] = "<th width=\"1\">&nbsp;|&nbsp;</th>";

// The row being written, with up to two highlight ranges for the next line written into it.
class SideBySideRow {
public:
    enum : unsigned { kPad = 1, kNewline = 2 };

    SideBySideRow() { m_sLine.reserve(15 * kWidth + 200); }

    void Clear() { m_sLine.clear(); }
    const std::string& Text() const { return m_sLine; }
    void Append(const char* sz) { m_sLine += sz; }
    void AppendSpaces(int n) { m_sLine.append(n, ' '); }

    void SetRange(int iStart, int iEnd, const char* zTag)
    {
        m_iStart = iStart;
        m_iEnd = iEnd;
        m_zStart = zTag;
        m_iStart2 = m_iEnd2 = 0;
    }
    void SetNoRange() { SetRange(-1, -1, nullptr); }
    void SetSecondRange(int iStart2, int iEnd2, const char* zTag2)
    {
        m_iStart2 = iStart2;
        m_iEnd2 = iEnd2;
        m_zStart2 = zTag2;
    }

    // Moves the first range left while doing so shows the same bytes (a run of one byte).
    void ShiftLeft(const char* z)
    {
        while (m_iStart > 0 && z[m_iStart - 1] == z[m_iStart]) {
            int j = m_iStart + 1;
            while (j < m_iEnd && z[j - 1] == z[j])
                ++j;
            if (j < m_iEnd)
                break;
            --m_iStart;
            --m_iEnd;
        }
    }

    // Drops empty ranges so that an empty first range never opens a tag.
    void Simplify()
    {
        if (m_iStart2 == m_iEnd2)
            m_iStart2 = m_iEnd2 = 0;
        if (m_iStart == m_iEnd) {
            m_iStart = m_iStart2;
            m_iEnd = m_iEnd2;
            m_zStart = m_zStart2;
            m_iStart2 = m_iEnd2 = 0;
        }
        if (m_iStart == m_iEnd)
            m_iStart = m_iEnd = -1;
    }

    // Writes up to kWidth columns of the line with the current highlights.
    void WriteText(const DiffLine& line, unsigned flags)
    {
        const char* z = line.text;
        const int n = line.Length();
        // A highlight over the first kWidth bytes may end inside a character: end it after.
        SnapEnd(z, n, m_iEnd);
        SnapEnd(z, n, m_iEnd2);
        bool bOpen = false;
        int i = 0, k = 0;  // bytes read, columns used
        for (; k < kWidth && i < n; ++i, ++k) {
            const char c = z[i];
            if (i == m_iStart) {
                m_sLine += m_zStart;
                bOpen = true;
                if (m_iStart2) {
                    m_iStart = m_iStart2;
                    m_zStart = m_zStart2;
                    m_iStart2 = 0;
                }
            } else if (i == m_iEnd) {
                m_sLine += kTagEnd;
                bOpen = false;
                if (m_iEnd2) {
                    m_iEnd = m_iEnd2;
                    m_iEnd2 = 0;
                }
            }
            switch (c) {
                case '\t':
                    m_sLine += ' ';
                    while ((k & 7) != 7 && k + 1 < kWidth) {
                        m_sLine += ' ';
                        ++k;
                    }
                    break;
                case '\r':
                case '\f':
                    m_sLine += ' ';
                    break;
                case '<':
                    m_sLine += "&lt;";
                    break;
                case '>':
                    m_sLine += "&gt;";
                    break;
                case '&':
                    m_sLine += "&amp;";
                    break;
                case '"':
                    m_sLine += "&quot;";
                    break;
                default:
                    m_sLine += c;
                    if (IsCont(c))
                        --k;  // the rest of a character takes no column of its own
                    break;
            }
        }
        // The cut at kWidth columns keeps the last character whole: the rows must stay UTF-8.
        while (i < n && IsCont(z[i]))
            m_sLine += z[i++];
        if (bOpen)
            m_sLine += kTagEnd;
        if (flags & kPad) {
            for (; k < kWidth; ++k)
                m_sLine += ' ';
        }
        if (flags & kNewline)
            m_sLine += '\n';
    }

    static constexpr int kWidth = 100;

private:
    static void SnapEnd(const char* z, int n, int& iEnd)
    {
        while (iEnd > 0 && iEnd < n && IsCont(z[iEnd]))
            ++iEnd;
    }

    std::string m_sLine;
    int m_iStart = -1;
    int m_iEnd = -1;
    const char* m_zStart = nullptr;
    int m_iStart2 = 0;
    int m_iEnd2 = 0;
    const char* m_zStart2 = nullptr;
};

// The longest common substring of two middles found from up to three 4-byte probes in B:
// cheap, and good enough to show an unchanged stretch inside a changed one.
bool CommonSubstring(const char* zLeft, int nA, const char* zRight, int nB, int& a1, int& a2,
                     int& b1, int& b2)
{
    const auto* zA = reinterpret_cast<const unsigned char*>(zLeft);
    const auto* zB = reinterpret_cast<const unsigned char*>(zRight);
    if (nA < 6 || nB < 6)
        return false;
    auto word = [zB](int i) {
        return (uint32_t(zB[i]) << 24) | (uint32_t(zB[i + 1]) << 16) | (uint32_t(zB[i + 2]) << 8) |
               uint32_t(zB[i + 3]);
    };
    int aProbeAt[3];
    uint32_t aProbe[3];
    int nProbes = 1;
    aProbeAt[0] = nB / 2 - 2;
    if (nB >= 16) {
        aProbeAt[1] = nB / 4 - 2;
        aProbeAt[2] = nB * 3 / 4 - 2;
        nProbes = 3;
    }
    for (int t = 0; t < nProbes; ++t)
        aProbe[t] = word(aProbeAt[t]);

    bool bFound = false;
    a1 = a2 = b1 = b2 = 0;
    uint32_t window = (uint32_t(zA[0]) << 16) | (uint32_t(zA[1]) << 8) | zA[2];
    for (int i = 3; i < nA; ++i) {
        window = (window << 8) | zA[i];
        for (int t = 0; t < nProbes; ++t) {
            if (window != aProbe[t])
                continue;
            int as = i - 3, ae = i + 1;
            int bs = aProbeAt[t], be = aProbeAt[t] + 4;
            while (ae < nA && be < nB && zA[ae] == zB[be]) {
                ++ae;
                ++be;
            }
            while (as > 0 && bs > 0 && zA[as - 1] == zB[bs - 1]) {
                --as;
                --bs;
            }
            if (ae - as > a2 - a1) {
                a1 = as;
                a2 = ae;
                b1 = bs;
                b2 = be;
                bFound = true;
            }
        }
    }
    if (!bFound)
        return false;
    // Only whole characters count as common.
    while (a1 < a2 && IsCont(zLeft[a1])) {
        ++a1;
        ++b1;
    }
    while (a2 > a1 && ((a2 < nA && IsCont(zLeft[a2])) || (b2 < nB && IsCont(zRight[b2])))) {
        --a2;
        --b2;
    }
    return a2 > a1;
}

// One changed line: both sides on one row, with only the changed bytes highlighted.
void WriteLineChange(SideBySideRow& row, const DiffLine& left, const DiffLine& right)
{
    const char* zL = left.text;
    const char* zR = right.text;
    const int nL = left.Length();
    const int nR = right.Length();

    int nPrefix = 0;
    while (nPrefix < nL && nPrefix < nR && zL[nPrefix] == zR[nPrefix])
        ++nPrefix;
    // Highlights begin and end between characters, never inside one.
    while (nPrefix > 0 &&
           ((nPrefix < nL && IsCont(zL[nPrefix])) || (nPrefix < nR && IsCont(zR[nPrefix]))))
        --nPrefix;
    int nSuffix = 0;
    if (nPrefix < nL && nPrefix < nR) {
        while (nSuffix < nL && nSuffix < nR && zL[nL - nSuffix - 1] == zR[nR - nSuffix - 1])
            ++nSuffix;
        while (nSuffix > 0 && IsCont(zL[nL - nSuffix]))
            --nSuffix;
        if (nSuffix == nL || nSuffix == nR)
            nPrefix = 0;
    }
    if (nPrefix + nSuffix > nL)
        nPrefix = nL - nSuffix;
    if (nPrefix + nSuffix > nR)
        nPrefix = nR - nSuffix;

    row.Append("<tr>");
    row.Append("<td>");
    if (nPrefix + nSuffix == nL) {
        // Text only added on the right. Lines that differ only in what follows the trimmed
        // text get a blank marker.
        row.SetNoRange();
        row.WriteText(left, SideBySideRow::kPad);
        row.Append("<th>&nbsp;");
        row.Append(nL == nR && zL[nL] == zR[nR] ? "   " : "|&nbsp;");
        row.Append("</th>");
        row.Append("<td>");
        row.SetRange(nPrefix, nR - nSuffix, kTagAdded);
        row.WriteText(right, SideBySideRow::kNewline);
        return;
    }
    if (nPrefix + nSuffix == nR) {
        // Text only removed on the left.
        row.SetRange(nPrefix, nL - nSuffix, kTagRemoved);
        row.WriteText(left, SideBySideRow::kPad);
        row.Append(kMarkerChanged);
        row.Append("<td>");
        row.SetNoRange();
        row.WriteText(right, SideBySideRow::kNewline);
        return;
    }

    const int nMidL = nL - nPrefix - nSuffix;
    const int nMidR = nR - nPrefix - nSuffix;
    int a1, a2, b1, b2;
    if (nMidL > 5 && nMidR > 5 &&
        CommonSubstring(zL + nPrefix, nMidL, zR + nPrefix, nMidR, a1, a2, b1, b2)) {
        // A stretch in the middle stayed: highlight what lies before and after it.
        row.SetRange(nPrefix, nPrefix + a1, b1 > 0 ? kTagChanged : kTagRemoved);
        if (b1 == 0)
            row.ShiftLeft(zL);
        row.SetSecondRange(nPrefix + a2, nL - nSuffix, b2 == nMidR ? kTagRemoved : kTagChanged);
        row.Simplify();
        row.WriteText(left, SideBySideRow::kPad);
        row.Append(kMarkerChanged);
        row.Append("<td>");
        row.SetRange(nPrefix, nPrefix + b1, a1 > 0 ? kTagChanged : kTagAdded);
        if (a1 == 0)
            row.ShiftLeft(zR);
        row.SetSecondRange(nPrefix + b2, nR - nSuffix, a2 == nMidL ? kTagAdded : kTagChanged);
        row.Simplify();
        row.WriteText(right, SideBySideRow::kNewline);
        return;
    }

    row.SetRange(nPrefix, nL - nSuffix, kTagChanged);
    row.WriteText(left, SideBySideRow::kPad);
    row.Append(kMarkerChanged);
    row.Append("<td>");
    row.SetRange(nPrefix, nR - nSuffix, kTagChanged);
    row.WriteText(right, SideBySideRow::kNewline);
}

// Where the rows go: a stream, or a text grown in place.
struct TextSink {
    std::string& m_s;
    TextSink& operator<<(const std::string& s)
    {
        m_s += s;
        return *this;
    }
    TextSink& operator<<(const char* sz)
    {
        m_s += sz;
        return *this;
    }
};

template <class Out>
void WriteRows(const std::string& sOld, const std::string& sNew, Out& out)
{
    std::vector<DiffLine> aA, aB;
    // A text that cannot be split compares as empty: SplitLines leaves no lines then.
    SplitLines(sOld, aA);
    SplitLines(sNew, aB);
    DiffScript aScript = MakeDiffScript(aA, aB);
    while (aScript.size() >= 3 && aScript[aScript.size() - 1] == 0 &&
           aScript[aScript.size() - 2] == 0)
        aScript.resize(aScript.size() - 3);

    constexpr int kWidth = SideBySideRow::kWidth;
    SideBySideRow row;
    int a = 0, b = 0;  // next line of each text
    for (size_t r = 0; r < aScript.size(); r += 3) {
        // No context lines: the copied lines are skipped.
        a += aScript[r];
        b += aScript[r];
        int nDel = aScript[r + 1];
        int nIns = aScript[r + 2];
        const std::vector<unsigned char> aCodes =
            AlignLines(aA.data() + a, nDel, aB.data() + b, nIns);
        for (size_t j = 0; nDel + nIns > 0; ++j) {
            row.Clear();
            switch (aCodes[j]) {
                case kRowDeleted:
                    out << "<tr>\n";
                    row.Append("<td>");
                    row.SetRange(0, kWidth, kTagRemoved);
                    row.WriteText(aA[a], SideBySideRow::kPad);
                    row.Append("<th width=\"1\">&nbsp;");
                    row.Append("&lt");
                    row.Append(";&nbsp;</th>");
                    out << row.Text() << "<td>&nbsp;</td>\n";
                    ++a;
                    --nDel;
                    break;
                case kRowInserted:
                    out << "<tr><td>&nbsp;</td>\n";
                    row.AppendSpaces(kWidth + 7);
                    row.Append("<th width=\"1\">&nbsp;");
                    row.Append("&gt;");
                    row.Append("&nbsp;</th>");
                    row.Append("<td>");
                    row.SetRange(0, kWidth, kTagAdded);
                    row.WriteText(aB[b], SideBySideRow::kNewline);
                    out << row.Text();
                    ++b;
                    --nIns;
                    break;
                case kRowChanged:
                    WriteLineChange(row, aA[a], aB[b]);
                    out << row.Text();
                    ++a;
                    ++b;
                    --nDel;
                    --nIns;
                    break;
                default:
                    out << "<tr>\n";
                    row.Append("<td>");
                    row.SetRange(0, kWidth, kTagRemoved);
                    row.WriteText(aA[a], SideBySideRow::kPad);
                    row.Append(kMarkerChanged);
                    row.Append("<td>");
                    row.SetRange(0, kWidth, kTagAdded);
                    row.WriteText(aB[b], SideBySideRow::kNewline);
                    out << row.Text();
                    ++a;
                    ++b;
                    --nDel;
                    --nIns;
                    break;
            }
        }
    }
}

}  // namespace

}  // namespace vhDiff

void g_f_DiffHtml(const std::string& sOld, const std::string& sNew, std::ostream& out)
{
    vhDiff::WriteRows(sOld, sNew, out);
}

std::string g_f_DiffHtml(const std::string& sOld, const std::string& sNew)
{
    std::string sRows;
    vhDiff::TextSink sink{sRows};
    vhDiff::WriteRows(sOld, sNew, sink);
    return sRows;
}
