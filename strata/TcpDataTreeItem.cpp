#include "strata/TcpDataTreeItem.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/Sha1.h"
#include "strata/Stream.h"

namespace Strata {

namespace {

char s_szNoName[] = "NoName";  // a fresh item's name; never written, never freed

inline bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline size_t SafeStrLen(const char* s)
{
    return s ? std::strlen(s) : 0;
}

// Whether p lies within a buffer (terminator included): an item given a piece of
// its own name or value must copy it before that buffer goes.
inline bool PointsInto(const void* p, const char* pBuf, int32_t nLen)
{
    if (!p || !pBuf)
        return false;
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(pBuf);
    return a >= b && a <= b + static_cast<uintptr_t>(nLen);
}

// Text stops at its first zero byte, also when it comes as a string object.
inline size_t TextLen(const std::string& s)
{
    const void* pZero = std::memchr(s.data(), 0, s.size());
    return pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - s.data()) : s.size();
}

// The binary form is little-endian; on little-endian hosts (all we build for) a
// field is one plain 4-byte move.
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_WIN32)
inline void PutLe32(unsigned char* p, uint32_t n)
{
    std::memcpy(p, &n, 4);
}

inline uint32_t GetLe32(const unsigned char* p)
{
    uint32_t n;
    std::memcpy(&n, p, 4);
    return n;
}
#else
inline void PutLe32(unsigned char* p, uint32_t n)
{
    p[0] = static_cast<unsigned char>(n);
    p[1] = static_cast<unsigned char>(n >> 8);
    p[2] = static_cast<unsigned char>(n >> 16);
    p[3] = static_cast<unsigned char>(n >> 24);
}

inline uint32_t GetLe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
#endif

// Asks for the next item while this one is written: large trees do not fit the cache.
inline void Prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

int32_t ClampToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);  // truncates toward zero
}

}  // namespace

// ---------------------------------------------------------------------------
// construction and storage

// Large trees are hundreds of thousands of items: keep each one small.
static_assert(sizeof(void*) != 8 || sizeof(CTcpDataTreeItem) <= 96, "keep tree-data items small");

CTcpDataTreeItem::CTcpDataTreeItem() : CTcpDataTreeItem(uint16_t(0)) {}

CTcpDataTreeItem::CTcpDataTreeItem(uint16_t nTrail)
    : m_bDataBinary(kKindText),
      m_nNameLen(static_cast<int32_t>(sizeof s_szNoName - 1)),
      m_nDataLen(0),
      m_nTrail(nTrail),
      m_bIsAttr(false),
      m_nOnHeap(0),
      m_szName(s_szNoName),
      m_pData(nullptr),
      m_pAttr(nullptr),
      m_pChild(nullptr),
      m_pNext(nullptr),
      m_pPrev(nullptr),
      m_pParent(nullptr),
      m_pLastAttr(nullptr),
      m_pLastChild(nullptr)
{
}

CTcpDataTreeItem::~CTcpDataTreeItem()
{
    DestroyChain(m_pAttr);
    DestroyChain(m_pChild);
    FreeName();
    FreeData();
}

void* CTcpDataTreeItem::operator new(size_t nSize)
{
    void* p = std::malloc(nSize);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* CTcpDataTreeItem::operator new(size_t nSize, const std::nothrow_t&) noexcept
{
    return std::malloc(nSize);
}

void CTcpDataTreeItem::operator delete(void* p) noexcept
{
    std::free(p);
}

void CTcpDataTreeItem::operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

CTcpDataTreeItem* CTcpDataTreeItem::Create(size_t nTrailWanted)
{
    // Rounded up to what the allocator hands out anyway (16-byte steps after an
    // 8-byte header), so a later, slightly longer value still fits.
    size_t nTrail = 0;
    if (nTrailWanted <= 0xFFF0) {
        const size_t nUsable =
            ((sizeof(CTcpDataTreeItem) + nTrailWanted + 8 + 15) & ~size_t(15)) - 8;
        nTrail = nUsable - sizeof(CTcpDataTreeItem);
    }
    void* p = std::malloc(sizeof(CTcpDataTreeItem) + nTrail);
    if (!p)
        throw CException_tree("Not enough memory to allocate CTcpDataTreeItem");
    return new (p) CTcpDataTreeItem(static_cast<uint16_t>(nTrail));
}

void CTcpDataTreeItem::FreeName()
{
    if (m_nOnHeap & kNameOnHeap)
        std::free(m_szName);
    m_szName = nullptr;
    m_nNameLen = 0;
    m_nOnHeap &= static_cast<uint8_t>(~kNameOnHeap);
}

void CTcpDataTreeItem::FreeData()
{
    if (m_nOnHeap & kDataOnHeap)
        std::free(m_pData);
    m_pData = nullptr;
    m_nDataLen = 0;
    m_nOnHeap &= static_cast<uint8_t>(~kDataOnHeap);
}

// Both allocators leave room for the terminating zero and expect the old buffer
// freed; whatever the other of name and value keeps in the trail stays put.
char* CTcpDataTreeItem::AllocName(size_t nLen)
{
    const size_t nTaken =
        (m_pData && !(m_nOnHeap & kDataOnHeap)) ? static_cast<size_t>(m_nDataLen) + 1 : 0;
    if (nLen + 1 + nTaken <= m_nTrail)
        return Trail();
    char* p = static_cast<char*>(std::malloc(nLen + 1));
    if (!p)
        throw std::bad_alloc();
    m_nOnHeap |= kNameOnHeap;
    return p;
}

char* CTcpDataTreeItem::AllocData(size_t nLen)
{
    const size_t nTaken = NameInTrail() ? static_cast<size_t>(m_nNameLen) + 1 : 0;
    if (nLen + 1 + nTaken <= m_nTrail)
        return Trail() + m_nTrail - (nLen + 1);
    char* p = static_cast<char*>(std::malloc(nLen + 1));
    if (!p)
        throw std::bad_alloc();
    m_nOnHeap |= kDataOnHeap;
    return p;
}

// Destroys a whole chain with its subtrees without recursion: each item's lists are
// spliced in front of it, so any depth is taken down in constant stack.
void CTcpDataTreeItem::DestroyChain(CTcpDataTreeItem* pFirst)
{
    CTcpDataTreeItem* p = pFirst;
    while (p) {
        if (p->m_pChild) {
            p->m_pLastChild->m_pNext = p;
            CTcpDataTreeItem* pHead = p->m_pChild;
            p->m_pChild = p->m_pLastChild = nullptr;
            p = pHead;
            continue;
        }
        if (p->m_pAttr) {
            p->m_pLastAttr->m_pNext = p;
            CTcpDataTreeItem* pHead = p->m_pAttr;
            p->m_pAttr = p->m_pLastAttr = nullptr;
            p = pHead;
            continue;
        }
        CTcpDataTreeItem* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
}

// ---------------------------------------------------------------------------
// name and value

void CTcpDataTreeItem::ThrowEmptyName() const
{
    std::string s = "SetName(): Name is not be empty ";
    if (m_pParent && m_pParent->m_szName)
        s.append("Parent = '").append(m_pParent->m_szName, m_pParent->m_nNameLen);
    if (m_pPrev && m_pPrev->m_szName)
        s.append("Prev = '").append(m_pPrev->m_szName, m_pPrev->m_nNameLen);
    if (m_pNext && m_pNext->m_szName)
        s.append("Next = '").append(m_pNext->m_szName, m_pNext->m_nNameLen);
    throw CException_tree(s);
}

void CTcpDataTreeItem::SetNameBytes(const char* pName, size_t nLen)
{
    if (PointsInto(pName, m_szName, m_nNameLen)) {
        const std::string sCopy(pName, nLen);  // the old name is freed before the new one is copied
        SetNameBytes(sCopy.data(), sCopy.size());
        return;
    }
    FreeName();
    if (!pName || nLen == 0)
        ThrowEmptyName();
    if (nLen > static_cast<size_t>(INT32_MAX))
        throw CException_tree("SetName(): Name is too long");
    char* p = AllocName(nLen);
    std::memcpy(p, pName, nLen);
    p[nLen] = '\0';
    m_szName = p;
    m_nNameLen = static_cast<int32_t>(nLen);
}

void CTcpDataTreeItem::SetName(const char* szName)
{
    SetNameBytes(szName, SafeStrLen(szName));
}

void CTcpDataTreeItem::SetValue(uint32_t nKind, const void* pData, size_t nLen)
{
    if (PointsInto(pData, m_pData, m_nDataLen)) {
        const std::string sCopy(static_cast<const char*>(pData), nLen);
        SetValue(nKind, sCopy.data(), sCopy.size());
        return;
    }
    FreeData();
    m_bDataBinary = nKind;
    if (nLen == 0 || !pData)
        return;
    if (nLen > static_cast<size_t>(INT32_MAX))
        throw CException_tree("Value is too long");
    char* p = AllocData(nLen);
    std::memcpy(p, pData, nLen);
    p[nLen] = '\0';
    m_pData = p;
    m_nDataLen = static_cast<int32_t>(nLen);
}

void CTcpDataTreeItem::SetTextBytes(const char* pText, size_t nLen)
{
    SetValue(kKindText, pText, nLen);
}

void CTcpDataTreeItem::SetText(const char* szText)
{
    SetTextBytes(szText, SafeStrLen(szText));
}

void CTcpDataTreeItem::SetText(const std::string& sText)
{
    SetTextBytes(sText.data(), TextLen(sText));
}

void CTcpDataTreeItem::SetNameText(const char* szName, const char* szText)
{
    SetName(szName);
    SetText(szText);
}

void CTcpDataTreeItem::SetNameText(const std::string& sName, const std::string& sText)
{
    SetName(sName);
    SetText(sText);
}

void CTcpDataTreeItem::SetBinary(int nLen, const void* pData)
{
    SetValue(kKindBinary, pData, nLen > 0 ? static_cast<size_t>(nLen) : 0);
}

void CTcpDataTreeItem::SetInt(int32_t n)
{
    unsigned char a[4];
    PutLe32(a, static_cast<uint32_t>(n));
    SetValue(kKindInt, a, 4);
}

void CTcpDataTreeItem::SetFloat(float f)
{
    uint32_t n;
    std::memcpy(&n, &f, 4);
    unsigned char a[4];
    PutLe32(a, n);
    SetValue(kKindFloat, a, 4);
}

void CTcpDataTreeItem::SetDouble(double d)
{
    uint64_t n;
    std::memcpy(&n, &d, 8);
    unsigned char a[8];
    PutLe32(a, static_cast<uint32_t>(n));
    PutLe32(a + 4, static_cast<uint32_t>(n >> 32));
    SetValue(kKindDouble, a, 8);
}

namespace {

// Numbers are read only when the value really holds their bytes: a loaded value of
// a numeric kind can be shorter than the number.
bool ReadInt(const char* p, int n, int32_t& v)
{
    if (!p || n < 4)
        return false;
    v = static_cast<int32_t>(GetLe32(reinterpret_cast<const unsigned char*>(p)));
    return true;
}

bool ReadFloat(const char* p, int n, float& v)
{
    if (!p || n < 4)
        return false;
    const uint32_t u = GetLe32(reinterpret_cast<const unsigned char*>(p));
    std::memcpy(&v, &u, 4);
    return true;
}

bool ReadDouble(const char* p, int n, double& v)
{
    if (!p || n < 8)
        return false;
    const auto* q = reinterpret_cast<const unsigned char*>(p);
    const uint64_t u =
        static_cast<uint64_t>(GetLe32(q)) | (static_cast<uint64_t>(GetLe32(q + 4)) << 32);
    std::memcpy(&v, &u, 8);
    return true;
}

std::string HexFloat(double d)
{
    char a[64];
    std::snprintf(a, sizeof a, "%.15a", d);
    return a;
}

}  // namespace

std::string CTcpDataTreeItem::GetText() const
{
    switch (m_bDataBinary) {
        case kKindText:
            return m_pData ? std::string(m_pData) : std::string();
        case kKindInt: {
            int32_t n;
            return ReadInt(m_pData, m_nDataLen, n) ? std::to_string(n) : std::string();
        }
        case kKindFloat: {
            float f;
            return ReadFloat(m_pData, m_nDataLen, f) ? HexFloat(f) : std::string();
        }
        case kKindDouble: {
            double d;
            return ReadDouble(m_pData, m_nDataLen, d) ? HexFloat(d) : std::string();
        }
        default:
            return std::string();
    }
}

int32_t CTcpDataTreeItem::GetInt() const
{
    switch (m_bDataBinary) {
        case kKindText: {
            if (!m_pData || IsCSpace(m_pData[0]))
                return 0;
            const long long n = std::strtoll(m_pData, nullptr, 10);
            if (n > INT32_MAX)
                return INT32_MAX;
            if (n < INT32_MIN)
                return INT32_MIN;
            return static_cast<int32_t>(n);
        }
        case kKindInt: {
            int32_t n = 0;
            ReadInt(m_pData, m_nDataLen, n);
            return n;
        }
        case kKindFloat: {
            float f;
            return ReadFloat(m_pData, m_nDataLen, f) ? ClampToInt(f) : 0;
        }
        case kKindDouble: {
            double d;
            return ReadDouble(m_pData, m_nDataLen, d) ? ClampToInt(d) : 0;
        }
        default:
            return 0;
    }
}

double CTcpDataTreeItem::GetDouble() const
{
    switch (m_bDataBinary) {
        case kKindText:
            if (!m_pData || IsCSpace(m_pData[0]))
                return 0;
            return std::strtod(m_pData, nullptr);
        case kKindInt: {
            int32_t n = 0;
            ReadInt(m_pData, m_nDataLen, n);
            return n;
        }
        case kKindFloat: {
            float f = 0;
            ReadFloat(m_pData, m_nDataLen, f);
            return f;
        }
        case kKindDouble: {
            double d = 0;
            ReadDouble(m_pData, m_nDataLen, d);
            return d;
        }
        default:
            return 0;
    }
}

float CTcpDataTreeItem::GetFloat() const
{
    if (m_bDataBinary == kKindText) {
        if (!m_pData || IsCSpace(m_pData[0]))
            return 0;
        return std::strtof(m_pData, nullptr);
    }
    return static_cast<float>(GetDouble());
}

// ---------------------------------------------------------------------------
// structure

void CTcpDataTreeItem::Clear()
{
    DestroyChain(m_pAttr);
    DestroyChain(m_pChild);
    m_pAttr = m_pLastAttr = nullptr;
    m_pChild = m_pLastChild = nullptr;
    FreeName();
    FreeData();
}

void CTcpDataTreeItem::LinkLastChild(CTcpDataTreeItem* pItem)
{
    pItem->m_pParent = this;
    pItem->m_bIsAttr = false;
    pItem->m_pNext = nullptr;
    pItem->m_pPrev = m_pLastChild;
    if (m_pLastChild)
        m_pLastChild->m_pNext = pItem;
    else
        m_pChild = pItem;
    m_pLastChild = pItem;
}

void CTcpDataTreeItem::LinkLastAttr(CTcpDataTreeItem* pItem)
{
    pItem->m_pParent = this;
    pItem->m_bIsAttr = true;
    pItem->m_pNext = nullptr;
    pItem->m_pPrev = m_pLastAttr;
    if (m_pLastAttr)
        m_pLastAttr->m_pNext = pItem;
    else
        m_pAttr = pItem;
    m_pLastAttr = pItem;
}

// Copies name, kind, value and (deeply) attributes and children; this item is empty.
void CTcpDataTreeItem::CopyContent(const CTcpDataTreeItem* pOther)
{
    if (pOther->m_szName) {
        char* p = AllocName(pOther->m_nNameLen);
        std::memcpy(p, pOther->m_szName, pOther->m_nNameLen + 1);
        m_szName = p;
        m_nNameLen = pOther->m_nNameLen;
    }
    SetValue(pOther->m_bDataBinary, pOther->m_pData, pOther->m_nDataLen);
    for (const CTcpDataTreeItem* p = pOther->m_pAttr; p; p = p->m_pNext) {
        CTcpDataTreeItem* pNew = Create(p->StorageNeeded());
        pNew->FreeName();
        LinkLastAttr(pNew);
        pNew->CopyContent(p);
    }
    for (const CTcpDataTreeItem* p = pOther->m_pChild; p; p = p->m_pNext) {
        CTcpDataTreeItem* pNew = Create(p->StorageNeeded());
        pNew->FreeName();
        LinkLastChild(pNew);
        pNew->CopyContent(p);
    }
}

void CTcpDataTreeItem::CopyFrom(const CTcpDataTreeItem* pOther)
{
    if (pOther == this)
        return;
    if (pOther && pOther->IsAncestor(this)) {
        // The source lives inside this item and would die with Clear: copy it out first.
        CTcpDataTreeItem oCopy;
        oCopy.Clear();
        oCopy.CopyContent(pOther);
        CopyFrom(&oCopy);
        return;
    }
    Clear();
    if (pOther)
        CopyContent(pOther);
}

bool CTcpDataTreeItem::IsAncestor(const CTcpDataTreeItem* pItem) const
{
    if (!pItem)
        return false;
    for (const CTcpDataTreeItem* p = m_pParent; p; p = p->m_pParent)
        if (p == pItem)
            return true;
    return false;
}

void CTcpDataTreeItem::Unlink()
{
    if (m_pParent) {
        // Head and tail links are checked for both lists: an item made by NewItem
        // carries a parent link without being in either list.
        if (m_pParent->m_pChild == this)
            m_pParent->m_pChild = m_pNext;
        if (m_pParent->m_pLastChild == this)
            m_pParent->m_pLastChild = m_pPrev;
        if (m_pParent->m_pAttr == this)
            m_pParent->m_pAttr = m_pNext;
        if (m_pParent->m_pLastAttr == this)
            m_pParent->m_pLastAttr = m_pPrev;
    }
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    m_pPrev = m_pNext = m_pParent = nullptr;
    m_bIsAttr = false;
}

void CTcpDataTreeItem::Remove()
{
    Unlink();
    delete this;
}

CTcpDataTreeItem* CTcpDataTreeItem::NewItem()
{
    CTcpDataTreeItem* p = Create(0);
    p->m_pParent = m_pParent;
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::FillNew(const char* pName, size_t nNameLen, const char* pText,
                                            size_t nTextLen)
{
    try {
        SetNameBytes(pName, nNameLen);
        SetTextBytes(pText, nTextLen);
    } catch (...) {
        Remove();
        throw;
    }
    return this;
}

CTcpDataTreeItem* CTcpDataTreeItem::AddChildBytes(const char* pName, size_t nNameLen,
                                                  const char* pText, size_t nTextLen)
{
    CTcpDataTreeItem* p = Create(nNameLen + 1 + (nTextLen ? nTextLen + 1 : 0));
    LinkLastChild(p);
    return p->FillNew(pName, nNameLen, pText, nTextLen);
}

CTcpDataTreeItem* CTcpDataTreeItem::AddAttrBytes(const char* pName, size_t nNameLen,
                                                 const char* pText, size_t nTextLen)
{
    CTcpDataTreeItem* p = Create(nNameLen + 1 + (nTextLen ? nTextLen + 1 : 0));
    LinkLastAttr(p);
    return p->FillNew(pName, nNameLen, pText, nTextLen);
}

CTcpDataTreeItem* CTcpDataTreeItem::AddSiblingBytes(const char* pName, size_t nNameLen,
                                                    const char* pText, size_t nTextLen)
{
    // Linked into a parent: its tail link gives the end of the chain directly.
    if (m_pParent && (m_pPrev || m_pParent->m_pChild == this || m_pParent->m_pAttr == this)) {
        return m_bIsAttr ? m_pParent->AddAttrBytes(pName, nNameLen, pText, nTextLen)
                         : m_pParent->AddChildBytes(pName, nNameLen, pText, nTextLen);
    }
    CTcpDataTreeItem* pLast = this;
    while (pLast->m_pNext)
        pLast = pLast->m_pNext;
    CTcpDataTreeItem* p = NewItem();
    p->m_bIsAttr = m_bIsAttr;
    p->m_pPrev = pLast;
    pLast->m_pNext = p;
    return p->FillNew(pName, nNameLen, pText, nTextLen);
}

CTcpDataTreeItem* CTcpDataTreeItem::AddChild(const char* szName, const char* szText)
{
    return AddChildBytes(szName, SafeStrLen(szName), szText, SafeStrLen(szText));
}

CTcpDataTreeItem* CTcpDataTreeItem::AddChild(const std::string& sName, const std::string& sText)
{
    return AddChildBytes(sName.data(), sName.size(), sText.data(), TextLen(sText));
}

CTcpDataTreeItem* CTcpDataTreeItem::AddSibling(const char* szName, const char* szText)
{
    return AddSiblingBytes(szName, SafeStrLen(szName), szText, SafeStrLen(szText));
}

CTcpDataTreeItem* CTcpDataTreeItem::AddSibling(const std::string& sName, const std::string& sText)
{
    return AddSiblingBytes(sName.data(), sName.size(), sText.data(), TextLen(sText));
}

CTcpDataTreeItem* CTcpDataTreeItem::AddAttr(const char* szName, const char* szValue)
{
    return AddAttrBytes(szName, SafeStrLen(szName), szValue, SafeStrLen(szValue));
}

CTcpDataTreeItem* CTcpDataTreeItem::AddAttr(const std::string& sName, const std::string& sValue)
{
    return AddAttrBytes(sName.data(), sName.size(), sValue.data(), TextLen(sValue));
}

// ---------------------------------------------------------------------------
// lookup

CTcpDataTreeItem* CTcpDataTreeItem::FindInChain(CTcpDataTreeItem* p, const char* pName, size_t nLen)
{
    if (!pName)
        return p;
    for (; p; p = p->m_pNext)
        if (p->NameIs(pName, nLen))
            return p;
    return nullptr;
}

CTcpDataTreeItem* CTcpDataTreeItem::FindChild(const char* szName) const
{
    return FindInChain(m_pChild, szName, SafeStrLen(szName));
}

CTcpDataTreeItem* CTcpDataTreeItem::FindNext(const char* szName) const
{
    return FindInChain(m_pNext, szName, SafeStrLen(szName));
}

CTcpDataTreeItem* CTcpDataTreeItem::FindAttr(const char* szName) const
{
    return FindInChain(m_pAttr, szName, SafeStrLen(szName));
}

int CTcpDataTreeItem::CountChilds(const char* szName) const
{
    int n = 0;
    const size_t nLen = SafeStrLen(szName);
    for (const CTcpDataTreeItem* p = m_pChild; p; p = p->m_pNext)
        if (!szName || p->NameIs(szName, nLen))
            ++n;
    return n;
}

int CTcpDataTreeItem::CountChilds(const std::string& sName) const
{
    int n = 0;
    for (const CTcpDataTreeItem* p = m_pChild; p; p = p->m_pNext)
        if (p->NameIs(sName.data(), sName.size()))
            ++n;
    return n;
}

CTcpDataTreeItem* CTcpDataTreeItem::GetChildBytes(const char* pName, size_t nLen)
{
    CTcpDataTreeItem* p = FindInChain(m_pChild, pName, nLen);
    return p ? p : AddChildBytes(pName, nLen, nullptr, 0);
}

CTcpDataTreeItem* CTcpDataTreeItem::GetChild(const char* szName)
{
    return GetChildBytes(szName, SafeStrLen(szName));
}

CTcpDataTreeItem* CTcpDataTreeItem::GetChild(const std::string& sName)
{
    return GetChildBytes(sName.data(), sName.size());
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildTextBytes(const char* pName, size_t nNameLen,
                                                      const char* pText, size_t nTextLen)
{
    CTcpDataTreeItem* p = FindInChain(m_pChild, pName, nNameLen);
    if (!p)
        return AddChildBytes(pName, nNameLen, pText, nTextLen);
    // The child already carries exactly this name unless the name was null.
    if (!pName)
        p->SetNameBytes(pName, nNameLen);
    p->SetTextBytes(pText, nTextLen);
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildText(const char* szName, const char* szText)
{
    return SetChildTextBytes(szName, SafeStrLen(szName), szText, SafeStrLen(szText));
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildText(const std::string& sName, const std::string& sText)
{
    return SetChildTextBytes(sName.data(), sName.size(), sText.data(), TextLen(sText));
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildBinary(const char* szName, int nLen, const void* pData)
{
    CTcpDataTreeItem* p = GetChild(szName);
    p->SetBinary(nLen, pData);
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildBinary(const std::string& sName, int nLen,
                                                   const void* pData)
{
    CTcpDataTreeItem* p = GetChild(sName);
    p->SetBinary(nLen, pData);
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildInt(const char* szName, int32_t n)
{
    CTcpDataTreeItem* p = GetChild(szName);
    p->SetInt(n);
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::SetChildInt(const std::string& sName, int32_t n)
{
    CTcpDataTreeItem* p = GetChild(sName);
    p->SetInt(n);
    return p;
}

std::string CTcpDataTreeItem::GetChildText(const char* szName) const
{
    const CTcpDataTreeItem* p = FindChild(szName);
    return p ? p->GetText() : std::string();
}

std::string CTcpDataTreeItem::GetChildText(const std::string& sName) const
{
    const CTcpDataTreeItem* p = FindChild(sName);
    return p ? p->GetText() : std::string();
}

int32_t CTcpDataTreeItem::GetChildInt(const char* szName) const
{
    const CTcpDataTreeItem* p = FindChild(szName);
    return p ? p->GetInt() : 0;
}

int32_t CTcpDataTreeItem::GetChildInt(const std::string& sName) const
{
    const CTcpDataTreeItem* p = FindChild(sName);
    return p ? p->GetInt() : 0;
}

CTcpDataTreeItem* CTcpDataTreeItem::SetAttrBytes(const char* pName, size_t nNameLen,
                                                 const char* pText, size_t nTextLen)
{
    CTcpDataTreeItem* p = FindInChain(m_pAttr, pName, nNameLen);
    if (!p)
        return AddAttrBytes(pName, nNameLen, pText, nTextLen);
    if (!pName)
        p->SetNameBytes(pName, nNameLen);
    p->SetTextBytes(pText, nTextLen);
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::SetAttr(const char* szName, const char* szValue)
{
    return SetAttrBytes(szName, SafeStrLen(szName), szValue, SafeStrLen(szValue));
}

CTcpDataTreeItem* CTcpDataTreeItem::SetAttr(const std::string& sName, const std::string& sValue)
{
    return SetAttrBytes(sName.data(), sName.size(), sValue.data(), TextLen(sValue));
}

std::string CTcpDataTreeItem::GetAttrBytes(const char* pName, size_t nLen) const
{
    const CTcpDataTreeItem* p = FindInChain(m_pAttr, pName, nLen);
    if (!p || !p->m_pData)
        return std::string();
    return std::string(p->m_pData);
}

std::string CTcpDataTreeItem::GetAttr(const char* szName) const
{
    return GetAttrBytes(szName, SafeStrLen(szName));
}

std::string CTcpDataTreeItem::GetAttr(const std::string& sName) const
{
    return GetAttrBytes(sName.data(), sName.size());
}

CTcpDataTreeItem* CTcpDataTreeItem::FindChildByAttrBytes(const char* pAttr, size_t nAttrLen,
                                                         const char* pValue, size_t nValueLen) const
{
    if (!pAttr || nAttrLen == 0 || !pValue || nValueLen == 0)
        return nullptr;
    for (CTcpDataTreeItem* p = m_pChild; p; p = p->m_pNext) {
        const CTcpDataTreeItem* pA = FindInChain(p->m_pAttr, pAttr, nAttrLen);
        if (!pA || !pA->m_pData)
            continue;
        const size_t n = std::strlen(pA->m_pData);
        if (n == nValueLen && std::memcmp(pA->m_pData, pValue, n) == 0)
            return p;
    }
    return nullptr;
}

CTcpDataTreeItem* CTcpDataTreeItem::FindChildByAttr(const char* szAttrName,
                                                    const char* szValue) const
{
    return FindChildByAttrBytes(szAttrName, SafeStrLen(szAttrName), szValue, SafeStrLen(szValue));
}

CTcpDataTreeItem* CTcpDataTreeItem::FindChildByAttr(const std::string& sAttrName,
                                                    const std::string& sValue) const
{
    return FindChildByAttrBytes(sAttrName.data(), sAttrName.size(), sValue.data(), sValue.size());
}

std::string CTcpDataTreeItem::JoinChildsTextBytes(const char* pSep, size_t nSepLen) const
{
    std::string s;
    bool bAny = false;
    for (const CTcpDataTreeItem* p = m_pChild; p; p = p->m_pNext) {
        if (p->m_bDataBinary != kKindText || !p->m_pData)
            continue;
        s.append(p->m_pData);
        s.append(pSep, nSepLen);
        bAny = true;
    }
    if (bAny)
        s.resize(s.size() - nSepLen);
    return s;
}

std::string CTcpDataTreeItem::JoinChildsText(const char* szSeparator) const
{
    return JoinChildsTextBytes(szSeparator ? szSeparator : "", SafeStrLen(szSeparator));
}

std::string CTcpDataTreeItem::JoinChildsText(const std::string& sSeparator) const
{
    return JoinChildsTextBytes(sSeparator.data(), sSeparator.size());
}

// ---------------------------------------------------------------------------
// moving items

bool CTcpDataTreeItem::InsertAfter(CTcpDataTreeItem* pItem)
{
    if (!pItem || pItem == this || m_pNext == pItem || IsAncestor(pItem))
        return false;
    // Taken out of wherever it stood first, so that its old chain stays intact.
    pItem->Unlink();
    pItem->m_pParent = m_pParent;
    pItem->m_bIsAttr = m_bIsAttr;
    pItem->m_pPrev = this;
    pItem->m_pNext = m_pNext;
    if (m_pNext) {
        m_pNext->m_pPrev = pItem;
    } else if (m_pParent) {
        if (m_pParent->m_pLastChild == this)
            m_pParent->m_pLastChild = pItem;
        if (m_pParent->m_pLastAttr == this)
            m_pParent->m_pLastAttr = pItem;
    }
    m_pNext = pItem;
    return true;
}

bool CTcpDataTreeItem::MoveBefore(CTcpDataTreeItem* pTarget)
{
    if (!pTarget || pTarget == this || m_pNext == pTarget || pTarget->IsAncestor(this))
        return false;
    Unlink();
    CTcpDataTreeItem* pParent = pTarget->m_pParent;
    m_pParent = pParent;
    m_bIsAttr = pTarget->m_bIsAttr;
    m_pNext = pTarget;
    m_pPrev = pTarget->m_pPrev;
    if (m_pPrev) {
        m_pPrev->m_pNext = this;
    } else if (pParent) {
        if (pParent->m_pChild == pTarget)
            pParent->m_pChild = this;
        if (pParent->m_pAttr == pTarget)
            pParent->m_pAttr = this;
    }
    pTarget->m_pPrev = this;
    return true;
}

bool CTcpDataTreeItem::AppendChild(CTcpDataTreeItem* pItem)
{
    if (!pItem || pItem == this || IsAncestor(pItem))
        return false;
    const bool bIsChild =
        pItem->m_pParent == this && !pItem->m_bIsAttr && (pItem->m_pPrev || m_pChild == pItem);
    if (bIsChild)
        return false;
    pItem->Unlink();
    LinkLastChild(pItem);
    return true;
}

// With the item taken out of its old place by AppendChild itself, both operations
// refuse and move exactly alike.
bool CTcpDataTreeItem::MoveToChilds(CTcpDataTreeItem* pItem)
{
    return AppendChild(pItem);
}

// ---------------------------------------------------------------------------
// merging and XML

void CTcpDataTreeItem::PlusChilds(const CTcpDataTreeItem* pOther)
{
    if (!pOther)
        return;
    for (const CTcpDataTreeItem* c = pOther->m_pChild; c; c = c->m_pNext) {
        if (!c->m_szName)
            throw CException_tree("GetName is null. In CTcpDataTreeItem::PlusChilds");
        CTcpDataTreeItem* pMine = FindInChain(m_pChild, c->m_szName, c->m_nNameLen);
        if (pMine)
            pMine->PlusChilds(c);
        else
            GetChildBytes(c->m_szName, c->m_nNameLen)->CopyFrom(c);
    }
}

void CTcpDataTreeItem::ToXmlAt(std::string& sOut, int nDepth, bool bSkipEmpty)
{
    if (bSkipEmpty && !m_pChild && !m_pAttr && !m_pData)
        return;
    if (!m_szName)
        SetNameBytes(s_szNoName, sizeof s_szNoName - 1);
    const size_t nIndent = static_cast<size_t>(nDepth) * 2;
    sOut.append(nIndent, ' ');
    sOut += '<';
    sOut.append(m_szName, m_nNameLen);
    for (const CTcpDataTreeItem* a = m_pAttr; a && a->m_szName; a = a->m_pNext) {
        sOut += ' ';
        sOut.append(a->m_szName, a->m_nNameLen);
        sOut += "='";
        if (a->m_pData)
            sOut.append(a->m_pData, a->m_nDataLen);
        sOut += '\'';
    }
    sOut += '>';
    if (m_pData)
        sOut += GetText();
    else if (m_pChild)
        sOut += '\n';
    for (CTcpDataTreeItem* c = m_pChild; c; c = c->m_pNext)
        c->ToXmlAt(sOut, nDepth + 1, bSkipEmpty);
    if (!m_pData && m_pChild)
        sOut.append(nIndent, ' ');
    sOut += "</";
    sOut.append(m_szName, m_nNameLen);
    sOut += ">\n";
}

std::string CTcpDataTreeItem::ToXml(bool bSkipEmpty)
{
    std::string s;
    ToXmlAt(s, 0, bSkipEmpty);
    return s;
}

// Parse state of one LoadXml call. Texts are gathered per open element and stored
// when the element ends, so long texts that arrive in many pieces cost linear time.
struct CTcpDataTreeItem::CXmlLoader {
    XML_Parser m_pXmlParser = nullptr;
    CTcpDataTreeItem* m_pRoot = nullptr;
    CTcpDataTreeItem* m_pXmlCurrent = nullptr;
    std::vector<std::string> m_aTexts;  // text so far of each open element
    // Character data between two tags. The parser hands it over in pieces of its own choice
    // (an entity, a line feed, a buffer end each start a new one), so the white-space rule
    // is applied to the whole run: "AT&amp;T" stays "AT&T" and a line break inside a text
    // stays where it is.
    std::string m_sRun;
    std::exception_ptr m_pError;
    bool m_bTooDeep = false;

    ~CXmlLoader()
    {
        if (m_pXmlParser)
            XML_ParserFree(m_pXmlParser);
    }

    void Fail()
    {
        m_pError = std::current_exception();
        XML_StopParser(m_pXmlParser, XML_FALSE);
    }

    // Adds the pending run to the current element's text: a run of white space only changes
    // nothing; otherwise its leading white space is dropped, a single space separates it from
    // earlier text that does not end in one, and the rest is appended as it stands.
    void FlushRun()
    {
        if (m_sRun.empty())
            return;
        if (m_pXmlCurrent && !m_aTexts.empty()) {
            size_t i = 0;
            while (i < m_sRun.size() && IsXmlSpace(m_sRun[i]))
                ++i;
            if (i < m_sRun.size()) {
                std::string& sText = m_aTexts.back();
                if (!sText.empty() && sText.back() != ' ')
                    sText += ' ';
                sText.append(m_sRun, i, std::string::npos);
            }
        }
        m_sRun.clear();
    }

    // Texts of elements still open when parsing stops are kept as far as they came.
    void StoreOpenTexts()
    {
        FlushRun();
        CTcpDataTreeItem* p = m_pXmlCurrent;
        for (size_t i = m_aTexts.size(); i-- > 0 && p; p = p->m_pParent) {
            p->SetTextBytes(m_aTexts[i].data(), m_aTexts[i].size());
        }
        m_aTexts.clear();
    }

    static void XMLCALL OnStart(void* pData, const XML_Char* szName, const XML_Char** aAttrs)
    {
        auto* self = static_cast<CXmlLoader*>(pData);
        try {
            self->FlushRun();
            if (self->m_aTexts.size() >= static_cast<size_t>(kMaxDepth)) {
                self->m_bTooDeep = true;
                XML_StopParser(self->m_pXmlParser, XML_FALSE);
                return;
            }
            CTcpDataTreeItem* pParent = self->m_pXmlCurrent ? self->m_pXmlCurrent : self->m_pRoot;
            CTcpDataTreeItem* p = pParent->AddChild(szName, "");
            self->m_pXmlCurrent = p;
            self->m_aTexts.emplace_back();
            for (const XML_Char** a = aAttrs; a && a[0]; a += 2)
                p->SetAttr(a[0], a[1]);
        } catch (...) {
            self->Fail();
        }
    }

    static void XMLCALL OnEnd(void* pData, const XML_Char*)
    {
        auto* self = static_cast<CXmlLoader*>(pData);
        try {
            self->FlushRun();
            if (!self->m_pXmlCurrent)
                return;
            const std::string& s = self->m_aTexts.back();
            self->m_pXmlCurrent->SetTextBytes(s.data(), s.size());
            self->m_aTexts.pop_back();
            CTcpDataTreeItem* pParent = self->m_pXmlCurrent->m_pParent;
            self->m_pXmlCurrent = pParent == self->m_pRoot ? nullptr : pParent;
        } catch (...) {
            self->Fail();
        }
    }

    static void XMLCALL OnText(void* pData, const XML_Char* s, int nLen)
    {
        auto* self = static_cast<CXmlLoader*>(pData);
        if (!self->m_pXmlCurrent || nLen <= 0)
            return;
        try {
            self->m_sRun.append(s, static_cast<size_t>(nLen));
        } catch (...) {
            self->Fail();
        }
    }

    static int XMLCALL OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*,
                                        const XML_Char*, const XML_Char*)
    {
        return XML_STATUS_OK;  // never fetched
    }

    static void XMLCALL OnElementDecl(void* pData, const XML_Char*, XML_Content* pModel)
    {
        XML_FreeContentModel(static_cast<CXmlLoader*>(pData)->m_pXmlParser, pModel);
    }

    static void XMLCALL OnAttlistDecl(void*, const XML_Char*, const XML_Char*, const XML_Char*,
                                      const XML_Char*, int)
    {
    }

    static void XMLCALL OnEntityDecl(void*, const XML_Char*, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*)
    {
    }

    static void XMLCALL OnXmlDecl(void*, const XML_Char*, const XML_Char*, int) {}

    // Any encoding expat does not know is read as Windows-1251 (Cyrillic).
    static int XMLCALL OnUnknownEncoding(void*, const XML_Char*, XML_Encoding* pInfo)
    {
        static const int kCp1251High[128] = {
            0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
            0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
            0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
            -1,     0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
            0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
            0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
            0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
            0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
        };
        for (int i = 0; i < 128; ++i)
            pInfo->map[i] = i;
        for (int i = 0; i < 64; ++i)
            pInfo->map[128 + i] = kCp1251High[i];
        for (int i = 0; i < 64; ++i)
            pInfo->map[192 + i] = 0x0410 + i;  // А..я in order
        pInfo->data = nullptr;
        pInfo->convert = nullptr;
        pInfo->release = nullptr;
        return XML_STATUS_OK;
    }
};

bool CTcpDataTreeItem::LoadXmlBytes(const char* pText, size_t nLeft)
{
    CXmlLoader oLoader;
    oLoader.m_pXmlParser = XML_ParserCreate(nullptr);
    if (!oLoader.m_pXmlParser)
        return false;
    XML_Parser p = oLoader.m_pXmlParser;
    oLoader.m_pRoot = this;
    XML_SetUserData(p, &oLoader);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_ALWAYS);
    XML_SetElementHandler(p, &CXmlLoader::OnStart, &CXmlLoader::OnEnd);
    XML_SetCharacterDataHandler(p, &CXmlLoader::OnText);
    XML_SetExternalEntityRefHandler(p, &CXmlLoader::OnExternalEntity);
    XML_SetElementDeclHandler(p, &CXmlLoader::OnElementDecl);
    XML_SetAttlistDeclHandler(p, &CXmlLoader::OnAttlistDecl);
    XML_SetEntityDeclHandler(p, &CXmlLoader::OnEntityDecl);
    XML_SetXmlDeclHandler(p, &CXmlLoader::OnXmlDecl);
    XML_SetUnknownEncodingHandler(p, &CXmlLoader::OnUnknownEncoding, nullptr);

    // expat takes an int length; larger texts go in as several pieces.
    XML_Status nStatus = XML_STATUS_OK;
    do {
        const int nPiece = nLeft > (1u << 30) ? (1 << 30) : static_cast<int>(nLeft);
        nLeft -= static_cast<size_t>(nPiece);
        nStatus = XML_Parse(p, pText, nPiece, nLeft == 0);
        pText += nPiece;
    } while (nStatus == XML_STATUS_OK && nLeft > 0);

    if (nStatus == XML_STATUS_OK)
        return true;
    oLoader.StoreOpenTexts();
    if (oLoader.m_pError)
        std::rethrow_exception(oLoader.m_pError);
    char aWhere[96];
    std::snprintf(aWhere, sizeof aWhere, "\nat line %lu char %lu",
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(p)),
                  static_cast<unsigned long>(XML_GetCurrentColumnNumber(p)));
    std::string sMessage =
        oLoader.m_bTooDeep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(p));
    throw CException(sMessage + aWhere);
}

bool CTcpDataTreeItem::LoadXml(const char* szText)
{
    return LoadXmlBytes(szText ? szText : "", SafeStrLen(szText));
}

bool CTcpDataTreeItem::LoadXml(const std::string& sText)
{
    return LoadXmlBytes(sText.data(), sText.size());
}

// ---------------------------------------------------------------------------
// binary form

namespace {

const char kItemFileMagic[] = "tcpitemdatatreeobj";
const size_t kItemFileMagicLen = sizeof kItemFileMagic - 1;
const int kSaveTimeout = 30000;

}  // namespace

// Serialises into a small buffer that goes out in large pieces: to a stream, or
// straight into a SHA-1 so that a digest needs no copy of the whole form.
namespace {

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

struct CTcpDataTreeItem::CBinReader {
    // p is empty and nameless; it is linked into its tree before it is filled, so
    // whatever was read before a failure stays owned by the tree.
    template <class S>
    static void Item(CTcpDataTreeItem* p, S& s, int nDepth)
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
            CTcpDataTreeItem* c = NewEmpty(s.PeekStorage());
            p->LinkLastAttr(c);
            Item(c, s, nDepth + 1);
            if (!s.Get32(nFlag))
                throw CException_tree("Cannot load 'Attr flag'");
        }
        if (!s.Get32(nFlag))
            throw CException_tree("Cannot load 'Child flag'");
        while (nFlag) {
            if (nDepth >= kMaxDepth)
                throw CException_tree("Cannot load 'Child flag': nested too deeply");
            CTcpDataTreeItem* c = NewEmpty(s.PeekStorage());
            p->LinkLastChild(c);
            Item(c, s, nDepth + 1);
            if (!s.Get32(nFlag))
                throw CException_tree("Cannot load 'Child flag'");
        }
    }

    static CTcpDataTreeItem* NewEmpty(size_t nStorage)
    {
        CTcpDataTreeItem* c = Create(nStorage);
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
    CBinReader::Item(this, s, 0);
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
        try {
            CBinReader::Item(this, s, 0);
        } catch (...) {
            pMem->Seek(s.m_p - pStart, CFileMem::SEEK_FROM_POSITION);
            throw;
        }
        pMem->Seek(s.m_p - pStart, CFileMem::SEEK_FROM_POSITION);
        return true;
    }
    CStreamSource s{stream, nTimeout, kMaxUnknownStreamField};
    CBinReader::Item(this, s, 0);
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
