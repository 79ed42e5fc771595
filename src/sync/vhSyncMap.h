#pragma once
// Sync maps, the decision rule and row indexes.
//
// A sync map holds, for each row of one side, its guid with "sha1", "last_update" and
// "is_deleted" as texts (empty when the table has no such column), in the order the rows
// came, with a hash index beside it: building and comparing maps of a whole safe is
// linear. A difference list is a tree node with one child per chosen guid, named by the
// guid and holding it as its text.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "strata/TcpDataTreeItem.h"

namespace DBIpp {
class CDbh;
}

struct CvhSyncKey {
    std::string_view m_sGuid;
    std::string_view m_sSha1;
    std::string_view m_sLastUpdate;
    std::string_view m_sIsDeleted;
};

class CvhSyncMap {
public:
    void Clear();
    // Appends an entry. A guid met a second time is kept in the order but found by
    // Find as its first entry.
    void Add(std::string_view sGuid, std::string_view sSha1, std::string_view sLastUpdate,
             std::string_view sIsDeleted);
    size_t Size() const { return m_aSlots.size(); }
    // The i-th entry; its views stay valid until the next Add or Clear.
    CvhSyncKey At(size_t i) const;
    // The first entry of the guid; false when the map has none.
    bool Find(std::string_view sGuid, CvhSyncKey* pKey) const;
    // Whether the i-th entry is the first of its guid.
    bool IsFirst(size_t i) const;

private:
    struct CSlot {
        uint32_t m_nOffset;
        uint32_t m_nGuid, m_nSha1, m_nLastUpdate, m_nIsDeleted;
    };
    std::string_view Part(uint32_t nOffset, uint32_t nLen) const
    {
        return std::string_view(m_sBytes.data() + nOffset, nLen);
    }
    void BuildIndex() const;

    std::string m_sBytes;  // every entry's four texts, one after another
    std::vector<CSlot> m_aSlots;
    // Built on the first lookup after the last Add: it points into m_sBytes.
    mutable std::unordered_map<std::string_view, uint32_t> m_mIndex;
    mutable bool m_bIndexed = false;
};

// Fills the map from a row set (children "Row" with "guid", "sha1", "last_update",
// "is_deleted"; a missing column gives an empty text). Clears the map first.
void g_f_Sync_MakeMap(const Strata::CTcpDataTreeItem& oRows, CvhSyncMap& oMap);
// Fills the map straight from the table's key query (g_f_Sync_SqlSelectKeys) on a
// connection, without a row set in between. Clears the map first; database errors pass on.
void g_f_Sync_LoadMap(DBIpp::CDbh& oDbh, const std::string& sTable, CvhSyncMap& oMap);

// The decision rule: whether side A's row (a) must overwrite side B's row (b, null when
// B has none). Missing on B: yes. Older on A: no. Same time: only when the deletion
// states differ. Newer on A: unless digest and deletion state are both the same.
bool g_f_Sync_MustOverwrite(const CvhSyncKey& a, const CvhSyncKey* b);
// Clears the list, then adds, in A's order, each guid of A that must overwrite B.
void g_f_Sync_DiffMaps(Strata::CTcpDataTreeItem& oDiff, const CvhSyncMap& oA, const CvhSyncMap& oB);
// The guids of a difference list, in order.
std::vector<std::string> g_f_Sync_Guids(const Strata::CTcpDataTreeItem& oDiff);

// Rows of a row set by guid: a node with one child per row, named by its guid and holding
// a copy of the row's children, with a hash index beside it.
class CvhRowIndex {
public:
    CvhRowIndex() { m_oTree.SetName("Index"); }
    void Clear();
    // The first row of the guid, or null.
    Strata::CTcpDataTreeItem* Find(const std::string& sGuid) const;
    const Strata::CTcpDataTreeItem& Tree() const { return m_oTree; }

private:
    friend void g_f_Sync_IndexByGuid(CvhRowIndex& oIndex, const Strata::CTcpDataTreeItem& oRows);
    Strata::CTcpDataTreeItem m_oTree;
    std::unordered_map<std::string, Strata::CTcpDataTreeItem*> m_mIndex;
};

// Clears the index, then adds a copy of each "Row" of the set under its "guid". Rows
// without a guid are passed over.
void g_f_Sync_IndexByGuid(CvhRowIndex& oIndex, const Strata::CTcpDataTreeItem& oRows);
