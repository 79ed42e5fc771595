#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace Strata {

class CStream;
namespace TreeItemDetail {
class CArena;
}

// A named node with a typed value, an ordered attribute list and an ordered child
// list: records, requests, answers and files are all trees of these.
//
// An item owns its name, value, attributes and children. Attributes are items too,
// linked through the same sibling links. Lookups by name return the first match in
// list order; a null name given to a lookup matches any item.
class CTcpDataTreeItem {
public:
    // Data kind codes, as they stand in the binary form.
    enum : uint32_t {
        kKindBinary = 1,
        kKindText = 2,
        kKindInt = 3,
        kKindFloat = 4,
        kKindDouble = 5,
    };

    // Deepest nesting that Load and LoadXml accept: no input can exhaust the stack.
    static constexpr int kMaxDepth = 1000;

    CTcpDataTreeItem();
    virtual ~CTcpDataTreeItem();
    // Items made inside the library carry their name and value in the same
    // allocation; these keep every item, however made, on the C heap.
    static void* operator new(size_t nSize);
    static void* operator new(size_t nSize, const std::nothrow_t&) noexcept;
    static void* operator new(size_t, void* pPlace) noexcept { return pPlace; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}
    CTcpDataTreeItem(const CTcpDataTreeItem&) = delete;
    CTcpDataTreeItem& operator=(const CTcpDataTreeItem&) = delete;

    // --- name and value -------------------------------------------------------

    const char* GetName() const { return m_szName; }
    int GetNameLen() const { return m_nNameLen; }
    // A null or empty name raises CException_tree naming the neighbours; the old
    // name is gone by then.
    void SetName(const char* szName);
    void SetName(const std::string& sName) { SetNameBytes(sName.data(), sName.size()); }

    // Stores the text up to its first zero byte; an empty text stores no value.
    void SetText(const char* szText);
    void SetText(const std::string& sText);
    void SetNameText(const char* szName, const char* szText);
    void SetNameText(const std::string& sName, const std::string& sText);
    void SetBinary(int nLen, const void* pData);
    void SetInt(int32_t n);
    void SetFloat(float f);
    void SetDouble(double d);

    // The value bytes (zero-terminated one past the end) or null when there is none.
    const char* GetData() const { return m_pData; }
    int GetDataLen() const { return m_nDataLen; }
    uint32_t GetDataKind() const { return m_bDataBinary; }
    bool IsBinary() const { return m_bDataBinary == kKindBinary; }
    std::string GetText() const;
    int32_t GetInt() const;
    float GetFloat() const;
    double GetDouble() const;

    // --- links ----------------------------------------------------------------

    CTcpDataTreeItem* GetParent() const { return m_pParent; }
    CTcpDataTreeItem* GetNext() const { return m_pNext; }
    CTcpDataTreeItem* GetPrev() const { return m_pPrev; }
    CTcpDataTreeItem* GetFirstChild() const { return m_pChild; }
    CTcpDataTreeItem* GetLastChild() const { return m_pLastChild; }
    CTcpDataTreeItem* GetFirstAttr() const { return m_pAttr; }
    CTcpDataTreeItem* GetLastAttr() const { return m_pLastAttr; }

    // --- structure and lookup -------------------------------------------------

    // Frees name, value, attributes and children; kind and own links stay.
    void Clear();
    // Deep copy of name, kind, value, attributes and children of pOther.
    void CopyFrom(const CTcpDataTreeItem* pOther);
    // Detaches this item from its chain and destroys it.
    void Remove();
    // A new, unlinked item whose parent link is this item's parent.
    CTcpDataTreeItem* NewItem();

    CTcpDataTreeItem* AddChild(const char* szName, const char* szText = nullptr);
    CTcpDataTreeItem* AddChild(const std::string& sName, const std::string& sText = std::string());
    CTcpDataTreeItem* AddSibling(const char* szName, const char* szText = nullptr);
    CTcpDataTreeItem* AddSibling(const std::string& sName,
                                 const std::string& sText = std::string());
    CTcpDataTreeItem* AddAttr(const char* szName, const char* szValue = nullptr);
    CTcpDataTreeItem* AddAttr(const std::string& sName, const std::string& sValue = std::string());

    CTcpDataTreeItem* FindChild(const char* szName) const;
    CTcpDataTreeItem* FindChild(const std::string& sName) const
    {
        return FindInChain(m_pChild, sName.data(), sName.size());
    }
    CTcpDataTreeItem* FindNext(const char* szName) const;
    CTcpDataTreeItem* FindNext(const std::string& sName) const
    {
        return FindInChain(m_pNext, sName.data(), sName.size());
    }
    CTcpDataTreeItem* FindAttr(const char* szName) const;
    CTcpDataTreeItem* FindAttr(const std::string& sName) const
    {
        return FindInChain(m_pAttr, sName.data(), sName.size());
    }
    int CountChilds(const char* szName) const;
    int CountChilds(const std::string& sName) const;

    CTcpDataTreeItem* GetChild(const char* szName);
    CTcpDataTreeItem* GetChild(const std::string& sName);
    CTcpDataTreeItem* SetChildText(const char* szName, const char* szText);
    CTcpDataTreeItem* SetChildText(const std::string& sName, const std::string& sText);
    CTcpDataTreeItem* SetChildBinary(const char* szName, int nLen, const void* pData);
    CTcpDataTreeItem* SetChildBinary(const std::string& sName, int nLen, const void* pData);
    CTcpDataTreeItem* SetChildInt(const char* szName, int32_t n);
    CTcpDataTreeItem* SetChildInt(const std::string& sName, int32_t n);
    std::string GetChildText(const char* szName) const;
    std::string GetChildText(const std::string& sName) const;
    int32_t GetChildInt(const char* szName) const;
    int32_t GetChildInt(const std::string& sName) const;

    CTcpDataTreeItem* SetAttr(const char* szName, const char* szValue);
    CTcpDataTreeItem* SetAttr(const std::string& sName, const std::string& sValue);
    // Raw value of the first attribute of that name up to its first zero byte.
    std::string GetAttr(const char* szName) const;
    std::string GetAttr(const std::string& sName) const;
    CTcpDataTreeItem* FindChildByAttr(const char* szAttrName, const char* szValue) const;
    CTcpDataTreeItem* FindChildByAttr(const std::string& sAttrName,
                                      const std::string& sValue) const;
    std::string JoinChildsText(const char* szSeparator) const;
    std::string JoinChildsText(const std::string& sSeparator) const;

    // --- moving items ---------------------------------------------------------

    // Whether pItem is found walking up the parent links from this item.
    bool IsAncestor(const CTcpDataTreeItem* pItem) const;
    // Detaches this item from its siblings and parent; it stays alive and is the caller's.
    void Unlink();
    bool InsertAfter(CTcpDataTreeItem* pItem);
    bool MoveBefore(CTcpDataTreeItem* pTarget);
    bool AppendChild(CTcpDataTreeItem* pItem);
    bool MoveToChilds(CTcpDataTreeItem* pItem);

    // --- merging and text forms -----------------------------------------------

    // Merges pOther's children into this item's by name: a child of a name this item has
    // already is merged into that child (its own values win), others are copied. Children
    // of one name in pOther all merge into one; a list is copied with CopyFrom.
    void PlusChilds(const CTcpDataTreeItem* pOther);
    std::string ToXml(bool bSkipEmpty = false);
    // Appends the elements of the XML text as children of this item. Raises
    // CException with the parser's text, line and column on malformed input.
    bool LoadXml(const char* szText);
    bool LoadXml(const std::string& sText);

    // --- binary form ----------------------------------------------------------

    bool Save(CStream& stream, int nTimeout) const;
    bool Load(CStream& stream, int nTimeout);
    bool SaveFile(CStream& stream, int nTimeout) const;
    bool LoadFile(CStream& stream, int nTimeout);
    // SHA-1 of the binary form as 40 lowercase hexadecimal digits.
    std::string GetDigest() const;
    bool PackChild(const char* szSourceName, const char* szPackedName);
    bool PackChild(const std::string& sSourceName, const std::string& sPackedName);
    bool UnpackChild(const char* szPackedName, const char* szTargetName);
    bool UnpackChild(const std::string& sPackedName, const std::string& sTargetName);

    // Load from bytes already in memory (a blob from a database row, say) without
    // copying them into a stream first; returns the number of bytes the form took.
    size_t LoadBytes(const unsigned char* pData, size_t nLen);
    // Takes a buffer from std::malloc of nLen + 1 bytes as this item's value of
    // kind nKind, without copying it.
    void AdoptData(uint32_t nKind, char* pData, size_t nLen);

    // Byte count of the binary form, and the form written into a buffer of exactly
    // that size, XORed with the key as it is written when psKey is given.
    size_t GetFormSize() const;
    void SaveBytes(unsigned char* pOut, const std::string* psKey) const;
    // Byte i XOR key byte ((nKeyPos + i) mod key length); an empty key changes nothing.
    static void XorWithKey(void* pData, size_t nLen, const std::string& sKey, size_t nKeyPos = 0);

    // Longest name or value that Load accepts from a stream that cannot tell how
    // many bytes remain (a socket); longer ones are refused before allocation.
    static constexpr uint32_t kMaxUnknownStreamField = 256u << 20;

private:
    // Helpers that need the item's fields; defined where they are used.
    struct CXmlLoader;
    struct CBinWriter;
    struct CBinReader;

    // An item made by Create has nTrail bytes of storage right behind it, in the
    // same allocation. Its name fills that storage from the front and its value from
    // the back, so a record field costs one allocation instead of three; what does
    // not fit goes to the heap.
    explicit CTcpDataTreeItem(uint16_t nTrail);
    static CTcpDataTreeItem* Create(size_t nTrailWanted);
    char* Trail() { return reinterpret_cast<char*>(this) + sizeof(CTcpDataTreeItem); }
    bool NameInTrail() const
    {
        return m_nTrail &&
               m_szName == reinterpret_cast<const char*>(this) + sizeof(CTcpDataTreeItem);
    }

    // kInArena: the item lives in a chunk of a large Load (see TreeItemDetail::CArena), not
    // in an allocation of its own.
    enum : uint8_t { kNameOnHeap = 1, kDataOnHeap = 2, kInArena = 4 };
    // As Create, in the arena when the item fits a chunk, else on the heap.
    static CTcpDataTreeItem* CreateIn(TreeItemDetail::CArena* pArena, size_t nTrailWanted);
    // Trail bytes a copy of this item's name and value needs.
    size_t StorageNeeded() const
    {
        return (m_szName ? static_cast<size_t>(m_nNameLen) + 1 : 0) +
               (m_pData ? static_cast<size_t>(m_nDataLen) + 1 : 0);
    }

    void SetNameBytes(const char* pName, size_t nLen);
    void SetTextBytes(const char* pText, size_t nLen);
    // Names a freshly linked item and sets its text; on failure the item is removed again
    // so that no half-made item stays in the tree.
    CTcpDataTreeItem* FillNew(const char* pName, size_t nNameLen, const char* pText,
                              size_t nTextLen);
    void SetValue(uint32_t nKind, const void* pData, size_t nLen);
    void FreeName();
    void FreeData();
    char* AllocName(size_t nLen);
    char* AllocData(size_t nLen);
    [[noreturn]] void ThrowEmptyName() const;

    bool NameIs(const char* pName, size_t nLen) const
    {
        return m_nNameLen == static_cast<int>(nLen) && m_szName &&
               std::char_traits<char>::compare(m_szName, pName, nLen) == 0;
    }
    static CTcpDataTreeItem* FindInChain(CTcpDataTreeItem* p, const char* pName, size_t nLen);
    CTcpDataTreeItem* AddChildBytes(const char* pName, size_t nNameLen, const char* pText,
                                    size_t nTextLen);
    CTcpDataTreeItem* AddSiblingBytes(const char* pName, size_t nNameLen, const char* pText,
                                      size_t nTextLen);
    CTcpDataTreeItem* AddAttrBytes(const char* pName, size_t nNameLen, const char* pText,
                                   size_t nTextLen);
    CTcpDataTreeItem* GetChildBytes(const char* pName, size_t nLen);
    CTcpDataTreeItem* SetChildTextBytes(const char* pName, size_t nNameLen, const char* pText,
                                        size_t nTextLen);
    CTcpDataTreeItem* SetAttrBytes(const char* pName, size_t nNameLen, const char* pText,
                                   size_t nTextLen);
    std::string GetAttrBytes(const char* pName, size_t nLen) const;
    CTcpDataTreeItem* FindChildByAttrBytes(const char* pAttr, size_t nAttrLen, const char* pValue,
                                           size_t nValueLen) const;
    std::string JoinChildsTextBytes(const char* pSep, size_t nSepLen) const;
    bool PackChildBytes(const char* pSource, size_t nSourceLen, const char* pPacked,
                        size_t nPackedLen);
    bool UnpackChildBytes(const char* pPacked, size_t nPackedLen, const char* pTarget,
                          size_t nTargetLen);

    // Links pItem (unlinked) at the end of this item's child or attribute list.
    void LinkLastChild(CTcpDataTreeItem* pItem);
    void LinkLastAttr(CTcpDataTreeItem* pItem);
    void DestroyChain(CTcpDataTreeItem* pFirst);
    void CopyContent(const CTcpDataTreeItem* pOther);
    void ToXmlAt(std::string& sOut, int nDepth, bool bSkipEmpty);
    bool LoadXmlBytes(const char* pText, size_t nLen);

    uint32_t m_bDataBinary;
    int32_t m_nNameLen;
    int32_t m_nDataLen;
    uint16_t m_nTrail;  // bytes of storage behind the item (see Create)
    bool m_bIsAttr;     // linked in its parent's attribute list rather than its child list
    uint8_t m_nOnHeap;  // kNameOnHeap, kDataOnHeap: buffers of their own to free
    char* m_szName;
    char* m_pData;
    CTcpDataTreeItem* m_pAttr;
    CTcpDataTreeItem* m_pChild;
    CTcpDataTreeItem*
        m_pNext;  // before m_pPrev: a walk then finds all it needs in the first cache line
    CTcpDataTreeItem* m_pPrev;
    CTcpDataTreeItem* m_pParent;
    CTcpDataTreeItem* m_pLastAttr;
    CTcpDataTreeItem* m_pLastChild;
};

}  // namespace Strata
