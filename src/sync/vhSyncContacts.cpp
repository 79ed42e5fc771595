/*
 * The shared two-way contact engine. g_f_Sync_Contacts builds guid maps of the remote rows and of
 * the safe's contacts, diffs remote against local, and writes that list through
 * g_f_Sync_ApplyToLocal, one transaction with ApplyOne per row. Only afterwards does it load the
 * contacts of the chosen categories, so the send step sees what receiving wrote. It then diffs
 * local against remote and hands the list to the transport's Send, which walks it with
 * g_f_Sync_ForEachToSend. Small helpers here bind text, copy fetched rows into trees and build the
 * category full-text filter.
 */
#include "sync/vhSyncContacts.h"

#include <memory>
#include <unordered_set>

#include "dbipp/Dbh.h"
#include "dbipp/Owned.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhRowKeys.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncSql.h"

using Strata::CTcpDataTreeItem;

namespace {
void BindText(DBIpp::CSth& oSth, int nNum, const std::string& s)
{
    // The length is passed along with the pointer, so the whole string is bound, zero bytes
    // included.
    oSth.BindText(nNum, s.data(), static_cast<int>(s.size()));
}

void FetchRows(DBIpp::CSth& oSth, CTcpDataTreeItem* pOut)
{
    while (DBIpp::CRow* pRow = oSth.Fetch()) {
        pRow->AppendTo(pOut);
    }
}

// The local contacts filed under the filter, with their rows.
void LoadFiledContacts(const std::string& sFilter, CTcpDataTreeItem* pOut)
{
    // Each row is joined to its key row by guid; the quoted phrases of the filter decide which
    // category sets match.
    DBIpp::CSthPtr pSth(g_oDbh.Prepare(
        "select vh_row.* from vh_row, vh_row_keys where vh_row.guid=vh_row_keys.parent_guid and "
        "vh_row.row_type_name='Contact' and vh_row_keys.vh_categorys MATCH ?1;"));
    BindText(*pSth, 1, sFilter);
    FetchRows(*pSth, pOut);
}

void MarkDeleted(const std::string& sGuid)
{
    DBIpp::CSthPtr pSth(
        g_oDbh.Prepare("update vh_row set is_deleted=is_deleted+1, last_update=?1 where guid=?2;"));
    BindText(*pSth, 1, g_f_TimeStampUtc());
    BindText(*pSth, 2, sGuid);
    pSth->Execute();
}

void ApplyOne(const CTcpDataTreeItem& oRemote, CTcpDataTreeItem* pLocal)
{
    CTcpDataTreeItem oRecord;
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->PlusChilds(&oRemote);
    if (pLocal) {
        // When the local packed fields cannot be read, both of its field children are removed, so
        // only the remote fields reach the record.
        if (!pLocal->UnpackChild("row_data", "row_data_tree")) {
            if (CTcpDataTreeItem* p = pLocal->FindChild("row_data_tree"))
                p->Remove();
            if (CTcpDataTreeItem* p = pLocal->FindChild("row_data"))
                p->Remove();
        }
        pRow->PlusChilds(pLocal);
    }
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    // The local row id makes this an update; an empty id stands for a record new to the safe.
    pRow->SetChildText("id", pLocal ? pLocal->GetChildText("id") : std::string());
    const std::string sGuid = pRow->GetChildText("guid");
    const bool bDeleted = oRemote.GetChildText("is_deleted") != "0";
    CTcpDataTreeItem* pTree = pRow->GetChild("row_data_tree");
    // Only a record new to the safe is filed under the added category.
    if (!pLocal)
        pTree->GetChild("categorys")->GetChild(g_szCategoryAddedKey);

    // A remote deletion never creates or rewrites a record; it only marks one the safe has.
    if (bDeleted) {
        if (pLocal)
            MarkDeleted(sGuid);
        return;
    }
    DropNamelessCategories(oRecord);
    // The digest is taken after nameless categories are dropped, so it matches the tree that is
    // stored.
    pRow->SetChildText("sha1", pTree->GetDigest());
    g_f_StoreSyncedRecord(oRecord, nullptr);
    g_oSyncCounters.m_oRows.Count(true, pLocal != nullptr);
}
}  // namespace

std::string g_f_Sync_CategoryFilter(const CvhContactSyncOptions& oOptions,
                                    const std::string& sOwnCategory)
{
    std::string s;
    auto add = [&s](const char* szKey) {
        if (!s.empty())
            s += ' ';
        s += '"';
        s += szKey;
        s += '"';
    };
    // With Google and CardDAV chosen, the filter is the two quoted keys separated by a space.
    if (oOptions.m_bGoogle)
        add(g_szCategoryGoogleKey);
    if (oOptions.m_bOutlook)
        add(g_szCategoryOutlookKey);
    if (oOptions.m_bCardDav)
        add(g_szCategoryCardDavKey);
    if (s.empty())
        s = '"' + sOwnCategory + '"';
    return s;
}

bool g_f_Sync_ForEachToSend(
    const CTcpDataTreeItem& oLocalRows, const CTcpDataTreeItem& oDiff,
    const std::function<bool(const std::string& sGuid, CTcpDataTreeItem& oRow)>& fn)
{
    CvhRowIndex oLocal;
    g_f_Sync_IndexByGuid(oLocal, oLocalRows);
    const std::vector<std::string> aGuids = g_f_Sync_Guids(oDiff);
    g_f_Sync_Range(static_cast<int>(aGuids.size()));
    int nDone = 0;
    for (const std::string& sGuid : aGuids) {
        g_f_Sync_Pos(++nDone);
        const CTcpDataTreeItem* pFound = oLocal.Find(sGuid);
        // A diff guid without a local row is skipped, but it still advances the progress.
        if (!pFound)
            continue;
        CTcpDataTreeItem oRow;
        // The row is copied, so the unpacking and fn's changes leave oLocalRows untouched.
        oRow.CopyFrom(pFound);
        if (!oRow.UnpackChild("row_data", "row_data_tree")) {
            g_f_Sync_Log("Row '" + sGuid + "' skipped: its row_data cannot be read");
            continue;
        }
        if (!fn(sGuid, oRow))
            return false;
    }
    return true;
}

void g_f_Sync_ForEachLocalContact(
    const std::function<void(const CTcpDataTreeItem& oRow, const CTcpDataTreeItem& oFields)>& fn)
{
    CTcpDataTreeItem oRows;
    oRows.SetName("Contacts");
    g_f_Sync_QueryRows(g_oDbh, "select  *   from  vh_row  where row_type_name='Contact' ;\n",
                       &oRows);
    for (CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row"))
        if (p->UnpackChild("row_data", "row_data_tree"))
            fn(*p, *p->FindChild("row_data_tree"));
}

bool g_f_Sync_ApplyToLocal(const std::string& sLabel, const CTcpDataTreeItem& oRemoteRows,
                           const CTcpDataTreeItem& oDiff)
{
    g_f_Sync_Log(sLabel);
    const std::vector<std::string> aGuids = g_f_Sync_Guids(oDiff);
    // An empty list returns before anything is loaded or a transaction is opened.
    if (aGuids.empty())
        return true;
    try {
        CTcpDataTreeItem oOld;
        oOld.SetName("oMap_old from local");
        g_f_Sync_LoadRows(g_oDbh, "vh_row", aGuids, &oOld);
        CvhRowIndex oLocal;
        g_f_Sync_IndexByGuid(oLocal, oOld);
        const std::unordered_set<std::string> oChosen(aGuids.begin(), aGuids.end());

        // The transaction is opened inside the try; an exception leaves it before Commit.
        CvhTransaction oTx;
        g_f_Sync_Range(static_cast<int>(aGuids.size()));
        int nDone = 0;
        // Rows are written in the order of oRemoteRows, and only those named by the diff.
        for (const CTcpDataTreeItem* p = oRemoteRows.FindChild("Row"); p; p = p->FindNext("Row")) {
            const std::string sGuid = p->GetChildText("guid");
            if (!oChosen.count(sGuid))
                continue;
            ApplyOne(*p, oLocal.Find(sGuid));
            g_f_Sync_Pos(++nDone);
        }
        oTx.Commit();
    } catch (const std::exception& e) {
        g_f_Sync_Log(sLabel + ": " + e.what());
        return false;
    }
    return true;
}

bool g_f_Sync_Contacts(IvhContactTransport& oTransport, const CTcpDataTreeItem& oRemoteRows,
                       const CvhContactSyncOptions& oOptions)
{
    const std::string sName = oTransport.Name();
    CvhSyncMap oRemote;
    g_f_Sync_MakeMap(oRemoteRows, oRemote);
    CvhSyncMap oLocal;
    {
        CTcpDataTreeItem oRows;
        oRows.SetName("oMap_local");
        // The map holds only guid, sha1, last_update and is_deleted, of all contacts, trashed ones
        // included.
        g_f_Sync_QueryRows(g_oDbh,
                           "select  guid,  sha1, last_update, is_deleted   from  vh_row where "
                           "row_type_name='Contact' ;\n",
                           &oRows);
        g_f_Sync_MakeMap(oRows, oLocal);
    }

    if (oOptions.m_bReceive) {
        CTcpDataTreeItem oDiff;
        oDiff.SetName("oMapDiff from " + sName);
        // The remote map comes first here, giving what the remote side must give; the send step
        // below swaps the order.
        g_f_Sync_DiffMaps(oDiff, oRemote, oLocal);
        if (!g_f_Sync_ApplyToLocal("Sync " + sName + " To Local", oRemoteRows, oDiff))
            return false;
    }
    if (g_f_Sync_IsCanceled())
        return false;
    if (!oOptions.m_bSend)
        return true;

    CTcpDataTreeItem oFiled;
    oFiled.SetName("From " + oTransport.OwnCategory());
    // The contacts to send are read after the receive step, so they include what it wrote.
    LoadFiledContacts(g_f_Sync_CategoryFilter(oOptions, oTransport.OwnCategory()), &oFiled);
    g_f_Sync_MakeMap(oFiled, oLocal);
    CTcpDataTreeItem oDiff;
    oDiff.SetName("oMapDiff from Local");
    g_f_Sync_DiffMaps(oDiff, oLocal, oRemote);
    return oTransport.Send(oFiled, oDiff);
}
