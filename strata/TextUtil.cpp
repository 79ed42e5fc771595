/*
 * Small text helpers for the rest of the program: time-based identifiers, trimming, replacing,
 * splitting, hexadecimal, Base64 and percent encoding, and plausibility checks for e-mail
 * addresses and UTF-8. UniqueId joins GetTimeOfDay with a draw from one process-wide random
 * generator, and MakeId passes such an identifier through DCipher::TextDigest and shortens the
 * result. That generator is the only shared state: it is built on first use and every draw holds
 * its mutex. UrlEncode turns three HTML entities back into characters before it escapes the bytes
 * NeedsPercent picks, while PercentEncode escapes everything outside the unreserved set.
 */
#include "strata/TextUtil.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

#include "strata/Cipher.h"

namespace Strata {

namespace {

// One generator for the whole program, seeded once. Documents and records are
// made on worker threads too, so it is guarded. The random device is mixed
// into the time seed so that two programs started in the same second (the
// desktop program and the command line) do not draw the same numbers.
class CIdRandom {
public:
    // std::mt19937 is not safe for concurrent use, so each draw holds the lock; the mask clears
    // the top bit so the value stays within 31 bits, e.g. a raw 0xFFFFFFFF is returned as
    // 0x7FFFFFFF.
    static uint32_t Next()
    {
        // A function-local static is built once, on the first call, and the language makes that
        // first construction thread-safe.
        static CIdRandom s_oRandom;
        std::lock_guard<std::mutex> lock(s_oRandom.m_mutex);
        return s_oRandom.m_gen() & 0x7FFFFFFFu;
    }

private:
    CIdRandom()
    {
        const auto nNow = std::chrono::system_clock::now().time_since_epoch();
        // Starts at 0 so that a throwing random device leaves a defined value in the seed.
        uint32_t nDevice = 0;
        try {
            // std::random_device may throw when no entropy source is available; catching the
            // exception keeps the generator usable.
            nDevice = std::random_device()();
        } catch (...) {
            // Without a device the time seed alone has to do.
        }
        // Whole seconds, the raw clock count cut to 32 bits and the device value; seed_seq spreads
        // these three over the whole generator state.
        std::seed_seq seq{
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(nNow).count()),
            static_cast<uint32_t>(nNow.count()), nDevice};
        m_gen.seed(seq);
    }

    std::mutex m_mutex;
    std::mt19937 m_gen;
};

bool NeedsPercent(unsigned char c)
{
    // Control bytes, space, DEL and every non-ASCII byte: a raw high byte is not
    // valid in a request line, and half-encoded UTF-8 would reach the server mangled.
    if (c <= 0x20 || c >= 0x7F) {
        // Zero is also caught here, which matters because std::strchr would otherwise match the
        // string's terminating NUL and report it as special.
        return true;
    }
    // Bytes with a meaning in URLs and forms. '+' is included because form
    // decoders read it as a space, which would alter passwords.
    return std::strchr("\"#&+/:<=>?@[\\]^`{|}~", c) != nullptr;
}

}  // namespace

void GetTimeOfDay(int64_t& nSeconds, int64_t& nMicroseconds)
{
    const auto nSinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Microseconds are derived from milliseconds, so they are always a multiple of 1000: 5123 ms
    // gives 5 s and 123000 us.
    const int64_t nMs = std::chrono::duration_cast<std::chrono::milliseconds>(nSinceEpoch).count();
    nSeconds = nMs / 1000;
    nMicroseconds = (nMs % 1000) * 1000;
}

std::string UniqueId(const std::string& sPrefix)
{
    int64_t nSec = 0;
    int64_t nUsec = 0;
    GetTimeOfDay(nSec, nUsec);
    // nUsec / 1000 is the millisecond part again; with prefix "r", 5123 ms and a draw of 42 the
    // result is "r5.123.42".
    return sPrefix + std::to_string(nSec) + "." + std::to_string(nUsec / 1000) + "." +
           std::to_string(CIdRandom::Next());
}

std::string MakeId(size_t nLen)
{
    if (nLen == 0) {
        // A length of zero falls back to the default of 10.
        nLen = 10;
    }
    std::string sId = DCipher::TextDigest(UniqueId());
    // The digest is cut only when it is longer than nLen; a larger nLen returns it whole.
    if (nLen < sId.size()) {
        sId.resize(nLen);
    }
    return sId;
}

void TrimLeft(std::string& sText, const char* szChars)
{
    // When every character is in szChars, find_first_not_of gives npos and erase(0, npos) empties
    // the string.
    sText.erase(0, sText.find_first_not_of(szChars));
}

void TrimRight(std::string& sText, const char* szChars)
{
    const size_t nLast = sText.find_last_not_of(szChars);
    // npos means the text is empty or consists only of trim characters, so everything goes;
    // otherwise the last kept character stays.
    sText.erase(nLast == std::string::npos ? 0 : nLast + 1);
}

void Trim(std::string& sText, const char* szChars)
{
    TrimRight(sText, szChars);
    TrimLeft(sText, szChars);
}

void ReplaceChar(std::string& sText, char cFrom, char cTo)
{
    for (char& c : sText) {
        if (c == cFrom) {
            c = cTo;
        }
    }
}

void ReplaceAll(std::string& sText, const std::string& sFrom, const std::string& sTo)
{
    // An empty pattern would match at every position without ever advancing, so the loop would
    // never end.
    if (sFrom.empty()) {
        return;
    }
    size_t nPos = 0;
    while ((nPos = sText.find(sFrom, nPos)) != std::string::npos) {
        sText.replace(nPos, sFrom.size(), sTo);
        // The search resumes after the inserted text so that sTo is never matched again: replacing
        // "a" with "aa" in "a" gives "aa" and stops.
        nPos += sTo.size();
    }
}

void Split(const std::string& sText, char cSeparator, std::vector<std::string>& vList)
{
    size_t nStart = 0;
    while (nStart < sText.size()) {
        size_t nEnd = sText.find(cSeparator, nStart);
        if (nEnd == std::string::npos) {
            nEnd = sText.size();
        }
        // Pieces left empty by leading, trailing or adjacent separators are skipped, so ",a,,b,"
        // yields "a" and "b"; vList is appended to and never cleared.
        if (nEnd > nStart) {
            vList.emplace_back(sText, nStart, nEnd - nStart);
        }
        nStart = nEnd + 1;
    }
}

std::string HexEncode(const void* pData, size_t nLen)
{
    static const char kDigits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(pData);
    std::string s;
    s.reserve(nLen * 2);
    for (size_t i = 0; i < nLen; ++i) {
        // High nibble first, so the byte 0xA5 becomes "a5".
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HexDecode(const std::string& sHex, std::string& sBytes)
{
    // Cleared up front so every refusal returns with sBytes empty.
    sBytes.clear();
    if (sHex.size() % 2)
        return false;
    std::string s;
    s.reserve(sHex.size() / 2);
    for (size_t i = 0; i < sHex.size(); i += 2) {
        const int nHigh = HexDigitValue(sHex[i]), nLow = HexDigitValue(sHex[i + 1]);
        // Digits are collected in a local string, so a bad digit midway leaves sBytes empty rather
        // than half filled.
        if (nHigh < 0 || nLow < 0)
            return false;
        s += static_cast<char>(nHigh * 16 + nLow);
    }
    sBytes = std::move(s);
    return true;
}

std::string Base64Encode(const void* pData, size_t nLen)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    std::string sOut;
    // Four characters for each started group of three bytes; 5 bytes reserve 8.
    sOut.reserve((nLen + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= nLen; i += 3) {
        const uint32_t n = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        sOut += kAlphabet[n >> 18];
        sOut += kAlphabet[(n >> 12) & 63];
        sOut += kAlphabet[(n >> 6) & 63];
        sOut += kAlphabet[n & 63];
    }
    if (i < nLen) {
        // One leftover byte gives two characters and "==", two give three and "=": "M" becomes
        // "TQ==" and "Ma" becomes "TWE=".
        const bool bTwo = nLen - i == 2;
        const uint32_t n = (uint32_t(p[i]) << 16) | (bTwo ? uint32_t(p[i + 1]) << 8 : 0);
        sOut += kAlphabet[n >> 18];
        sOut += kAlphabet[(n >> 12) & 63];
        sOut += bTwo ? kAlphabet[(n >> 6) & 63] : '=';
        sOut += '=';
    }
    return sOut;
}

std::string PercentEncode(const std::string& sValue)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string sOut;
    sOut.reserve(sValue.size() * 3);
    for (const char ch : sValue) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        // Anything else, including space and every byte above 0x7F, becomes %XY: space gives "%20"
        // and 0xC3 gives "%C3".
        if (bPlain) {
            sOut += ch;
        } else {
            sOut += '%';
            sOut += kHex[c >> 4];
            sOut += kHex[c & 0x0F];
        }
    }
    return sOut;
}

std::string UrlEncode(const std::string& sValue)
{
    std::string sText = sValue;
    ReplaceAll(sText, "&gt;", ">");
    ReplaceAll(sText, "&lt;", "<");
    // "&amp;" is decoded last so that "&amp;gt;" ends as the text "&gt;" and is not turned into
    // ">".
    ReplaceAll(sText, "&amp;", "&");

    static const char kHex[] = "0123456789ABCDEF";
    std::string sOut;
    sOut.reserve(sText.size() * 3);
    for (const char ch : sText) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // A percent sign is always encoded: a value that happens to hold "%41"
        // must arrive as typed, not decoded to "A".
        if (c == '%' || NeedsPercent(c)) {
            sOut += '%';
            sOut += kHex[c >> 4];
            sOut += kHex[c & 0x0F];
        } else {
            // Characters NeedsPercent does not list, such as "!", "*", "(", ")", ",", ";" and "$",
            // pass as they are, while "~" is escaped here although PercentEncode keeps it.
            sOut += ch;
        }
    }
    return sOut;
}

bool IsValidEmail(const std::string& sText)
{
    const size_t nAt = sText.find('@');
    if (nAt == std::string::npos || nAt < 2) {
        return false;
    }
    const size_t nDot = sText.find('.', nAt + 1);
    return nDot != std::string::npos && sText.size() - nDot - 1 >= 2;
}

bool IsValidUtf8(const std::string& sText)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText.data());
    const size_t n = sText.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t nExtra;
        // The second byte's range excludes overlong forms (E0, F0), surrogates (ED)
        // and code points above U+10FFFF (F4); C0, C1 and F5..FF never lead.
        unsigned char bLow = 0x80;
        unsigned char bHigh = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            nExtra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            nExtra = 2;
            if (c == 0xE0) {
                bLow = 0xA0;
            } else if (c == 0xED) {
                bHigh = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            nExtra = 3;
            if (c == 0xF0) {
                bLow = 0x90;
            } else if (c == 0xF4) {
                bHigh = 0x8F;
            }
        } else {
            return false;
        }
        // n - i - 1 counts the bytes after the lead byte and cannot wrap because i < n; a trailing
        // "E2 82" has 1 left where 2 are needed.
        if (n - i - 1 < nExtra) {
            return false;
        }
        // Only the second byte has a range that depends on the lead: "ED A0 80" fails here because
        // A0 is above 9F.
        if (p[i + 1] < bLow || p[i + 1] > bHigh) {
            return false;
        }
        // Any further bytes only need to be ordinary continuation bytes, 80 to BF.
        for (size_t k = 2; k <= nExtra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) {
                return false;
            }
        }
        i += nExtra + 1;
    }
    return true;
}

}  // namespace Strata
