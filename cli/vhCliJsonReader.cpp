/*
 * Parses the JSON subset the program reads. A cursor m_i walks the text, Peek and Take skip blanks
 * before each step, and String decodes quoted text to UTF-8. Every failure goes through Fail,
 * which adds the line and column that Where computes. StringObject drives these for one flat
 * object of strings; other callers drive them for shapes of their own.
 */
#include "cli/vhCliJsonReader.h"

#include <cstdint>

#include "cli/vhCliError.h"

namespace {
// Encodes a code point in one to four UTF-8 bytes; e.g. 0xE9 is under 0x800 and becomes 0xC3 0xA9.
void AppendUtf8(std::string& s, uint32_t n)
{
    if (n < 0x80) {
        s += static_cast<char>(n);
    } else if (n < 0x800) {
        s += static_cast<char>(0xC0 | (n >> 6));
        s += static_cast<char>(0x80 | (n & 0x3F));
    } else if (n < 0x10000) {
        s += static_cast<char>(0xE0 | (n >> 12));
        s += static_cast<char>(0x80 | ((n >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (n & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (n >> 18));
        s += static_cast<char>(0x80 | ((n >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((n >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (n & 0x3F));
    }
}
}  // namespace

CvhCliJsonReader::CvhCliJsonReader(const std::string& sText, const std::string& sWhat)
    : m_s(sText), m_sWhat(sWhat)
{
}

void CvhCliJsonReader::SkipBlanks()
{
    while (m_i < m_s.size() &&
           (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r'))
        ++m_i;
}

char CvhCliJsonReader::Peek()
{
    SkipBlanks();
    return m_i < m_s.size() ? m_s[m_i] : '\0';
}

bool CvhCliJsonReader::Take(char c)
{
    // Peek yields '\0' at the end, so the bounds test keeps Take('\0') from succeeding there.
    if (Peek() != c || m_i >= m_s.size())
        return false;
    ++m_i;
    return true;
}

void CvhCliJsonReader::Expect(char c)
{
    if (!Take(c))
        Fail(std::string("expected '") + c + "'");
}

void CvhCliJsonReader::End()
{
    SkipBlanks();
    if (m_i != m_s.size())
        Fail("unexpected text after the object");
}

// " (line L, column C)" of the current position (columns count bytes).
std::string CvhCliJsonReader::Where() const
{
    size_t nLine = 1, nColumn = 1;
    for (size_t k = 0; k < m_i && k < m_s.size(); ++k) {
        if (m_s[k] == '\n') {
            ++nLine;
            nColumn = 1;
        } else {
            ++nColumn;
        }
    }
    return " (line " + std::to_string(nLine) + ", column " + std::to_string(nColumn) + ")";
}

void CvhCliJsonReader::Fail(const std::string& sWhy) const
{
    throw CvhCliError("bad JSON in " + m_sWhat + ": " + sWhy + Where());
}

unsigned CvhCliJsonReader::Hex4()
{
    // Checked first so the loop never reads past the text; a bad digit fails with m_i already past
    // it.
    if (m_s.size() - m_i < 4)
        Fail("\\u needs four hexadecimal digits");
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = m_s[m_i++];
        n <<= 4;
        if (c >= '0' && c <= '9')
            n |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            n |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            n |= static_cast<unsigned>(c - 'A' + 10);
        else
            Fail("\\u needs four hexadecimal digits");
    }
    return n;
}

std::string CvhCliJsonReader::String()
{
    if (Peek() != '"')
        Fail("expected a text in double quotes");
    ++m_i;
    std::string s;
    for (;;) {
        if (m_i >= m_s.size())
            Fail("a string is not closed");
        const unsigned char c = static_cast<unsigned char>(m_s[m_i]);
        if (c == '"') {
            ++m_i;
            return s;
        }
        // Bytes at or above 0x20 are copied as they stand, with no check of their UTF-8 form.
        if (c < 0x20)
            Fail("a control character inside a string must be written as an escape");
        if (c != '\\') {
            s += static_cast<char>(c);
            ++m_i;
            continue;
        }
        if (++m_i >= m_s.size())
            Fail("a string is not closed");
        const char e = m_s[m_i++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                s += e;
                break;
            case 'b':
                s += '\b';
                break;
            case 'f':
                s += '\f';
                break;
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case 'u': {
                uint32_t n = Hex4();
                if (n >= 0xDC00 && n <= 0xDFFF)
                    Fail("a \\u escape holds a lone low surrogate");
                if (n >= 0xD800 && n <= 0xDBFF) {
                    // The low half follows at once: no blanks inside a string.
                    if (m_s.compare(m_i, 2, "\\u") != 0)
                        Fail("a \\u escape holds a high surrogate without its low one");
                    m_i += 2;
                    const uint32_t nLow = Hex4();
                    if (nLow < 0xDC00 || nLow > 0xDFFF)
                        Fail("a \\u escape holds a high surrogate without its low one");
                    n = 0x10000 + ((n - 0xD800) << 10) + (nLow - 0xDC00);
                }
                if (n == 0) {
                    m_i -= 6;
                    Fail("a \\u0000 escape: a text cannot hold a zero character");
                }
                AppendUtf8(s, n);
                break;
            }
            default:
                // Steps back onto the escape letter so the position names it.
                --m_i;
                Fail("unknown escape in a string");
        }
    }
}

std::vector<std::pair<std::string, std::string>> CvhCliJsonReader::StringObject(
    const std::string& sText, const std::string& sWhat)
{
    CvhCliJsonReader r(sText, sWhat);
    std::vector<std::pair<std::string, std::string>> v;
    // Peek's '\0' tells empty or blank input apart from input that starts with something other
    // than a brace.
    const char c = r.Peek();
    if (c == '\0')
        r.Fail("no JSON object");
    if (c != '{')
        r.Fail("expected an object '{'");
    r.Take('{');
    // An empty object is accepted and yields no members.
    if (r.Take('}')) {
        r.End();
        return v;
    }
    for (;;) {
        if (r.Peek() != '"')
            r.Fail("expected a field name in double quotes");
        std::string sName = r.String();
        if (!r.Take(':'))
            r.Fail("expected ':' after the field name");
        // A value that is not a string raises its own message, without the bad JSON prefix but
        // still with the position.
        if (r.Peek() != '"')
            throw CvhCliError("field '" + sName + "' in " + sWhat + " needs a string value" +
                              r.Where());
        std::string sValue = r.String();
        // Names are not checked for repeats here; a name written twice yields two members.
        v.emplace_back(std::move(sName), std::move(sValue));
        if (r.Take('}')) {
            r.End();
            return v;
        }
        // A comma followed by } fails at the next field-name check, so trailing commas are
        // refused.
        if (!r.Take(','))
            r.Fail("expected ',' or '}'");
    }
}
