#include "store/vhHistory.h"

#include <regex>

#include "dbipp/Ex.h"
#include "dbipp/Quote.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhDiffItem.h"
#include "store/vhExStd.h"
#include "store/vhNotify.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {

// The category tree's root keeps its own name in the old state; a restore looks it up
// under it.
constexpr const char* kCategoryRoot = "Categories";

// A row for the history of sTable's rows: attributes "table" and "table_base".
CTcpDataTreeItem* AddTableRow(CTcpDataTreeItem& oRecord, const char* szTable)
{
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->SetAttr("table", szTable);
    pRow->SetAttr("table_base", szTable);
    return pRow;
}

// The stored entry a history link names, its tree unpacked; false when there is none.
bool LoadEntry(const std::string& sGuid, CTcpDataTreeItem& oOut)
{
    CTcpDataTreeItem oLookup;
    CTcpDataTreeItem* pKey = AddTableRow(oLookup, "vh_history");
    pKey->SetAttr("guid", sGuid);
    oOut.SetName("Entries");
    FzelLoadRowByGuid(oLookup, &oOut, nullptr);
    CTcpDataTreeItem* pEntry = oOut.FindChild("Row");
    return pEntry && pEntry->UnpackChild("history_diff", "history_diff_tree");
}

const CTcpDataTreeItem* OldRowOf(const CTcpDataTreeItem& oEntry)
{
    const CTcpDataTreeItem* pTree = oEntry.FindChild("history_diff_tree");
    return pTree ? pTree->FindChild("OldRow") : nullptr;
}

bool RestoreRecord(const CTcpDataTreeItem& oEntry)
{
    const CTcpDataTreeItem* pOld = OldRowOf(oEntry);
    if (!pOld || !pOld->FindChild("row_data_tree"))
        return false;
    const std::string sGuid = oEntry.GetChildText("parent_guid");

    CTcpDataTreeItem oRecord;
    CTcpDataTreeItem* pRow = AddTableRow(oRecord, "vh_row");
    pRow->CopyFrom(pOld);
    pRow->SetName("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    pRow->SetChildText("guid", sGuid);

    // The record's current row, if it still has one (in the trash or not); a record
    // deleted for good has none and is inserted again.
    g_f_ClearSqlBuf();
    g_oSqlBuf << "select  id  from vh_row where guid=" << DBIpp::Quote(sGuid) << " ;\n";
    CTcpDataTreeItem oIds;
    oIds.SetName("Ids");
    FzelGetRowQ(nullptr, &oIds);
    const CTcpDataTreeItem* pId = oIds.FindChild("Row");
    pRow->SetChildText("id", pId ? pId->GetChildText("id") : std::string());
    return StoreRecord(oRecord, true);
}

bool RestoreCategories(const CTcpDataTreeItem& oEntry)
{
    const CTcpDataTreeItem* pOld = OldRowOf(oEntry);
    const CTcpDataTreeItem* pTree = pOld ? pOld->FindChild(kCategoryRoot) : nullptr;
    CTcpDataTreeItem oTree;
    if (pTree)
        oTree.CopyFrom(pTree);
    else
        oTree.SetName(kCategoryRoot);
    SaveCategoryTree(oTree);
    return true;
}

}  // namespace

bool g_f_WriteHistory(CTcpDataTreeItem* pOldRow, CTcpDataTreeItem* pNewRow, DBIpp::CDbh* pDbh,
                      const std::string& sTable, bool bSync)
{
    if (!pOldRow || !pNewRow)
        throw vhExStd("!pRow in g_f_WriteHistory");

    // A save that carries only the packed fields (a row taken over from another copy as
    // it stands) is compared through an unpacked copy; the caller's row stays as it is.
    const CTcpDataTreeItem* pNew = pNewRow;
    CTcpDataTreeItem oUnpacked;
    if (!pNewRow->FindChild("row_data_tree") && pNewRow->FindChild("row_data")) {
        oUnpacked.CopyFrom(pNewRow);
        oUnpacked.UnpackChild("row_data", "row_data_tree");
        pNew = &oUnpacked;
    }

    CTcpDataTreeItem oEntry;
    CTcpDataTreeItem* pRow = AddTableRow(oEntry, "vh_history");
    CTcpDataTreeItem* pTree = pRow->AddChild("history_diff_tree");
    if (!g_f_Sync_GetDiffItem(pOldRow, pNew, pTree->AddChild("DiffHtml")))
        return false;
    CTcpDataTreeItem* pOldCopy = pTree->AddChild("OldRow");
    pOldCopy->CopyFrom(pOldRow);
    pOldCopy->SetName("OldRow");
    pOldCopy->SetChildText("id", "");

    std::string sParent = pNewRow->GetChildText("guid");
    if (sParent.empty())
        sParent = pOldRow->GetChildText("guid");
    pRow->SetChildText("guid", MakeGuid());
    pRow->SetChildText("parent_guid", sParent);
    pRow->SetChildText("history_tab_name", sTable);
    pRow->SetChildText("history_sync", bSync ? "1" : "0");
    pRow->PackChild("history_diff_tree", "history_diff");
    pTree->Remove();
    // Keep-time with no time of its own: the entry is stamped now.
    FzelSaveRow(nullptr, oEntry, true, pDbh);
    return true;
}

bool g_f_WriteCategoryHistory(const CTcpDataTreeItem* pStoredTree,
                              const std::string& sStoredOutline, const std::string& sNewOutline)
{
    if (sStoredOutline == sNewOutline)
        return false;
    CTcpDataTreeItem oOld;
    oOld.SetName("Row");
    oOld.SetChildText("key_name", kHistoryKeyCategories);
    CTcpDataTreeItem* pCopy = oOld.AddChild(kCategoryRoot);
    if (pStoredTree) {
        pCopy->CopyFrom(pStoredTree);
        pCopy->SetName(kCategoryRoot);
    }
    oOld.AddChild("row_data_tree")->SetChildText("cat_tree", sStoredOutline);

    CTcpDataTreeItem oNew;
    oNew.SetName("Row");
    oNew.SetChildText("guid", kHistoryKeyCategories);
    oNew.SetChildText("key_name", kHistoryKeyCategories);
    oNew.AddChild("row_data_tree")->SetChildText("cat_tree", sNewOutline);
    return g_f_WriteHistory(&oOld, &oNew, nullptr, kHistoryTabCategories, false);
}

bool g_f_RestoreHistory(const std::string& sLink)
{
    static const std::regex s_reLink("history_(.+):(.+)");
    std::smatch m;
    if (!std::regex_search(sLink, m, s_reLink))
        return false;
    const std::string sKind = m[1];
    try {
        // The entry and the record's current row are read under the write lock of the
        // transaction that writes: another program's change in between is not lost.
        CvhTransaction oTx;
        CTcpDataTreeItem oEntries;
        if (!LoadEntry(m[2], oEntries))
            return false;
        const CTcpDataTreeItem& oEntry = *oEntries.FindChild("Row");
        // A link restores only an entry of its own kind: a category entry's old state is
        // no record, and the other way round.
        const std::string sTab = oEntry.GetChildText("history_tab_name");
        bool bRestored = false;
        if (sKind == "row" && sTab == kHistoryTabRow)
            bRestored = RestoreRecord(oEntry);
        else if (sKind == "categories" && sTab == kHistoryTabCategories)
            bRestored = RestoreCategories(oEntry);
        if (!bRestored)
            return false;
        oTx.Commit();
    } catch (const DBIpp::CEx& e) {
        // The loaded tree may already show a restored tree that was rolled back.
        if (sKind == "categories")
            g_f_DropCategoryTree();
        g_f_ShowMessage(e.what());
        return false;
    }
    return true;
}

bool g_f_ClearHistory(const std::string& sKey)
{
    const std::string sSql =
        sKey == kHistoryKeyAllRows
            ? std::string("delete from vh_history ;")
            : "delete from vh_history where parent_guid=" + g_f_SqlLiteral(sKey) + ";";
    try {
        g_oDbh.Do(sSql);
    } catch (const std::exception& e) {
        g_f_ShowMessage(e.what());
        return false;
    }
    return true;
}
