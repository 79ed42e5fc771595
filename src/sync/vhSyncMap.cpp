/*
 * Builds compact key maps of rows (guid, sha1, last_update, is_deleted) from a tree of rows or
 * from a table query, and compares two maps into a diff of guids to copy. A CvhSyncMap packs the
 * four strings of every row back to back in one buffer, with an offset and four lengths per row;
 * its guid index is built on the first lookup and dropped by each Add. CvhRowIndex keeps rows
 * under their guid for direct lookup.
 */
#include "sync/vhSyncMap.h"

#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Owned.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "sync/vhSyncSql.h"

using Strata::CTcpDataTreeItem;

void CvhSyncMap::Clear()
{
    m_sBytes.clear();
    m_aSlots.clear();
    m_mIndex.clear();
    m_bIndexed = false;
}

void CvhSyncMap::Add(std::string_view sGuid, std::string_view sSha1, std::string_view sLastUpdate,
                     std::string_view sIsDeleted)
{
    CSlot o;
    // Adding "g1", "ab", "t1", "0" to an empty map gives offset 0 and lengths 2, 2, 2, 1, so the
    // next row starts at offset 7.
    o.m_nOffset = static_cast<uint32_t>(m_sBytes.size());
    o.m_nGuid = static_cast<uint32_t>(sGuid.size());
    o.m_nSha1 = static_cast<uint32_t>(sSha1.size());
    o.m_nLastUpdate = static_cast<uint32_t>(sLastUpdate.size());
    o.m_nIsDeleted = static_cast<uint32_t>(sIsDeleted.size());
    m_sBytes.append(sGuid).append(sSha1).append(sLastUpdate).append(sIsDeleted);
    m_aSlots.push_back(o);
    // Any Add drops the index, so the next Find or IsFirst rebuilds it.
    if (m_bIndexed) {
        m_mIndex.clear();
        m_bIndexed = false;
    }
}

CvhSyncKey CvhSyncMap::At(size_t i) const
{
    const CSlot& o = m_aSlots[i];
    // The fields are read in the order Add appended them, each starting where the previous one
    // ended.
    uint32_t n = o.m_nOffset;
    CvhSyncKey k;
    k.m_sGuid = Part(n, o.m_nGuid);
    n += o.m_nGuid;
    k.m_sSha1 = Part(n, o.m_nSha1);
    n += o.m_nSha1;
    k.m_sLastUpdate = Part(n, o.m_nLastUpdate);
    n += o.m_nLastUpdate;
    k.m_sIsDeleted = Part(n, o.m_nIsDeleted);
    return k;
}

void CvhSyncMap::BuildIndex() const
{
    m_mIndex.clear();
    m_mIndex.reserve(m_aSlots.size());
    for (uint32_t i = 0; i < m_aSlots.size(); ++i)
        m_mIndex.emplace(Part(m_aSlots[i].m_nOffset, m_aSlots[i].m_nGuid), i);
    m_bIndexed = true;
}

bool CvhSyncMap::Find(std::string_view sGuid, CvhSyncKey* pKey) const
{
    if (!m_bIndexed)
        BuildIndex();
    const auto it = m_mIndex.find(sGuid);
    if (it == m_mIndex.end())
        return false;
    if (pKey)
        *pKey = At(it->second);
    return true;
}

bool CvhSyncMap::IsFirst(size_t i) const
{
    if (!m_bIndexed)
        BuildIndex();
    const auto it = m_mIndex.find(Part(m_aSlots[i].m_nOffset, m_aSlots[i].m_nGuid));
    return it != m_mIndex.end() && it->second == i;
}

void g_f_Sync_MakeMap(const CTcpDataTreeItem& oRows, CvhSyncMap& oMap)
{
    oMap.Clear();
    for (const CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row"))
        oMap.Add(p->GetChildText("guid"), p->GetChildText("sha1"), p->GetChildText("last_update"),
                 p->GetChildText("is_deleted"));
}

namespace {
std::string_view View(const DBIpp::CField* p)
{
    if (!p || !p->HasData())
        return {};
    return std::string_view(p->m_pData, static_cast<size_t>(p->TextLength()));
}
}  // namespace

void g_f_Sync_LoadMap(DBIpp::CDbh& oDbh, const std::string& sTable, CvhSyncMap& oMap)
{
    oMap.Clear();
    DBIpp::CResultPtr pResult(oDbh.Query(g_f_Sync_SqlSelectKeys(sTable)));
    while (DBIpp::CRow* pRow = pResult->Fetch())
        oMap.Add(View(pRow->Find("guid")), View(pRow->Find("sha1")),
                 View(pRow->Find("last_update")), View(pRow->Find("is_deleted")));
}

// A missing b always overwrites; an older a never does; the same time overwrites only when
// deletion differs; a newer a overwrites unless sha1 and deletion both match. Example: a at "t2",
// b at "t1", same sha1, is_deleted "0" against "1" gives true.
bool g_f_Sync_MustOverwrite(const CvhSyncKey& a, const CvhSyncKey* b)
{
    if (!b)
        return true;
    const int nTime = a.m_sLastUpdate.compare(b->m_sLastUpdate);
    if (nTime < 0)
        return false;
    if (nTime == 0)
        return a.m_sIsDeleted != b->m_sIsDeleted;
    return !(a.m_sSha1 == b->m_sSha1 && a.m_sIsDeleted == b->m_sIsDeleted);
}

void g_f_Sync_DiffMaps(CTcpDataTreeItem& oDiff, const CvhSyncMap& oA, const CvhSyncMap& oB)
{
    const std::string sName = oDiff.GetName() ? oDiff.GetName() : "Diff";
    oDiff.Clear();
    oDiff.SetName(sName);
    for (size_t i = 0; i < oA.Size(); ++i) {
        // Skipping repeated guids puts each guid into the diff once.
        if (!oA.IsFirst(i))
            continue;
        const CvhSyncKey a = oA.At(i);
        CvhSyncKey b;
        const bool bHas = oB.Find(a.m_sGuid, &b);
        if (g_f_Sync_MustOverwrite(a, bHas ? &b : nullptr)) {
            const std::string sGuid(a.m_sGuid);
            // Rows with an empty guid never enter the diff; each child carries its guid as text,
            // which g_f_Sync_Guids reads back.
            if (!sGuid.empty())
                oDiff.AddChild(sGuid, sGuid);
        }
    }
}

std::vector<std::string> g_f_Sync_Guids(const CTcpDataTreeItem& oDiff)
{
    std::vector<std::string> a;
    for (const CTcpDataTreeItem* p = oDiff.GetFirstChild(); p; p = p->GetNext())
        a.push_back(p->GetText());
    return a;
}

void CvhRowIndex::Clear()
{
    m_mIndex.clear();
    m_oTree.Clear();
    m_oTree.SetName("Index");
}

CTcpDataTreeItem* CvhRowIndex::Find(const std::string& sGuid) const
{
    const auto it = m_mIndex.find(sGuid);
    return it == m_mIndex.end() ? nullptr : it->second;
}

void g_f_Sync_IndexByGuid(CvhRowIndex& oIndex, const CTcpDataTreeItem& oRows)
{
    oIndex.Clear();
    // Rows without a guid are skipped; for a repeated guid both entries enter the tree, but the
    // map keeps the first.
    for (const CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row")) {
        const std::string sGuid = p->GetChildText("guid");
        if (sGuid.empty())
            continue;
        CTcpDataTreeItem* pEntry = oIndex.m_oTree.AddChild(sGuid);
        pEntry->PlusChilds(p);
        oIndex.m_mIndex.emplace(sGuid, pEntry);
    }
}
