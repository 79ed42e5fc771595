/*
 * Makes text harmless to show on a terminal. g_f_CliEscapeControls walks the bytes: printable
 * ASCII and each well-formed UTF-8 sequence pass whole, while control characters, C1 controls and
 * stray bytes are written by AppendHex as "\xNN". g_f_CliUtf8Length measures each multi-byte
 * sequence and returns 0 for any malformed one.
 */
#include "cli/vhCliText.h"

size_t g_f_CliUtf8Length(const std::string& s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t nLen;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        nLen = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLen = 3;
        // The lead byte narrows the second byte: 0xE0 needs at least 0xA0 (no overlong three-byte
        // forms), 0xED stops at 0x9F (no surrogates), 0xF0 needs at least 0x90 and 0xF4 stops at
        // 0x8F (nothing above U+10FFFF).
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLen = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        // ASCII, continuation bytes 0x80 to 0xBF, 0xC0, 0xC1 and 0xF5 upward all land here and
        // return 0.
        return 0;
    }
    // A sequence cut off by the end of the string is malformed: "\xE2\x82" as the last two bytes
    // gives 0.
    if (i + nLen > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    // Bytes after the second only need the 10xxxxxx continuation pattern.
    for (size_t k = 2; k < nLen; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return nLen;
}

namespace {
void AppendHex(std::string& out, unsigned char c)
{
    static const char s_digits[] = "0123456789abcdef";
    out += "\\x";
    // High nibble then low nibble in lowercase: ESC (0x1B) becomes "\x1b".
    out += s_digits[c >> 4];
    out += s_digits[c & 0xF];
}
}  // namespace

std::string g_f_CliEscapeControls(const std::string& sText)
{
    std::string out;
    out.reserve(sText.size());
    for (size_t i = 0; i < sText.size();) {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        // Doubling the backslash first keeps a literal "\x1b" in the input (shown as "\\x1b")
        // apart from an escaped byte.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x80) {
            // Carriage return (0x0D) is escaped as "\x0d"; only tab and line feed pass among the
            // C0 controls.
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
                AppendHex(out, c);
            else
                out += static_cast<char>(c);
            ++i;
        } else {
            const size_t nLen = g_f_CliUtf8Length(sText, i);
            // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
            const bool bC1 =
                nLen == 2 && c == 0xC2 && static_cast<unsigned char>(sText[i + 1]) < 0xA0;
            if (nLen && !bC1) {
                out.append(sText, i, nLen);
            } else {
                // A malformed lead escapes only itself, and the next byte is examined afresh, so
                // one bad byte does not swallow valid text after it; a C1 control escapes both its
                // bytes, so U+009B becomes "\xc2\x9b".
                const size_t nBytes = nLen ? nLen : 1;
                for (size_t k = 0; k < nBytes; ++k)
                    AppendHex(out, static_cast<unsigned char>(sText[i + k]));
            }
            i += nLen ? nLen : 1;
        }
    }
    return out;
}
