#include "dbipp/UnicodeExtension.h"

#include <sqlite3.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace DBIpp {

namespace {

// ----------------------------------------------------------------------------
// Per-connection state. A UCaseMap caches its title-case break iterator and may
// not be shared between threads; a connection's functions are never run by two
// threads at once, so one per connection suffices. Every function registered
// with it holds a reference; SQLite drops them when the connection closes.

struct CConnState {
    UCaseMap* m_pCaseMap = nullptr;
    std::atomic<int> m_nRefs{0};

    ~CConnState()
    {
        if (m_pCaseMap)
            ucasemap_close(m_pCaseMap);
    }
};

void ReleaseState(void* p)
{
    auto* pState = static_cast<CConnState*>(p);
    if (--pState->m_nRefs == 0)
        delete pState;
}

CConnState* State(sqlite3_context* pCtx)
{
    return static_cast<CConnState*>(sqlite3_user_data(pCtx));
}

bool IsAscii(const char* p, int n)
{
    for (int i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

// The text argument of a one-argument function; false when the result has been
// set already (NULL in, NULL out, or out of memory).
bool TextArg(sqlite3_context* pCtx, sqlite3_value* pValue, const char*& p, int& n)
{
    if (sqlite3_value_type(pValue) == SQLITE_NULL) {
        sqlite3_result_null(pCtx);
        return false;
    }
    p = reinterpret_cast<const char*>(sqlite3_value_text(pValue));
    if (!p) {
        sqlite3_result_error_nomem(pCtx);
        return false;
    }
    n = sqlite3_value_bytes(pValue);
    return true;
}

// Runs an ICU conversion that writes into a caller buffer and reports the size
// it needs when the buffer is too small. Sets the function's result.
template <class TMap>
void ResultFromUtf8Map(sqlite3_context* pCtx, int64_t nGuess, TMap fnMap)
{
    constexpr int64_t nMax = std::numeric_limits<int32_t>::max();
    int64_t nCapacity = nGuess < 1 ? 1 : (nGuess > nMax ? nMax : nGuess);
    for (int nAttempt = 0; nAttempt < 2; ++nAttempt) {
        char* pOut = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(nCapacity)));
        if (!pOut) {
            sqlite3_result_error_nomem(pCtx);
            return;
        }
        UErrorCode nErr = U_ZERO_ERROR;
        const int32_t nLen = fnMap(pOut, static_cast<int32_t>(nCapacity), &nErr);
        if (nErr == U_BUFFER_OVERFLOW_ERROR && nAttempt == 0) {
            sqlite3_free(pOut);
            nCapacity = nLen;
            continue;
        }
        if (U_FAILURE(nErr)) {
            sqlite3_free(pOut);
            if (nErr == U_INDEX_OUTOFBOUNDS_ERROR || nErr == U_BUFFER_OVERFLOW_ERROR)
                sqlite3_result_error_toobig(pCtx);
            else
                sqlite3_result_error(pCtx, u_errorName(nErr), -1);
            return;
        }
        sqlite3_result_text(pCtx, pOut, nLen, sqlite3_free);
        return;
    }
}

// ---------------------------------------------------------------- case maps

enum ECase { CASE_UPPER, CASE_LOWER, CASE_FOLD, CASE_TITLE };

template <ECase eCase>
void CaseFunc(sqlite3_context* pCtx, int /*nArgs*/, sqlite3_value** apArgs)
{
    const char* p = nullptr;
    int n = 0;
    if (!TextArg(pCtx, apArgs[0], p, n))
        return;
    // Plain ASCII needs no tables (title case does: it needs word boundaries).
    if (eCase != CASE_TITLE && IsAscii(p, n)) {
        char* pOut = static_cast<char*>(sqlite3_malloc(n + 1));
        if (!pOut) {
            sqlite3_result_error_nomem(pCtx);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const char c = p[i];
            if (eCase == CASE_UPPER)
                pOut[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            else
                pOut[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        sqlite3_result_text(pCtx, pOut, n, sqlite3_free);
        return;
    }
    UCaseMap* pMap = State(pCtx)->m_pCaseMap;
    // Case mappings rarely grow a text; when they do, the second attempt has the size.
    ResultFromUtf8Map(pCtx, static_cast<int64_t>(n) + n / 2 + 16,
                      [&](char* pOut, int32_t nCap, UErrorCode* pErr) {
                          switch (eCase) {
                              case CASE_UPPER:
                                  return ucasemap_utf8ToUpper(pMap, pOut, nCap, p, n, pErr);
                              case CASE_LOWER:
                                  return ucasemap_utf8ToLower(pMap, pOut, nCap, p, n, pErr);
                              case CASE_FOLD:
                                  return ucasemap_utf8FoldCase(pMap, pOut, nCap, p, n, pErr);
                              case CASE_TITLE:
                                  break;
                          }
                          return ucasemap_utf8ToTitle(pMap, pOut, nCap, p, n, pErr);
                      });
}

// ---------------------------------------------------------------- unaccent

// unorm2_normalize into a fresh buffer, growing it once when ICU asks for more.
bool Normalize(const UNormalizer2* pNorm, std::vector<UChar>& aText, int32_t& nLen,
               UErrorCode& nErr)
{
    std::vector<UChar> aOut(static_cast<size_t>(nLen) * 3 + 1);
    int32_t nOut = unorm2_normalize(pNorm, aText.data(), nLen, aOut.data(),
                                    static_cast<int32_t>(aOut.size()), &nErr);
    if (nErr == U_BUFFER_OVERFLOW_ERROR) {
        nErr = U_ZERO_ERROR;
        aOut.resize(static_cast<size_t>(nOut) + 1);
        nOut = unorm2_normalize(pNorm, aText.data(), nLen, aOut.data(),
                                static_cast<int32_t>(aOut.size()), &nErr);
    }
    if (U_FAILURE(nErr))
        return false;
    aText.swap(aOut);
    nLen = nOut;
    return true;
}

// Decomposes the text, drops the non-spacing marks and composes it again, the
// same as the transliterator "NFD; [:Nonspacing Mark:] Remove; NFC". The
// normalisers are ICU's own shared, immutable instances: nothing to cache or free.
void UnaccentFunc(sqlite3_context* pCtx, int /*nArgs*/, sqlite3_value** apArgs)
{
    const char* p = nullptr;
    int n = 0;
    if (!TextArg(pCtx, apArgs[0], p, n))
        return;
    if (IsAscii(p, n)) {
        sqlite3_result_text(pCtx, p, n, SQLITE_TRANSIENT);
        return;
    }
    // Decomposition may grow a text several times; stay well inside ICU's 32-bit lengths.
    if (n > std::numeric_limits<int32_t>::max() / 8) {
        sqlite3_result_error_toobig(pCtx);
        return;
    }
    UErrorCode nErr = U_ZERO_ERROR;
    const UNormalizer2* pNfd = unorm2_getNFDInstance(&nErr);
    const UNormalizer2* pNfc = unorm2_getNFCInstance(&nErr);

    std::vector<UChar> aText(static_cast<size_t>(n) + 1);
    int32_t nLen = 0;
    if (U_SUCCESS(nErr))
        u_strFromUTF8WithSub(aText.data(), static_cast<int32_t>(aText.size()), &nLen, p, n, 0xFFFD,
                             nullptr, &nErr);
    if (U_SUCCESS(nErr) && Normalize(pNfd, aText, nLen, nErr)) {
        int32_t nKept = 0;
        for (int32_t i = 0; i < nLen;) {
            int32_t nStart = i;
            UChar32 c;
            U16_NEXT(aText.data(), i, nLen, c);
            if (u_charType(c) == U_NON_SPACING_MARK)
                continue;
            while (nStart < i)
                aText[static_cast<size_t>(nKept++)] = aText[static_cast<size_t>(nStart++)];
        }
        nLen = nKept;
        Normalize(pNfc, aText, nLen, nErr);
    }
    if (U_FAILURE(nErr)) {
        sqlite3_result_error(pCtx, u_errorName(nErr), -1);
        return;
    }
    // At most three UTF-8 bytes per UTF-16 unit.
    ResultFromUtf8Map(
        pCtx, static_cast<int64_t>(nLen) * 3 + 1, [&](char* pOut, int32_t nCap, UErrorCode* pErr) {
            int32_t nOut = 0;
            u_strToUTF8WithSub(pOut, nCap, &nOut, aText.data(), nLen, 0xFFFD, nullptr, pErr);
            return nOut;
        });
}

// ---------------------------------------------------------------- like

// Characters compare by their simple (one-to-one) case folding, so that "_"
// still stands for exactly one character of the text.
inline UChar32 FoldChar(UChar32 c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// The next code point of UTF-8 text; ill-formed bytes read as U+FFFD.
inline UChar32 NextChar(const uint8_t* p, int32_t& i, int32_t n)
{
    UChar32 c;
    U8_NEXT(p, i, n, c);
    return c < 0 ? 0xFFFD : c;
}

// A LIKE pattern compiled once per statement (SQLite keeps it as auxiliary data
// of a constant pattern argument).
struct CLikePattern {
    enum EKind { ANY_RUN, ANY_ONE, LITERAL };
    struct CToken {
        EKind m_eKind;
        UChar32 m_c;
    };
    std::vector<CToken> m_aTokens;
    UChar32 m_cEscape = -1;
    // An escape character at the very end: the pattern matches nothing.
    bool m_bBroken = false;

    CLikePattern(const uint8_t* p, int32_t n, UChar32 cEscape) : m_cEscape(cEscape)
    {
        for (int32_t i = 0; i < n;) {
            UChar32 c = NextChar(p, i, n);
            if (c == cEscape) {
                if (i >= n) {
                    m_bBroken = true;
                    break;
                }
                m_aTokens.push_back({LITERAL, FoldChar(NextChar(p, i, n))});
            } else if (c == '%') {
                if (m_aTokens.empty() || m_aTokens.back().m_eKind != ANY_RUN)
                    m_aTokens.push_back({ANY_RUN, 0});
            } else if (c == '_') {
                m_aTokens.push_back({ANY_ONE, 0});
            } else {
                m_aTokens.push_back({LITERAL, FoldChar(c)});
            }
        }
    }

    // Classic wildcard matching with one resume point for the last "%": at most
    // (pattern x text) steps, never exponential.
    bool Match(const uint8_t* p, int32_t n) const
    {
        if (m_bBroken)
            return false;
        const size_t nTokens = m_aTokens.size();
        size_t t = 0;
        int32_t i = 0;
        size_t tResume = SIZE_MAX;
        int32_t iResume = 0;
        while (i < n) {
            if (t < nTokens && m_aTokens[t].m_eKind == ANY_RUN) {
                tResume = ++t;
                iResume = i;
                continue;
            }
            int32_t iNext = i;
            const UChar32 c = NextChar(p, iNext, n);
            if (t < nTokens &&
                (m_aTokens[t].m_eKind == ANY_ONE || m_aTokens[t].m_c == FoldChar(c))) {
                ++t;
                i = iNext;
                continue;
            }
            if (tResume == SIZE_MAX)
                return false;
            // Let the last "%" swallow one more character and try again from there.
            NextChar(p, iResume, n);
            t = tResume;
            i = iResume;
        }
        while (t < nTokens && m_aTokens[t].m_eKind == ANY_RUN)
            ++t;
        return t == nTokens;
    }

    static void Destroy(void* p) { delete static_cast<CLikePattern*>(p); }
};

// like(pattern, text) and like(pattern, text, escape): what "text LIKE pattern
// [ESCAPE escape]" calls. NULL in any argument gives NULL, as with the built-in.
void LikeFunc(sqlite3_context* pCtx, int nArgs, sqlite3_value** apArgs)
{
    sqlite3* pDb = sqlite3_context_db_handle(pCtx);
    if (sqlite3_value_bytes(apArgs[0]) > sqlite3_limit(pDb, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(pCtx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    UChar32 cEscape = -1;
    if (nArgs == 3) {
        const auto* pEsc = sqlite3_value_text(apArgs[2]);
        if (!pEsc)
            return;
        const int32_t nEsc = sqlite3_value_bytes(apArgs[2]);
        int32_t i = 0;
        if (nEsc > 0)
            cEscape = NextChar(pEsc, i, nEsc);
        if (nEsc == 0 || i != nEsc) {
            sqlite3_result_error(pCtx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    const auto* pPattern = sqlite3_value_text(apArgs[0]);
    const auto* pText = sqlite3_value_text(apArgs[1]);
    if (!pPattern || !pText)
        return;
    const int32_t nPattern = sqlite3_value_bytes(apArgs[0]);
    const int32_t nText = sqlite3_value_bytes(apArgs[1]);

    auto* pCompiled = static_cast<CLikePattern*>(sqlite3_get_auxdata(pCtx, 0));
    const bool bReuse = pCompiled && pCompiled->m_cEscape == cEscape;
    if (!bReuse)
        pCompiled = new CLikePattern(pPattern, nPattern, cEscape);
    sqlite3_result_int(pCtx, pCompiled->Match(pText, nText) ? 1 : 0);
    // SQLite may free the data at once, so nothing may touch it after this.
    if (!bReuse)
        sqlite3_set_auxdata(pCtx, 0, pCompiled, &CLikePattern::Destroy);
}

// ---------------------------------------------------------------- NOCASE

// The full case folding of UTF-8 text, one code point at a time (a folding may
// give up to three).
class CFoldReader {
public:
    CFoldReader(const void* p, int n) : m_p(static_cast<const uint8_t*>(p)), m_n(n) {}

    // The next folded code point, or -1 at the end.
    UChar32 Next()
    {
        if (m_nPending < m_nBuffered)
            return m_aBuffer[m_nPending++];
        if (m_i >= m_n)
            return -1;
        const UChar32 c = NextChar(m_p, m_i, m_n);
        if (c < 0x80)
            return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        UChar aIn[2];
        int32_t nIn = 0;
        U16_APPEND_UNSAFE(aIn, nIn, c);
        UChar aOut[8];
        UErrorCode nErr = U_ZERO_ERROR;
        const int32_t nOut = u_strFoldCase(aOut, 8, aIn, nIn, U_FOLD_CASE_DEFAULT, &nErr);
        if (U_FAILURE(nErr) || nOut <= 0)
            return c;
        m_nBuffered = 0;
        for (int32_t j = 0; j < nOut && m_nBuffered < 4;) {
            UChar32 cFolded;
            U16_NEXT(aOut, j, nOut, cFolded);
            m_aBuffer[m_nBuffered++] = cFolded;
        }
        m_nPending = 1;
        return m_aBuffer[0];
    }

private:
    const uint8_t* m_p;
    int32_t m_n;
    int32_t m_i = 0;
    UChar32 m_aBuffer[4] = {};
    int m_nBuffered = 0;
    int m_nPending = 0;
};

// Orders texts by the code points of their full case folding: "Ёлка" equals
// "ёлка", "STRASSE" equals "straße". A consistent total order, so indexes and
// ORDER BY agree with "=".
int CompareNoCase(void* /*pArg*/, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const uint8_t*>(p1);
    const auto* b = static_cast<const uint8_t*>(p2);
    // Most texts share an ASCII prefix; walk it without any tables.
    int i = 0;
    const int nCommon = n1 < n2 ? n1 : n2;
    for (; i < nCommon && a[i] < 0x80 && b[i] < 0x80; ++i) {
        const int c1 = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] - 'A' + 'a' : a[i];
        const int c2 = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] - 'A' + 'a' : b[i];
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
    }
    if (i == n1 || i == n2)
        return (n1 - i == 0 ? 0 : 1) - (n2 - i == 0 ? 0 : 1);
    CFoldReader oA(a + i, n1 - i);
    CFoldReader oB(b + i, n2 - i);
    for (;;) {
        const UChar32 c1 = oA.Next();
        const UChar32 c2 = oB.Next();
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
        if (c1 < 0)
            return 0;
    }
}

// ---------------------------------------------------------------- registration

std::mutex g_oRegisterMutex;
int g_nRegistered = 0;

int AutoEntry(sqlite3* pDb, char** pzErrMsg, const sqlite3_api_routines* /*pApi*/)
{
    return CUnicodeExtension::Install(pDb, pzErrMsg);
}

void (*EntryPoint())(void)
{
    // SQLite stores every entry point as void(*)(void) and calls it with the
    // extension signature.
    return reinterpret_cast<void (*)(void)>(&AutoEntry);
}

}  // namespace

void CUnicodeExtension::Register()
{
    std::lock_guard<std::mutex> oLock(g_oRegisterMutex);
    if (g_nRegistered++ == 0)
        sqlite3_auto_extension(EntryPoint());
}

void CUnicodeExtension::Unregister()
{
    std::lock_guard<std::mutex> oLock(g_oRegisterMutex);
    if (g_nRegistered > 0 && --g_nRegistered == 0)
        sqlite3_cancel_auto_extension(EntryPoint());
}

int CUnicodeExtension::Install(sqlite3* pDb, char** pzErrMsg)
{
    UErrorCode nErr = U_ZERO_ERROR;
    // The root locale: the same mappings whatever language the user runs.
    UCaseMap* pCaseMap = ucasemap_open("", 0, &nErr);
    if (U_FAILURE(nErr)) {
        if (pzErrMsg)
            *pzErrMsg = sqlite3_mprintf("ucasemap_open: %s", u_errorName(nErr));
        return SQLITE_ERROR;
    }
    auto* pState = new CConnState;
    pState->m_pCaseMap = pCaseMap;
    // Held by this function until every registration has taken its own reference.
    pState->m_nRefs = 1;

    constexpr int nFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    using FFunc = void (*)(sqlite3_context*, int, sqlite3_value**);
    const struct {
        const char* szName;
        int nArgs;
        FFunc fn;
        bool bState;
    } aFuncs[] = {
        {"upper", 1, &CaseFunc<CASE_UPPER>, true},
        {"lower", 1, &CaseFunc<CASE_LOWER>, true},
        {"fold", 1, &CaseFunc<CASE_FOLD>, true},
        {"title", 1, &CaseFunc<CASE_TITLE>, true},
        {"unaccent", 1, &UnaccentFunc, false},
        {"like", 2, &LikeFunc, false},
        {"like", 3, &LikeFunc, false},
    };
    int nRc = SQLITE_OK;
    for (const auto& oFunc : aFuncs) {
        if (oFunc.bState) {
            ++pState->m_nRefs;
            // On failure SQLite calls the destructor itself.
            nRc = sqlite3_create_function_v2(pDb, oFunc.szName, oFunc.nArgs, nFlags, pState,
                                             oFunc.fn, nullptr, nullptr, &ReleaseState);
        } else {
            nRc = sqlite3_create_function_v2(pDb, oFunc.szName, oFunc.nArgs, nFlags, nullptr,
                                             oFunc.fn, nullptr, nullptr, nullptr);
        }
        if (nRc != SQLITE_OK)
            break;
    }
    // Replaces the engine's ASCII-only NOCASE on this connection.
    if (nRc == SQLITE_OK)
        nRc = sqlite3_create_collation_v2(pDb, "NOCASE", SQLITE_UTF8, nullptr, &CompareNoCase,
                                          nullptr);
    ReleaseState(pState);
    if (nRc != SQLITE_OK && pzErrMsg)
        *pzErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(pDb));
    return nRc;
}

}  // namespace DBIpp
