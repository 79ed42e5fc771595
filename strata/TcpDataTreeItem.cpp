// CTcpDataTreeItem, the node: storage of name and value, the links, lookup, moving
// items and merging. The binary form is in TcpDataTreeItemBinary.cpp, the XML form in
// TcpDataTreeItemXml.cpp.
#include "strata/TcpDataTreeItem.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItemDetail.h"

namespace Strata {

using TreeItemDetail::GetLe32;
using TreeItemDetail::PutLe32;
using TreeItemDetail::SafeStrLen;

namespace {

// Its length without the terminator becomes a fresh item's m_nNameLen, and FreeName only drops the
// pointer because kNameOnHeap is clear for it.
char s_szNoName[] = "NoName";  // a fresh item's name; never written, never freed

inline bool IsCSpace(char c)
{
    // Matches the space and the bytes from '\t' to '\r' (tab, newline, vertical tab, form feed,
    // carriage return), which are the characters isspace accepts in the C locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether p lies within a buffer (terminator included): an item given a piece of
// its own name or value must copy it before that buffer goes.
inline bool PointsInto(const void* p, const char* pBuf, int32_t nLen)
{
    if (!p || !pBuf)
        return false;
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(pBuf);
    // The upper bound uses <=, so a pointer to the terminator at pBuf[nLen] also counts as inside.
    // For a name "abc" at address b, the addresses b to b+3 match.
    return a >= b && a <= b + static_cast<uintptr_t>(nLen);
}

// Text stops at its first zero byte, also when it comes as a string object.
inline size_t TextLen(const std::string& s)
{
    const void* pZero = std::memchr(s.data(), 0, s.size());
    // For a string holding "ab\0cd" (size 5), memchr finds the zero at offset 2, so the text
    // length is 2.
    return pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - s.data()) : s.size();
}

int32_t ClampToInt(double d)
{
    // NaN has no integer value and gives 0. Values beyond either end saturate: 3e9 gives
    // INT32_MAX. Values inside the range truncate, so -2.7 gives -2.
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

// Delegates with a trail of 0, so an item made this way keeps its name and value only on the heap.
CTcpDataTreeItem::CTcpDataTreeItem() : CTcpDataTreeItem(uint16_t(0)) {}

// The new item points at the shared "NoName" literal and has no value and no flags set in
// m_nOnHeap. Its text kind and its empty lists are where Create, CreateIn and CopyContent start
// from.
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

namespace {
// The item whose destructor ran last, when it lives in an arena: its operator delete, which
// follows at once, gives the storage back to the arena's chunk instead of the heap.
thread_local const void* t_pArenaItemGone = nullptr;
}  // namespace

// The flag is set last because DestroyChain runs the destructors of other items, and each of them
// overwrites t_pArenaItemGone. Setting it here leaves it naming this item just before its own
// operator delete reads it.
CTcpDataTreeItem::~CTcpDataTreeItem()
{
    DestroyChain(m_pAttr);
    DestroyChain(m_pChild);
    FreeName();
    FreeData();
    t_pArenaItemGone = (m_nOnHeap & kInArena) ? this : nullptr;
}

void* CTcpDataTreeItem::operator new(size_t nSize)
{
    // Uses malloc so that every allocation path, including Create's placement path, can be given
    // back with the std::free in operator delete.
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
    // Only the item whose destructor has just run can match. The mark is cleared before the
    // storage goes back to CArena::Release, so a later heap item at the same address goes to free.
    if (p && p == t_pArenaItemGone) {
        t_pArenaItemGone = nullptr;
        TreeItemDetail::CArena::Release(p);
        return;
    }
    std::free(p);
}

void CTcpDataTreeItem::operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

CTcpDataTreeItem* CTcpDataTreeItem::Create(size_t nTrailWanted)
{
    // Rounded up to what the allocator hands out anyway (16-byte steps after an
    // 8-byte header), so a later, slightly longer value still fits.
    size_t nTrail = 0;
    // Asking for more than 0xFFF0 gives no trail, and the name and value then go to the heap.
    // Otherwise the trail is at most 15 bytes more than asked, so it stays within uint16_t. For
    // example, with an item size of 96 and 10 bytes wanted: (96+10+8+15)&~15 is 128, minus 8 is
    // 120, so the trail is 24.
    if (nTrailWanted <= 0xFFF0) {
        const size_t nUsable =
            ((sizeof(CTcpDataTreeItem) + nTrailWanted + 8 + 15) & ~size_t(15)) - 8;
        nTrail = nUsable - sizeof(CTcpDataTreeItem);
    }
    void* p = std::malloc(sizeof(CTcpDataTreeItem) + nTrail);
    // Raises the tree's own exception rather than std::bad_alloc, unlike operator new and the name
    // and value allocators.
    if (!p)
        throw CException_tree("Not enough memory to allocate CTcpDataTreeItem");
    return new (p) CTcpDataTreeItem(static_cast<uint16_t>(nTrail));
}

CTcpDataTreeItem* CTcpDataTreeItem::CreateIn(TreeItemDetail::CArena* pArena, size_t nTrailWanted)
{
    // With no arena, with too large a request, or when the arena cannot give memory, the item
    // comes from the heap as Create makes it. Callers therefore always receive an item.
    if (!pArena || nTrailWanted > 0xFFF0)
        return Create(nTrailWanted);
    // The size is rounded to 8 bytes and the extra bytes become trail. For example, 96 + 5 wanted
    // rounds to 104, which gives a trail of 8.
    const size_t nBytes = (sizeof(CTcpDataTreeItem) + nTrailWanted + 7) & ~size_t(7);
    void* p = pArena->Alloc(nBytes);
    if (!p)
        return Create(nTrailWanted);
    auto* pItem =
        new (p) CTcpDataTreeItem(static_cast<uint16_t>(nBytes - sizeof(CTcpDataTreeItem)));
    // This flag is what the destructor reads to route the storage back to the arena.
    pItem->m_nOnHeap = kInArena;
    return pItem;
}

void CTcpDataTreeItem::FreeName()
{
    // Only heap storage is freed; a name in the trail or the shared literal is simply dropped.
    // Afterwards m_szName is null, which CopyContent and CopyFrom rely on as an empty item.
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
    // A value kept in the trail holds its bytes plus terminator at the trail's end. The name may
    // use only the front part that is left.
    const size_t nTaken =
        (m_pData && !(m_nOnHeap & kDataOnHeap)) ? static_cast<size_t>(m_nDataLen) + 1 : 0;
    // For example, with a trail of 24 and a 3-byte value in it (4 bytes used), a 19-byte name
    // needs 20 bytes, and 20 + 4 = 24 still fits.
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
    // The value is placed at the very end of the trail. For example, with a trail of 24, a 5-byte
    // value starts at Trail()+18 and its terminator sits at Trail()+23, leaving the front for the
    // name.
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
            // The last child is linked forward to p, so after walking the children the loop comes
            // back to p, now childless, and then to its attributes. For example, A with children B
            // and C is walked as B, C, A, A's next.
            p->m_pLastChild->m_pNext = p;
            CTcpDataTreeItem* pHead = p->m_pChild;
            p->m_pChild = p->m_pLastChild = nullptr;
            p = pHead;
            continue;
        }
        if (p->m_pAttr) {
            // The same splice is done for attributes. Each item is deleted only when both of its
            // lists are empty, so no recursion is needed.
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
    // Neighbour names are appended to help locate the offending item in the tree.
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
    // A name taken from this item's own name buffer would be freed by FreeName before the copy. It
    // is therefore copied into a string first, and the method is called again with that copy.
    if (PointsInto(pName, m_szName, m_nNameLen)) {
        const std::string sCopy(pName, nLen);  // the old name is freed before the new one is copied
        SetNameBytes(sCopy.data(), sCopy.size());
        return;
    }
    // The old name is freed before the checks. An empty name or one that is too long raises and
    // leaves m_szName null with length 0.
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
    // The same self-copy guard as in SetNameBytes, for a value taken from this item's own value
    // buffer.
    if (PointsInto(pData, m_pData, m_nDataLen)) {
        const std::string sCopy(static_cast<const char*>(pData), nLen);
        SetValue(nKind, sCopy.data(), sCopy.size());
        return;
    }
    FreeData();
    // The kind is stored even for an empty value. A null pointer or length 0 leaves m_pData null
    // and m_nDataLen 0 under that kind.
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
    // A negative length counts as 0, which gives an empty value of binary kind.
    SetValue(kKindBinary, pData, nLen > 0 ? static_cast<size_t>(nLen) : 0);
}

void CTcpDataTreeItem::SetInt(int32_t n)
{
    unsigned char a[4];
    // Stored little-endian whatever the host's byte order. For example, 0x01020304 is stored as
    // the bytes 04 03 02 01.
    PutLe32(a, static_cast<uint32_t>(n));
    SetValue(kKindInt, a, 4);
}

void CTcpDataTreeItem::SetFloat(float f)
{
    uint32_t n;
    // The float's bit pattern is copied unchanged, so NaN payloads and signed zero survive.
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
    // The low word is written first and the high word second, which makes the whole 8 bytes
    // little-endian, as ReadDouble puts them back together.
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
    // %a prints the exact binary value in hexadecimal. 15 digits after the point cover a double's
    // 13-digit fraction, so no decimal rounding happens. For example, 1.0 gives
    // 0x1.000000000000000p+0.
    std::snprintf(a, sizeof a, "%.15a", d);
    return a;
}

}  // namespace

std::string CTcpDataTreeItem::GetText() const
{
    switch (m_bDataBinary) {
        case kKindText:
            // Text is returned up to its first zero byte. A binary value falls to the default case
            // and reads as an empty string.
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
            // A value that starts with whitespace gives 0, although strtoll would skip it.
            // Trailing characters are ignored, so "12abc" gives 12. Values out of range saturate,
            // so "3000000000" gives INT32_MAX.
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
            // Floats and doubles go through ClampToInt, so 2.9 gives 2 and NaN gives 0.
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
            // Uses the same leading-whitespace rule as GetInt. For example, "1e3" gives 1000 and "
            // 1e3" gives 0.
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
    // Text is parsed straight into a float, so it is not rounded twice through a double. Every
    // other kind is read by GetDouble and then narrowed.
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
    // DestroyChain does not touch this item's own head and tail links, so they are reset here. The
    // name becomes null rather than "NoName".
    DestroyChain(m_pAttr);
    DestroyChain(m_pChild);
    m_pAttr = m_pLastAttr = nullptr;
    m_pChild = m_pLastChild = nullptr;
    FreeName();
    FreeData();
}

void CTcpDataTreeItem::LinkLastChild(CTcpDataTreeItem* pItem)
{
    // Appends in constant time through the tail link. The item must not still be in another list,
    // which is why callers Unlink it first.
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
    // Expects an empty item, with a null name as FreeName leaves it. The name is copied with its
    // terminator (m_nNameLen + 1 bytes). A source with a null name leaves this name null.
    if (pOther->m_szName) {
        char* p = AllocName(pOther->m_nNameLen);
        std::memcpy(p, pOther->m_szName, pOther->m_nNameLen + 1);
        m_szName = p;
        m_nNameLen = pOther->m_nNameLen;
    }
    // Through SetValue the kind is copied even when the value is empty.
    SetValue(pOther->m_bDataBinary, pOther->m_pData, pOther->m_nDataLen);
    for (const CTcpDataTreeItem* p = pOther->m_pAttr; p; p = p->m_pNext) {
        // Each copy is linked into this tree before it is filled. If filling raises, the partial
        // copy is already owned here and is destroyed with this item. FreeName removes "NoName" so
        // the empty-item rule holds. The recursion goes as deep as the source tree.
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
        // Clear drops the default "NoName" so that oCopy meets CopyContent's empty-item rule. The
        // recursive call then finds a source outside this item and takes the plain path; oCopy's
        // destructor frees the copy.
        oCopy.Clear();
        oCopy.CopyContent(pOther);
        CopyFrom(&oCopy);
        return;
    }
    // A null source just empties this item.
    Clear();
    if (pOther)
        CopyContent(pOther);
}

bool CTcpDataTreeItem::IsAncestor(const CTcpDataTreeItem* pItem) const
{
    if (!pItem)
        return false;
    // Walks parent links upward from this item. It is true only when pItem is a strict ancestor of
    // this item; the item itself does not count.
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
    // Closes the gap in the sibling chain. The reset that follows leaves the item free to be
    // linked anywhere.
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
    // The item must come from Create, CreateIn or NewItem. Its subtree goes with it through the
    // destructor.
    delete this;
}

CTcpDataTreeItem* CTcpDataTreeItem::NewItem()
{
    CTcpDataTreeItem* p = Create(0);
    // Only the parent link is set; the item is in none of the parent's lists until someone links
    // it.
    p->m_pParent = m_pParent;
    return p;
}

CTcpDataTreeItem* CTcpDataTreeItem::FillNew(const char* pName, size_t nNameLen, const char* pText,
                                            size_t nTextLen)
{
    // If naming or filling raises, for example on an empty name, the new item is unlinked and
    // deleted before the error goes on. No nameless item stays in the tree.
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
    // The trail is sized for the name and the text, each with a terminator. For example, "id" and
    // "42" ask for 6 bytes. An empty text reserves nothing.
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
    // An item that is not in a parent's list walks its own chain to the end. The new item shares
    // the parent link from NewItem but is not entered in the parent's lists.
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
    // A null name matches the first item of the chain, whatever its name.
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
    // A missing child is created with an empty value. With a null name and no children, the new
    // child fails naming in FillNew and the call raises.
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
    // A missing child is created already carrying the text.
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
    // GetChild creates the child when it is missing, and SetBinary then replaces whatever value
    // and kind it had.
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
    // A missing child and a child with an empty value both give an empty string.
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
    // Returns the stored bytes up to the first zero whatever the kind, unlike GetText, which
    // formats numeric kinds.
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
    // An empty or null attribute name or value never matches.
    if (!pAttr || nAttrLen == 0 || !pValue || nValueLen == 0)
        return nullptr;
    for (CTcpDataTreeItem* p = m_pChild; p; p = p->m_pNext) {
        const CTcpDataTreeItem* pA = FindInChain(p->m_pAttr, pAttr, nAttrLen);
        if (!pA || !pA->m_pData)
            continue;
        // The attribute value is measured with strlen, so a stored "ab\0c" compares as "ab" and
        // matches a search for "ab".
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
        // Only children of text kind with a value take part; others add neither text nor
        // separator.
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
    // Refuses a null item, the item itself, an item that is already next, and an ancestor, since
    // linking an ancestor under its own descendant would make a cycle.
    if (!pItem || pItem == this || m_pNext == pItem || IsAncestor(pItem))
        return false;
    // Taken out of wherever it stood first, so that its old chain stays intact.
    pItem->Unlink();
    pItem->m_pParent = m_pParent;
    pItem->m_bIsAttr = m_bIsAttr;
    pItem->m_pPrev = this;
    pItem->m_pNext = m_pNext;
    // When this item was last in its chain, the parent's tail link for that chain, child or
    // attribute, now points to the inserted item.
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
    // Refuses when this item is already directly before the target, or when it is an ancestor of
    // the target, since that would place a subtree inside itself.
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
    // An item that already sits in this item's child list is refused, even when it is not last. So
    // AppendChild never just moves a child to the end.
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
        // A child with the same name is merged recursively, and only its children are merged. The
        // source child's value and attributes are not copied onto the existing child.
        CTcpDataTreeItem* pMine = FindInChain(m_pChild, c->m_szName, c->m_nNameLen);
        if (pMine)
            pMine->PlusChilds(c);
        else
            GetChildBytes(c->m_szName, c->m_nNameLen)->CopyFrom(c);
    }
}

}  // namespace Strata
