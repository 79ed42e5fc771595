/*
 * Wraps a CTcpDataTreeItem tree as a document with a magic tag and a key=value header, and can
 * pack the whole tree into one compressed child. Save writes the magic, the header text and then
 * the base class's binary form. Load checks the magic, rebuilds the header byte by byte in
 * ReadHeader, and hands the rest of the stream to the base class. Compress serialises the tree
 * (scrambled with m_sKey when asked), LZO-compresses it and replaces the tree with
 * Root/CompressedRoot holding DATA and OrigLen. Uncompress reverses this after matching the
 * TestStr attribute against the key. m_sKey must be set, as the SetKey* methods do, before either
 * runs.
 */
#include "strata/TcpDataTreeObj.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "strata/Exceptions.h"
#include "strata/LzoPacker.h"
#include "strata/Stream.h"
#include "strata/TextUtil.h"

namespace Strata {

namespace {

// Written and compared without its terminating zero, since kDocMagicLen leaves it out.
const char kDocMagic[] = "tcpdatatreeobj";
const size_t kDocMagicLen = sizeof kDocMagic - 1;
// Magic and header writes always use kSaveTimeout, whatever nTimeout the caller passes;
// kHeaderTimeout is used only when ReadHeader is given a timeout of 0.
const int kSaveTimeout = 30000;
const int kHeaderTimeout = 10000;

// The array index is the HeadName number that FGetHeadName takes: 0 gives "Event" and 12 gives
// "LocalPort".
const char* const kHeadNames[] = {
    "Event",  "GmTime", "Uid", "Error",      "ErrorString", "ModuleName", "Razdel",
    "Action", "Gzip",   "Ssl", "FromUserId", "ToUserId",    "LocalPort",
};

// The current UTC calendar time read back as if it were local time: the value
// peers expect in GmTime.
long long GmTimeNow()
{
    const std::time_t tNow = std::time(nullptr);
    std::tm tmUtc{};
#ifdef _WIN32
    gmtime_s(&tmUtc, &tNow);
#else
    gmtime_r(&tNow, &tmUtc);
#endif
    return static_cast<long long>(std::mktime(&tmUtc));
}

[[noreturn]] void ThrowNotDecompressed(size_t nSrcLen, unsigned long long nOrigLen)
{
    throw CException("Not decompressed " + std::to_string(nSrcLen) + " bytes back into " +
                     std::to_string(nOrigLen) + " bytes\n");
}

}  // namespace

// Every new object starts with the Event, GmTime and Uid entries, so its header is never empty.
CTcpDataTreeObj::CTcpDataTreeObj(bool bEvent)
{
    SetName("Root");
    SetText("");
    m_mHeader["Event"] = bEvent ? "1" : "0";
    m_mHeader["GmTime"] = std::to_string(GmTimeNow());
    m_mHeader["Uid"] = UniqueId();
}

CTcpDataTreeObj::~CTcpDataTreeObj() = default;

std::string CTcpDataTreeObj::FGetHeadName(int nHeadName)
{
    // With 13 names, only 0 to 12 are accepted; anything else throws rather than reading past the
    // array.
    if (nHeadName < 0 || nHeadName >= static_cast<int>(sizeof kHeadNames / sizeof kHeadNames[0]))
        throw CException_tree("FGetHeadName unknown HeadName " + std::to_string(nHeadName));
    return kHeadNames[nHeadName];
}

unsigned long long CTcpDataTreeObj::ClaimedUnpackedSize() const
{
    const CTcpDataTreeItem* pPacked = FindChild("CompressedRoot");
    const std::string sLen = pPacked ? pPacked->GetChildText("OrigLen") : std::string();
    // Returns 0 when CompressedRoot, OrigLen or its text is missing, or when the text does not
    // start with a digit. strtoull stops at the first non-digit, so "12abc" gives 12.
    if (sLen.empty() || sLen[0] < '0' || sLen[0] > '9')
        return 0;
    return std::strtoull(sLen.c_str(), nullptr, 10);
}

std::string CTcpDataTreeObj::GetHead(const std::string& sKey) const
{
    const auto it = m_mHeader.find(sKey);
    return it == m_mHeader.end() ? std::string() : it->second;
}

// Entries are joined by line feeds in the map's iteration order, and the result ends in an empty
// line: {Event=1, Uid=7} becomes "Event=1\nUid=7\n\n".
std::string CTcpDataTreeObj::HeaderText() const
{
    // An empty header is a single line feed: that is where the reader stops.
    if (m_mHeader.empty())
        return "\n";
    std::string s;
    for (const auto& kv : m_mHeader) {
        if (!s.empty())
            s += '\n';
        s += kv.first;
        s += '=';
        s += kv.second;
    }
    s += "\n\n";
    return s;
}

bool CTcpDataTreeObj::Save(CStream& stream, int nTimeout) const
{
    stream.Write(kDocMagic, kDocMagicLen, kSaveTimeout);
    const std::string sHeader = HeaderText();
    stream.Write(sHeader.data(), sHeader.size(), kSaveTimeout);
    return CTcpDataTreeItem::Save(stream, nTimeout);
}

void CTcpDataTreeObj::ReadHeader(CStream& stream, int nTimeout)
{
    m_mHeader.clear();
    char c;
    // The first byte is read with the caller's timeout; a lone line feed here is the empty header
    // that HeaderText writes.
    if (stream.ReadFull(&c, 1, nTimeout) != 1)
        throw CException_tree("TcpDataTreeObj can't load from file: header is cut short");
    if (c == '\n')
        return;
    // A peer that has started its header is given time for the rest of it.
    const int nRestTimeout = nTimeout == 0 ? kHeaderTimeout : nTimeout;
    std::string sKey, sValue;
    bool bInValue = false;
    bool bAfterLf = false;
    // Each line is stored when its line feed arrives, and two line feeds in a row end the header:
    // "A=1\nB=2\n\n" gives A→1 and B→2. A line without '=' is stored with an empty value.
    for (size_t nRead = 1;; ++nRead) {
        if (c == '\n') {
            if (bAfterLf)
                return;
            // A repeated key overwrites the earlier value.
            m_mHeader[sKey] = sValue;
            sKey.clear();
            sValue.clear();
            bInValue = false;
            bAfterLf = true;
        } else {
            bAfterLf = false;
            if (c != '=')
                (bInValue ? sValue : sKey) += c;
            else
                bInValue = true;  // a second '=' on the line is dropped
        }
        // A header that never ends would otherwise be read for ever.
        if (nRead >= kMaxHeaderLen)
            throw CException_tree("TcpDataTreeObj can't load from file: header is too long");
        if (stream.ReadFull(&c, 1, nRestTimeout) != 1)
            throw CException_tree("TcpDataTreeObj can't load from file: header is cut short");
    }
}

bool CTcpDataTreeObj::Load(CStream& stream, int nTimeout)
{
    // The magic is read with a timeout of 0, not with nTimeout.
    char aMagic[kDocMagicLen];
    if (stream.ReadFull(aMagic, kDocMagicLen, 0) != kDocMagicLen ||
        std::memcmp(aMagic, kDocMagic, kDocMagicLen) != 0)
        throw CException_tree("TcpDataTreeObj can't load from file: Bad Format");
    ReadHeader(stream, nTimeout);
    return CTcpDataTreeItem::Load(stream, nTimeout);
}

bool CTcpDataTreeObj::SetKeyAndCompress(const std::string& sKey)
{
    m_sKey = sKey;
    // This path always scrambles.
    return Compress(true);
}

bool CTcpDataTreeObj::SetKeyAndUncompress(const std::string& sKey)
{
    m_sKey = sKey;
    return Uncompress();
}

void CTcpDataTreeObj::Scramble(void* pData, size_t nLen, const std::string& sKey)
{
    XorWithKey(pData, nLen, sKey);
}

std::string CTcpDataTreeObj::EncodeCheckText(const std::string& sKey)
{
    // Each byte of kCheckPhrase is XORed with the key byte at the same position, cycling through
    // the key, and written as four characters: '0', the high bit as '0' or '1', then two hex
    // digits. For example, 0xC5 becomes "01C5". An empty key leaves the bytes unchanged.
    static const char kHex[] = "0123456789ABCDEF";
    const size_t k = sKey.size();
    std::string s;
    s.reserve(kCheckPhraseLen * 4);
    for (size_t i = 0; i < kCheckPhraseLen; ++i) {
        const unsigned char ch = static_cast<unsigned char>(kCheckPhrase[i]);
        const unsigned char c = k ? static_cast<unsigned char>(sKey[i % k]) : 0;
        const unsigned x = ch ^ c;
        s += '0';
        s += (x & 0x80) ? '1' : '0';
        s += kHex[x >> 4];
        s += kHex[x & 0x0F];
    }
    return s;
}

std::string CTcpDataTreeObj::DecodeCheckText(const std::string& sText, const std::string& sKey)
{
    // Reads four hex digits per character as one value and keeps its low 8 bits after the XOR:
    // "01C5" gives 0x01C5, then 0xC5. A length that is not a multiple of 4, or a negative
    // HexDigitValue, returns an empty string.
    if (sText.size() % 4 != 0)
        return std::string();
    const size_t k = sKey.size();
    std::string s;
    s.reserve(sText.size() / 4);
    for (size_t i = 0; i * 4 < sText.size(); ++i) {
        unsigned v = 0;
        for (size_t d = 0; d < 4; ++d) {
            const int h = Strata::HexDigitValue(sText[i * 4 + d]);
            if (h < 0)
                return std::string();
            v = (v << 4) | static_cast<unsigned>(h);
        }
        const unsigned char c = k ? static_cast<unsigned char>(sKey[i % k]) : 0;
        s += static_cast<char>((v ^ c) & 0xFF);
    }
    return s;
}

bool CTcpDataTreeObj::Compress(bool bScramble)
{
    // A tree that is already compressed is left untouched.
    if (FindChild("CompressedRoot"))
        return false;
    // The tree is cut down to Root with its ErrorString only, and false tells the caller that
    // nothing was compressed.
    if (GetHead("Error") == "1") {
        // An error document travels as its text only.
        const std::string sError = GetChildText("ErrorString");
        Clear();
        SetName("Root");
        SetText("");
        SetChildText("ErrorString", sError);
        return false;
    }

    // Serialised into a buffer of the exact size, scrambled on the way.
    const size_t n = GetFormSize();
    // GetFormSize gives the exact size that SaveBytes fills.
    std::unique_ptr<unsigned char, decltype(&std::free)> pRaw(
        static_cast<unsigned char*>(std::malloc(n)), &std::free);
    if (!pRaw)
        throw std::bad_alloc();
    SaveBytes(pRaw.get(), bScramble ? &m_sKey : nullptr);

    // Compressed straight into the buffer the DATA item will own.
    const size_t nBound = CLzoPacker::CompressBound(n);
    // One byte more than the bound is allocated, and the shrink below keeps that spare byte. If
    // realloc fails, the larger buffer is still valid and is kept.
    std::unique_ptr<char, decltype(&std::free)> pOut(static_cast<char*>(std::malloc(nBound + 1)),
                                                     &std::free);
    if (!pOut)
        throw std::bad_alloc();
    size_t nOut = 0;
    CLzoPacker oLzo;
    oLzo.Compress(pRaw.get(), n, pOut.get(), nOut);
    // This check happens before Clear, so on this throw the original tree is still intact.
    if (nOut > static_cast<size_t>(INT32_MAX))
        throw CException_tree("Value is too long");
    pRaw.reset();
    if (char* pShrunk = static_cast<char*>(std::realloc(pOut.get(), nOut + 1))) {
        pOut.release();
        pOut.reset(pShrunk);
    }

    // The tree is replaced only after compression has succeeded.
    Clear();
    SetName("Root");
    SetText("");
    CTcpDataTreeItem* pCompressed = AddChild("CompressedRoot");
    pCompressed->SetAttr("Crypt", bScramble ? "1" : "0");
    if (bScramble)
        pCompressed->SetAttr("TestStr", EncodeCheckText(m_sKey));
    // DATA takes the released buffer, so pOut no longer frees it.
    pCompressed->AddChild("DATA")->AdoptData(kKindBinary, pOut.release(), nOut);
    // The uncompressed size n, which ClaimedUnpackedSize reads back.
    pCompressed->AddChild("OrigLen", std::to_string(n));
    return true;
}

bool CTcpDataTreeObj::Uncompress()
{
    CTcpDataTreeItem* pCompressed = FindChild("CompressedRoot");
    if (!pCompressed)
        return false;
    const bool bCrypt = pCompressed->GetAttr("Crypt") == "1";
    // A wrong key is caught here, before any decompression; when Crypt is not "1", no check is
    // made.
    if (bCrypt && DecodeCheckText(pCompressed->GetAttr("TestStr"), m_sKey) != kCheckPhrase)
        throw CException_tree("Can not decrypt data: incorrect password");

    const CTcpDataTreeItem* pData = pCompressed->FindChild("DATA");
    const char* pSrc = pData ? pData->GetData() : nullptr;
    const size_t nSrc = pSrc ? static_cast<size_t>(pData->GetDataLen()) : 0;

    // OrigLen comes from outside: it is checked before anything is allocated for it.
    const unsigned long long nOrig = ClaimedUnpackedSize();
    if (nOrig > kMaxOrigLen || nOrig > CLzoPacker::MaxExpandedSize(nSrc))
        ThrowNotDecompressed(nSrc, nOrig);

    // At least one byte is allocated, so the array is never empty. nLen starts as the claimed size
    // and is the length Scramble and LoadBytes use after Decompress.
    std::unique_ptr<unsigned char[]> pBytes(new unsigned char[nOrig ? nOrig : 1]);
    size_t nLen = static_cast<size_t>(nOrig);
    CLzoPacker oLzo;
    oLzo.Decompress(pSrc ? pSrc : "", nSrc, pBytes.get(), nLen);
    if (bCrypt)
        Scramble(pBytes.get(), nLen, m_sKey);
    LoadBytes(pBytes.get(), nLen);
    return true;
}

}  // namespace Strata
