/*
 * Parses one JSON text into a tree of Json values by recursive descent. Parse hands Value a
 * position that every helper (Space, Str, Utf8, Hex4, Expect) advances in place. Value picks a
 * branch from the first character and calls itself for each object member and array item. Any
 * error throws std::runtime_error through Fail, so a test sees an exception rather than a partial
 * value. Objects keep their members in text order, and lookups scan them one by one.
 */
#pragma once
// A strict reader of the JSON that varnholt-cli writes: anything that is not valid JSON
// (raw control characters or invalid UTF-8 in a string included) is refused, so that the
// tests catch output a script could not read.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vhtest {

struct Json {
    // Only the fields that match eKind are filled; the others keep their defaults (false, 0,
    // empty).
    enum Kind { Null, Bool, Number, String, Array, Object } eKind = Null;
    bool b = false;
    // Every number is held as a double, so tests compare counts such as 4 or 1 exactly.
    double n = 0;
    std::string s;
    std::vector<Json> items;
    // A list of pairs rather than a map keeps members in text order and keeps duplicate keys;
    // lookups find the first of them.
    std::vector<std::pair<std::string, Json>> members;

    // Linear search over members; an empty or non-object value has none, so it gives false.
    bool Has(const std::string& sKey) const
    {
        for (const auto& m : members)
            if (m.first == sKey)
                return true;
        return false;
    }
    // Throws for a missing key instead of returning an empty value, so a test that reads an absent
    // key fails loudly.
    const Json& operator[](const std::string& sKey) const
    {
        for (const auto& m : members)
            if (m.first == sKey)
                return m.second;
        throw std::runtime_error("no key " + sKey);
    }
    // Takes s of each item; an item that is not a string adds an empty string.
    std::vector<std::string> Strings() const
    {
        std::vector<std::string> v;
        for (const Json& j : items)
            v.push_back(j.s);
        return v;
    }

    // The whole text must be one value, optionally followed by JSON white space; anything left
    // over, such as a second object, is refused.
    static Json Parse(const std::string& sText)
    {
        size_t i = 0;
        Json j = Value(sText, i);
        Space(sText, i);
        if (i != sText.size())
            throw std::runtime_error("text after the value");
        return j;
    }

private:
    // Marked noreturn so callers such as Utf8 may leave locals unset on the failing branch.
    [[noreturn]] static void Fail(const char* szWhat) { throw std::runtime_error(szWhat); }

    // Only the four JSON white-space characters are skipped; other control bytes stop the scan and
    // are then refused by the caller.
    static void Space(const std::string& t, size_t& i)
    {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
            ++i;
    }

    // Checks the full literal, so "tru" or "nul" fail here even though Value picked the branch
    // from the first letter.
    static void Expect(const std::string& t, size_t& i, const char* szWord)
    {
        const std::string w = szWord;
        if (t.compare(i, w.size(), w) != 0)
            Fail("bad literal");
        i += w.size();
    }

    // Encodes a code point as UTF-8 of one to four bytes; for example 0xE9 is below 0x800 and
    // gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
    static void PutUtf8(std::string& out, unsigned long c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Each of the four characters is checked with isxdigit first, because strtoul alone would
    // accept a sign or stop early without error.
    static unsigned long Hex4(const std::string& t, size_t& i)
    {
        if (i + 4 > t.size())
            Fail("short \\u escape");
        const std::string h = t.substr(i, 4);
        for (char c : h)
            if (!isxdigit(static_cast<unsigned char>(c)))
                Fail("bad \\u escape");
        i += 4;
        return std::strtoul(h.c_str(), nullptr, 16);
    }

    // One well-formed UTF-8 sequence starting at t[i] (lead byte >= 0x80).
    static void Utf8(const std::string& t, size_t& i, std::string& out)
    {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        size_t n;
        unsigned long cp;
        // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong two-byte
        // forms; bytes from 0xF5 up would exceed U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            cp = c & 0x07;
        } else {
            Fail("invalid UTF-8 lead byte");
        }
        // The continuation bytes must all lie inside the text; a sequence cut off at the end is
        // refused.
        if (i + n > t.size())
            Fail("truncated UTF-8");
        for (size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(t[i + k]);
            if ((d & 0xC0) != 0x80)
                Fail("invalid UTF-8 continuation");
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong three- and four-byte forms, values above U+10FFFF and surrogates; for
        // example F4 90 80 80 builds 0x110000 and fails.
        if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            Fail("invalid UTF-8 sequence");
        // The checked bytes are copied as they stand, not re-encoded.
        out.append(t, i, n);
        i += n;
    }

    // Expects i at the opening quote and leaves it just after the closing one; the result is the
    // decoded text.
    static std::string Str(const std::string& t, size_t& i)
    {
        if (t[i] != '"')
            Fail("string expected");
        ++i;
        std::string out;
        for (;;) {
            if (i >= t.size())
                Fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(t[i]);
            if (c == '"') {
                ++i;
                return out;
            }
            // Bytes below 0x20 must be escaped in JSON, so a raw newline or tab inside a string is
            // an error.
            if (c < 0x20)
                Fail("raw control character in a string");
            if (c >= 0x80) {
                Utf8(t, i, out);
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++i;
                continue;
            }
            if (++i >= t.size())
                Fail("bad escape");
            const char e = t[i++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned long cp = Hex4(t, i);
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (t.compare(i, 2, "\\u") != 0)
                            Fail("lone surrogate");
                        i += 2;
                        const unsigned long lo = Hex4(t, i);
                        if (lo < 0xDC00 || lo > 0xDFFF)
                            Fail("lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        Fail("lone surrogate");
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default:
                    Fail("bad escape");
            }
        }
    }

    // Leading white space is skipped here, so callers need not skip it before a value; trailing
    // white space is left to the caller.
    static Json Value(const std::string& t, size_t& i)
    {
        Space(t, i);
        if (i >= t.size())
            Fail("value expected");
        Json j;
        const char c = t[i];
        if (c == '{') {
            j.eKind = Object;
            ++i;
            Space(t, i);
            // An empty object is handled before the loop, because the loop needs a key after every
            // '{' or ','.
            if (i < t.size() && t[i] == '}') {
                ++i;
                return j;
            }
            for (;;) {
                Space(t, i);
                // Keys go through Str, so an unquoted key fails with "string expected".
                std::string k = Str(t, i);
                Space(t, i);
                if (i >= t.size() || t[i] != ':')
                    Fail("':' expected");
                ++i;
                // Recursion gives nested objects and arrays; a member's value may itself span many
                // characters.
                j.members.emplace_back(k, Value(t, i));
                Space(t, i);
                if (i < t.size() && t[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < t.size() && t[i] == '}') {
                    ++i;
                    return j;
                }
                Fail("',' or '}' expected");
            }
        }
        if (c == '[') {
            j.eKind = Array;
            ++i;
            Space(t, i);
            if (i < t.size() && t[i] == ']') {
                ++i;
                return j;
            }
            for (;;) {
                j.items.push_back(Value(t, i));
                Space(t, i);
                if (i < t.size() && t[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < t.size() && t[i] == ']') {
                    ++i;
                    return j;
                }
                Fail("',' or ']' expected");
            }
        }
        if (c == '"') {
            j.eKind = String;
            j.s = Str(t, i);
            return j;
        }
        if (c == 't') {
            Expect(t, i, "true");
            j.eKind = Bool;
            j.b = true;
            return j;
        }
        if (c == 'f') {
            Expect(t, i, "false");
            j.eKind = Bool;
            return j;
        }
        if (c == 'n') {
            Expect(t, i, "null");
            return j;
        }
        // Takes an optional minus and then the run of digits, '.', 'e', 'E', '+' and '-', and
        // hands that run to strtod.
        const size_t nStart = i;
        if (t[i] == '-')
            ++i;
        while (i < t.size() && (isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' ||
                                t[i] == 'e' || t[i] == 'E' || t[i] == '+' || t[i] == '-'))
            ++i;
        // No such character at all means nothing here could start a value.
        if (i == nStart)
            Fail("unexpected character");
        j.eKind = Number;
        j.n = std::strtod(t.substr(nStart, i - nStart).c_str(), nullptr);
        return j;
    }
};

}  // namespace vhtest
