// CTcpDataTreeItem's binary form: saving, loading without trusting a length, digests,
// item files, and packing a child into a value of its parent.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/Sha1.h"
#include "strata/Stream.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TcpDataTreeItemDetail.h"

namespace Strata {

using TreeItemDetail::GetLe32;
using TreeItemDetail::PutLe32;
using TreeItemDetail::SafeStrLen;

namespace {

// Asks for the next item while this one is written: large trees do not fit the cache.
inline void Prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

const char kItemFileMagic[] = "tcpitemdatatreeobj";
const size_t kItemFileMagicLen = sizeof kItemFileMagic - 1;
const int kSaveTimeout = 30000;

// XOR with a repeated key, continuing where the last piece stopped. The key is laid
// out as a run of whole repetitions once, so each piece is XORed a word at a time.
class CKeyXor {
public:
    CKeyXor(const std::string& sKey, size_t nKeyPos)
    {
        const size_t k = sKey.size();
        if (k > sizeof m_aPattern) {
            m_pPattern = reinterpret_cast<const unsigned char*>(sKey.data());
            m_nRun = k;
        } else if (k) {
            m_nRun = (sizeof m_aPattern / k) * k;
            for (size_t j = 0; j < m_nRun; ++j)
                m_aPattern[j] = static_cast<unsigned char>(sKey[j % k]);
            m_pPattern = m_aPattern;
        }
        m_nPos = m_nRun ? nKeyPos % m_nRun : 0;
    }

    void Apply(unsigned char* p, size_t n) { ApplyCopy(p, p, n); }

    // pDst := pSrc XOR key in one pass; pDst may be pSrc.
    void ApplyCopy(unsigned char* pDst, const unsigned char* pSrc, size_t n)
    {
        if (!m_nRun) {
            if (pDst != pSrc)
                std::memcpy(pDst, pSrc, n);
            return;
        }
        while (n) {
            const size_t nSeg = std::min(n, m_nRun - m_nPos);
            const unsigned char* q = m_pPattern + m_nPos;
            size_t j = 0;
            for (; j + 8 <= nSeg; j += 8) {
                uint64_t a, b;
                std::memcpy(&a, pSrc + j, 8);
                std::memcpy(&b, q + j, 8);
                a ^= b;
                std::memcpy(pDst + j, &a, 8);
            }
            for (; j < nSeg; ++j)
                pDst[j] = static_cast<unsigned char>(pSrc[j] ^ q[j]);
            pDst += nSeg;
            pSrc += nSeg;
            n -= nSeg;
            m_nPos += nSeg;
            if (m_nPos == m_nRun)
                m_nPos = 0;
        }
    }

private:
    unsigned char m_aPattern[4096];
    const unsigned char* m_pPattern = nullptr;
    size_t m_nRun = 0;
    size_t m_nPos = 0;
};

}  // namespace

void CTcpDataTreeItem::XorWithKey(void* pData, size_t nLen, const std::string& sKey, size_t nKeyPos)
{
    CKeyXor(sKey, nKeyPos).Apply(static_cast<unsigned char*>(pData), nLen);
}

// Serialises into a small buffer that goes out in large pieces: to a stream, into
// a buffer of the exact size, or straight into a SHA-1 so that a digest needs no
// copy of the whole form. With a key the bytes are scrambled on their way out,
// while they are still in the cache.
struct CTcpDataTreeItem::CBinWriter {
    static constexpr size_t kBufSize = 16384;

    CStream* m_pStream = nullptr;
    int m_nTimeout = 0;
    CSha1* m_pSha = nullptr;
    unsigned char* m_pOut = nullptr;
    CKeyXor* m_pXor = nullptr;
    size_t m_nUsed = 0;
    unsigned char m_aBuf[kBufSize];

    void Sink(const void* p, size_t n)
    {
        if (m_pOut) {
            std::memcpy(m_pOut, p, n);
            m_pOut += n;
        } else if (m_pSha) {
            m_pSha->Feed(p, n);
        } else {
            m_pStream->Write(p, n, m_nTimeout);
        }
    }

    void Flush()
    {
        if (m_nUsed) {
            if (m_pXor)
                m_pXor->Apply(m_aBuf, m_nUsed);
            Sink(m_aBuf, m_nUsed);
        }
        m_nUsed = 0;
    }

    void Put32(uint32_t n)
    {
        if (kBufSize - m_nUsed < 4)
            Flush();
        PutLe32(m_aBuf + m_nUsed, n);
        m_nUsed += 4;
    }

    void PutBytes(const void* p, size_t n)
    {
        if (n == 0)
            return;
        if (n <= kBufSize - m_nUsed) {
            std::memcpy(m_aBuf + m_nUsed, p, n);
            m_nUsed += n;
            return;
        }
        Flush();
        // Large values go out without a detour through the buffer.
        if (n >= kBufSize / 2 && !m_pXor) {
            Sink(p, n);
            return;
        }
        if (n >= kBufSize / 2 && m_pOut) {
            m_pXor->ApplyCopy(m_pOut, static_cast<const unsigned char*>(p), n);
            m_pOut += n;
            return;
        }
        const auto* q = static_cast<const unsigned char*>(p);
        while (n > kBufSize) {
            std::memcpy(m_aBuf, q, kBufSize);
            m_nUsed = kBufSize;
            Flush();
            q += kBufSize;
            n -= kBufSize;
        }
        std::memcpy(m_aBuf, q, n);
        m_nUsed = n;
    }

    void Item(const CTcpDataTreeItem* p)
    {
        const size_t nName = p->m_szName ? static_cast<size_t>(p->m_nNameLen) : 0;
        const size_t nData = p->m_pData ? static_cast<size_t>(p->m_nDataLen) : 0;
        // Most items fit the buffer whole: write them without per-field checks.
        if (nName + nData + 20 <= kBufSize - m_nUsed) {
            unsigned char* q = m_aBuf + m_nUsed;
            PutLe32(q, static_cast<uint32_t>(nName));
            q += 4;
            if (nName)
                std::memcpy(q, p->m_szName, nName);
            q += nName;
            PutLe32(q, p->m_bDataBinary);
            PutLe32(q + 4, static_cast<uint32_t>(nData));
            q += 8;
            if (nData)
                std::memcpy(q, p->m_pData, nData);
            q += nData;
            PutLe32(q, p->m_pAttr ? 1 : 0);
            q += 4;
            if (!p->m_pAttr && !p->m_pChild) {
                PutLe32(q, 0);
                m_nUsed = static_cast<size_t>(q + 4 - m_aBuf);
                return;
            }
            m_nUsed = static_cast<size_t>(q - m_aBuf);
        } else {
            Put32(static_cast<uint32_t>(nName));
            PutBytes(p->m_szName, nName);
            Put32(p->m_bDataBinary);
            Put32(static_cast<uint32_t>(nData));
            PutBytes(p->m_pData, nData);
            Put32(p->m_pAttr ? 1 : 0);
        }
        for (const CTcpDataTreeItem* a = p->m_pAttr; a; a = a->m_pNext) {
            Item(a);
            Put32(a->m_pNext ? 1 : 0);
        }
        Put32(p->m_pChild ? 1 : 0);
        for (const CTcpDataTreeItem* c = p->m_pChild; c; c = c->m_pNext) {
            Prefetch(c->m_pNext);
            Item(c);
            Put32(c->m_pNext ? 1 : 0);
        }
    }
};

namespace {

// Bytes in memory: every length is checked against what is really there.
struct CMemSource {
    const unsigned char* m_p;
    const unsigned char* m_pEnd;

    bool Get32(uint32_t& n)
    {
        if (m_pEnd - m_p < 4) {
            m_p = m_pEnd;
            return false;
        }
        n = GetLe32(m_p);
        m_p += 4;
        return true;
    }

    // The storage the next item's name and value will need, when its header is
    // there to see: the item is then made with room for both.
    size_t PeekStorage() const
    {
        const size_t nLeft = static_cast<size_t>(m_pEnd - m_p);
        if (nLeft < 4)
            return 0;
        const size_t nName = GetLe32(m_p);
        if (nName > 0xFFFF || nLeft < 12 + nName)
            return 0;
        const size_t nData = GetLe32(m_p + 8 + nName);
        if (nData > 0xFFFF)
            return nName ? nName + 1 : 0;
        return (nName ? nName + 1 : 0) + (nData ? nData + 1 : 0);
    }

    // Fills a buffer of n bytes (plus the zero) that pAlloc gives; null when the
    // bytes are not there.
    template <class FAlloc, class FAdopt>
    char* Take(uint32_t n, FAlloc&& pAlloc, FAdopt&&)
    {
        if (static_cast<size_t>(m_pEnd - m_p) < n)
            return nullptr;
        char* p = pAlloc(n);
        std::memcpy(p, m_p, n);
        p[n] = '\0';
        m_p += n;
        return p;
    }
};

// Any other stream: lengths are checked against what the stream says remains,
// or against a cap when it cannot tell; large values grow only as bytes arrive.
struct CStreamSource {
    CStream& m_stream;
    int m_nTimeout;
    uint32_t m_nCap;

    static constexpr uint32_t kTrusted = 64u << 10;  // small enough to allocate before reading
    static constexpr size_t kChunk = 1u << 20;

    size_t PeekStorage() const { return 0; }  // nothing can be read twice

    bool Get32(uint32_t& n)
    {
        unsigned char a[4];
        if (m_stream.ReadFull(a, 4, m_nTimeout) != 4)
            return false;
        n = GetLe32(a);
        return true;
    }

    // As CMemSource::Take; above kTrusted bytes the buffer may be its own malloc'ed one.
    template <class FAlloc, class FAdopt>
    char* Take(uint32_t n, FAlloc&& pAlloc, FAdopt&& pAdopt)
    {
        if (n <= kTrusted) {
            char* p = pAlloc(n);
            if (m_stream.ReadFull(p, n, m_nTimeout) != n)
                return nullptr;
            p[n] = '\0';
            return p;
        }
        const int64_t nRemaining = m_stream.GetRemaining();
        if (nRemaining >= 0 ? static_cast<int64_t>(n) > nRemaining : n > m_nCap)
            return nullptr;
        if (nRemaining >= 0) {
            char* p = pAlloc(n);
            if (m_stream.ReadFull(p, n, m_nTimeout) != n)
                return nullptr;
            p[n] = '\0';
            return p;
        }
        // Unknown length: the buffer doubles as data comes, so a false length costs
        // at most twice what the peer really sent.
        size_t nCap = std::min<size_t>(n, kChunk);
        char* p = static_cast<char*>(std::malloc(nCap + 1));
        if (!p)
            throw std::bad_alloc();
        size_t nGot = 0;
        while (nGot < n) {
            if (nGot == nCap) {
                nCap = std::min<size_t>(n, nCap * 2);
                char* q = static_cast<char*>(std::realloc(p, nCap + 1));
                if (!q) {
                    std::free(p);
                    throw std::bad_alloc();
                }
                p = q;
            }
            const size_t r = m_stream.ReadFull(p + nGot, nCap - nGot, m_nTimeout);
            nGot += r;
            if (nGot < nCap)
                break;
        }
        if (nGot != n) {
            std::free(p);
            return nullptr;
        }
        p[n] = '\0';
        pAdopt(p);
        return p;
    }
};

}  // namespace

namespace {
// Forms shorter than this (a record, a message) load into items of their own: a chunk
// kept alive by one small tree would cost more than it saves.
constexpr size_t kArenaFrom = 4 * TreeItemDetail::CArena::kChunk;

// Chunks given back, kept for the next large load up to a bound: a fresh chunk costs the
// page faults of memory never touched before, which would cost more than all the rest.
constexpr size_t kKeptChunks = 1024;
std::mutex& KeptLock()
{
    static std::mutex s_lock;
    return s_lock;
}
std::vector<void*>& Kept()
{
    static std::vector<void*>* s_p = new std::vector<void*>();  // lives as long as the chunks
    return *s_p;
}
void* TakeChunk()
{
    {
        std::lock_guard<std::mutex> oLock(KeptLock());
        if (!Kept().empty()) {
            void* p = Kept().back();
            Kept().pop_back();
            return p;
        }
    }
    void* p = std::aligned_alloc(TreeItemDetail::CArena::kChunk, TreeItemDetail::CArena::kChunk);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void GiveChunk(void* p) noexcept
{
    {
        std::lock_guard<std::mutex> oLock(KeptLock());
        if (Kept().size() < kKeptChunks) {
            try {
                Kept().push_back(p);
                return;
            } catch (...) {
            }
        }
    }
    std::free(p);
}
}  // namespace

TreeItemDetail::CArena::~CArena()
{
    Drop();
}

void* TreeItemDetail::CArena::Alloc(size_t nBytes)
{
    if (nBytes > kChunk - kHeader)
        return nullptr;
    if (!m_pChunk || m_nUsed + nBytes > kChunk) {
        Drop();
        void* p = TakeChunk();
        // The arena's own hold keeps the chunk while items are still handed out of it.
        m_pChunk = new (p) SChunk{{1}};
        m_nUsed = kHeader;
        m_nGiven = 0;
    }
    void* p = reinterpret_cast<char*>(m_pChunk) + m_nUsed;
    m_nUsed += nBytes;
    ++m_nGiven;
    return p;
}

void TreeItemDetail::CArena::Drop() noexcept
{
    if (!m_pChunk)
        return;
    // The items handed out are counted in at once; the hold goes.
    if (m_pChunk->nLive.fetch_add(m_nGiven - 1, std::memory_order_acq_rel) + m_nGiven - 1 == 0) {
        m_pChunk->~SChunk();
        GiveChunk(m_pChunk);
    }
    m_pChunk = nullptr;
}

void TreeItemDetail::CArena::Release(void* p) noexcept
{
    auto* pChunk = reinterpret_cast<SChunk*>(reinterpret_cast<uintptr_t>(p) & ~(kChunk - 1));
    if (pChunk->nLive.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pChunk->~SChunk();
        GiveChunk(pChunk);
    }
}

struct CTcpDataTreeItem::CBinReader {
    // p is empty and nameless; it is linked into its tree before it is filled, so
    // whatever was read before a failure stays owned by the tree.
    template <class S>
    static void Item(CTcpDataTreeItem* p, S& s, int nDepth, TreeItemDetail::CArena* pArena)
    {
        uint32_t n;
        if (!s.Get32(n))
            throw CException_tree("Cannot load 'Name Len'");
        if (n) {
            // The item owns the buffer from the moment it exists, so a short read leaks nothing.
            char* q = n > static_cast<uint32_t>(INT32_MAX)
                          ? nullptr
                          : s.Take(
                                n, [p](size_t k) { return p->m_szName = p->AllocName(k); },
                                [p](char*) { p->m_nOnHeap |= kNameOnHeap; });
            if (!q) {
                p->FreeName();
                throw CException_tree("Cannot load 'Name Len'");
            }
            p->m_szName = q;
            p->m_nNameLen = static_cast<int32_t>(n);
        }
        if (!s.Get32(n))
            throw CException_tree("Cannot load 'binary flag'");
        p->m_bDataBinary = n;
        if (!s.Get32(n))
            throw CException_tree("Cannot load 'Data Len'");
        if (n) {
            char* q = n > static_cast<uint32_t>(INT32_MAX)
                          ? nullptr
                          : s.Take(
                                n, [p](size_t k) { return p->m_pData = p->AllocData(k); },
                                [p](char*) { p->m_nOnHeap |= kDataOnHeap; });
            if (!q) {
                p->FreeData();
                throw CException_tree("Cannot load 'Data Len'");
            }
            p->m_pData = q;
            p->m_nDataLen = static_cast<int32_t>(n);
        }
        uint32_t nFlag;
        if (!s.Get32(nFlag))
            throw CException_tree("Cannot load 'Attr flag'");
        while (nFlag) {
            if (nDepth >= kMaxDepth)
                throw CException_tree("Cannot load 'Attr flag': nested too deeply");
            CTcpDataTreeItem* c = NewEmpty(pArena, s.PeekStorage());
            p->LinkLastAttr(c);
            Item(c, s, nDepth + 1, pArena);
            if (!s.Get32(nFlag))
                throw CException_tree("Cannot load 'Attr flag'");
        }
        if (!s.Get32(nFlag))
            throw CException_tree("Cannot load 'Child flag'");
        while (nFlag) {
            if (nDepth >= kMaxDepth)
                throw CException_tree("Cannot load 'Child flag': nested too deeply");
            CTcpDataTreeItem* c = NewEmpty(pArena, s.PeekStorage());
            p->LinkLastChild(c);
            Item(c, s, nDepth + 1, pArena);
            if (!s.Get32(nFlag))
                throw CException_tree("Cannot load 'Child flag'");
        }
    }

    static CTcpDataTreeItem* NewEmpty(TreeItemDetail::CArena* pArena, size_t nStorage)
    {
        CTcpDataTreeItem* c = CreateIn(pArena, nStorage);
        c->FreeName();  // the fresh "NoName" is not the item's own
        return c;
    }
};

bool CTcpDataTreeItem::Save(CStream& stream, int nTimeout) const
{
    CBinWriter w;
    w.m_pStream = &stream;
    w.m_nTimeout = nTimeout;
    w.Item(this);
    w.Flush();
    return true;
}

size_t CTcpDataTreeItem::LoadBytes(const unsigned char* pData, size_t nLen)
{
    Clear();
    CMemSource s{pData, pData + nLen};
    TreeItemDetail::CArena oArena;
    CBinReader::Item(this, s, 0, nLen >= kArenaFrom ? &oArena : nullptr);
    return static_cast<size_t>(s.m_p - pData);
}

bool CTcpDataTreeItem::Load(CStream& stream, int nTimeout)
{
    Clear();
    if (auto* pMem = dynamic_cast<CFileMem*>(&stream)) {
        // Parsed in place; the stream's position then moves past what was used,
        // also when the form breaks off.
        const unsigned char* pStart = pMem->GetData() + pMem->GetPosition();
        CMemSource s{pStart, pMem->GetData() + pMem->GetSize()};
        TreeItemDetail::CArena oArena;
        const bool bLarge = static_cast<size_t>(s.m_pEnd - s.m_p) >= kArenaFrom;
        try {
            CBinReader::Item(this, s, 0, bLarge ? &oArena : nullptr);
        } catch (...) {
            pMem->Seek(s.m_p - pStart, CFileMem::SEEK_FROM_POSITION);
            throw;
        }
        pMem->Seek(s.m_p - pStart, CFileMem::SEEK_FROM_POSITION);
        return true;
    }
    CStreamSource s{stream, nTimeout, kMaxUnknownStreamField};
    CBinReader::Item(this, s, 0, nullptr);
    return true;
}

bool CTcpDataTreeItem::SaveFile(CStream& stream, int nTimeout) const
{
    stream.Write(kItemFileMagic, kItemFileMagicLen, kSaveTimeout);
    return Save(stream, nTimeout);
}

bool CTcpDataTreeItem::LoadFile(CStream& stream, int nTimeout)
{
    char aMagic[kItemFileMagicLen];
    if (stream.ReadFull(aMagic, kItemFileMagicLen, 0) != kItemFileMagicLen ||
        std::memcmp(aMagic, kItemFileMagic, kItemFileMagicLen) != 0)
        throw CException_tree("TcpDataTreeItem can't load from file: Bad Format");
    return Load(stream, nTimeout);
}

std::string CTcpDataTreeItem::GetDigest() const
{
    CSha1 oSha;
    CBinWriter w;
    w.m_pSha = &oSha;
    w.Item(this);
    w.Flush();
    return oSha.FinishHex();
}

size_t CTcpDataTreeItem::GetFormSize() const
{
    size_t n = 20 + (m_szName ? static_cast<size_t>(m_nNameLen) : 0) +
               (m_pData ? static_cast<size_t>(m_nDataLen) : 0);
    for (const CTcpDataTreeItem* a = m_pAttr; a; a = a->m_pNext)
        n += a->GetFormSize() + 4;
    for (const CTcpDataTreeItem* c = m_pChild; c; c = c->m_pNext)
        n += c->GetFormSize() + 4;
    return n;
}

void CTcpDataTreeItem::SaveBytes(unsigned char* pOut, const std::string* psKey) const
{
    std::unique_ptr<CKeyXor> pXor(psKey ? new CKeyXor(*psKey, 0) : nullptr);
    CBinWriter w;
    w.m_pOut = pOut;
    w.m_pXor = pXor.get();
    w.Item(this);
    w.Flush();
}

void CTcpDataTreeItem::AdoptData(uint32_t nKind, char* pData, size_t nLen)
{
    FreeData();
    m_bDataBinary = nKind;
    if (!pData)
        return;
    if (nLen == 0) {
        std::free(pData);
        return;
    }
    pData[nLen] = '\0';
    m_pData = pData;
    m_nOnHeap |= kDataOnHeap;
    m_nDataLen = static_cast<int32_t>(nLen);
}

bool CTcpDataTreeItem::PackChildBytes(const char* pSource, size_t nSourceLen, const char* pPacked,
                                      size_t nPackedLen)
{
    const CTcpDataTreeItem* pSrc = FindInChain(m_pChild, pSource, nSourceLen);
    if (!pSrc)
        return false;
    CTcpDataTreeItem* pDst = GetChildBytes(pPacked, nPackedLen);
    CFileMem oMem;
    pSrc->Save(oMem, kSaveTimeout);
    if (oMem.GetSize() > static_cast<size_t>(INT32_MAX))
        throw CException_tree("Value is too long");
    pDst->SetBinary(static_cast<int>(oMem.GetSize()), oMem.GetData());
    return true;
}

bool CTcpDataTreeItem::PackChild(const char* szSourceName, const char* szPackedName)
{
    return PackChildBytes(szSourceName, SafeStrLen(szSourceName), szPackedName,
                          SafeStrLen(szPackedName));
}

bool CTcpDataTreeItem::PackChild(const std::string& sSourceName, const std::string& sPackedName)
{
    return PackChildBytes(sSourceName.data(), sSourceName.size(), sPackedName.data(),
                          sPackedName.size());
}

bool CTcpDataTreeItem::UnpackChildBytes(const char* pPacked, size_t nPackedLen, const char* pTarget,
                                        size_t nTargetLen)
{
    CTcpDataTreeItem* pPack = FindInChain(m_pChild, pPacked, nPackedLen);
    if (!pPack || !pPack->IsBinary() || !pPack->m_pData)
        return false;
    CTcpDataTreeItem* pTarget_ = GetChildBytes(pTarget, nTargetLen);
    if (pTarget_ == pPack) {
        // Unpacking into the packed child itself: its bytes must outlive its Clear.
        const std::string sBytes(pPack->m_pData, pPack->m_nDataLen);
        try {
            pPack->LoadBytes(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
        } catch (const CException&) {
            return false;
        }
        return true;
    }
    try {
        pTarget_->LoadBytes(reinterpret_cast<const unsigned char*>(pPack->m_pData),
                            static_cast<size_t>(pPack->m_nDataLen));
    } catch (const CException&) {
        return false;
    }
    pPack->Remove();
    return true;
}

bool CTcpDataTreeItem::UnpackChild(const char* szPackedName, const char* szTargetName)
{
    return UnpackChildBytes(szPackedName, SafeStrLen(szPackedName), szTargetName,
                            SafeStrLen(szTargetName));
}

bool CTcpDataTreeItem::UnpackChild(const std::string& sPackedName, const std::string& sTargetName)
{
    return UnpackChildBytes(sPackedName.data(), sPackedName.size(), sTargetName.data(),
                            sTargetName.size());
}

}  // namespace Strata
