/*
 * Saves and copies synced rows between the open safe and a second connection. g_f_Sync_Table
 * builds both key maps, diffs them each way and calls g_f_Sync_CopyRows. That loads the chosen
 * rows from the source and passes them to g_f_Sync_SaveRows. SaveRows loads the target's current
 * versions, indexes them by guid and writes each row through SaveOne, inside one transaction or
 * one per row.
 */
#include "sync/vhSyncRows.h"

#include <memory>

#include "dbipp/Dbh.h"
#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncSql.h"

using Strata::CTcpDataTreeItem;

namespace {
// One incoming row written into the target. False when the row was passed over.
bool SaveOne(CTcpDataTreeItem& oIncoming, CTcpDataTreeItem* pExisting, DBIpp::CDbh& oTarget,
             const std::string& sTable)
{
    const std::string sGuid = oIncoming.GetChildText("guid");
    // Only vh_row holds records whose fields are packed in row_data; every other table is saved as
    // plain columns.
    const bool bRecord = sTable == "vh_row";
    if (bRecord && !oIncoming.UnpackChild("row_data", "row_data_tree")) {
        g_f_Sync_Log("Row '" + sGuid + "' skipped: its row_data cannot be read");
        return false;
    }

    CTcpDataTreeItem oRequest;
    oRequest.SetName("Request");
    CTcpDataTreeItem* pRow = oRequest.AddChild("Row");
    // The incoming children are added before the target's own; the rule that incoming values win
    // depends on this order.
    pRow->PlusChilds(&oIncoming);
    pRow->SetAttr("table", sTable);
    pRow->SetAttr("table_base", sTable);
    // An empty id marks an insert; it is replaced by the target's id when the row already exists.
    pRow->SetChildText("id", "");
    if (pExisting) {
        pRow->SetChildText("id", pExisting->GetChildText("id"));
        if (bRecord && !pExisting->UnpackChild("row_data", "row_data_tree")) {
            // The target's copy is damaged: the incoming one replaces it whole.
            if (CTcpDataTreeItem* p = pExisting->FindChild("row_data_tree"))
                p->Remove();
            if (CTcpDataTreeItem* p = pExisting->FindChild("row_data"))
                p->Remove();
        }
        pRow->PlusChilds(pExisting);
    }

    if (bRecord)
        g_f_StoreSyncedRecord(oRequest, &oTarget);
    else
        FzelSaveRow(nullptr, oRequest, true, &oTarget);

    // The first argument tells whether the target is the open safe (received) or not (sent); the
    // second tells whether the row was an update.
    if (CvhSyncBlock* pBlock = g_oSyncCounters.ForTable(sTable))
        pBlock->Count(&oTarget == &g_oDbh, pExisting != nullptr);
    return true;
}
}  // namespace

bool g_f_Sync_SaveRows(CTcpDataTreeItem& oRows, DBIpp::CDbh& oTarget, const std::string& sTable,
                       const CTcpDataTreeItem& oDiff, bool bOneTransaction)
{
    try {
        CTcpDataTreeItem oOld;
        oOld.SetName("Old");
        g_f_Sync_LoadRows(oTarget, sTable, g_f_Sync_Guids(oDiff), &oOld);
        CvhRowIndex oIndex;
        g_f_Sync_IndexByGuid(oIndex, oOld);

        g_f_Sync_Range(oRows.CountChilds("Row"));
        std::unique_ptr<CvhTransaction> pTx;
        if (bOneTransaction)
            pTx = std::make_unique<CvhTransaction>(&oTarget);
        int nPos = 0;
        for (CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row")) {
            g_f_Sync_Pos(++nPos);
            g_f_Sync_Yield();
            CTcpDataTreeItem* pExisting = oIndex.Find(p->GetChildText("guid"));
            // In one shared transaction, a skipped row simply writes nothing. Per row, the
            // transaction commits only when SaveOne wrote. A row that throws is taken back alone,
            // and the exception ends the loop.
            if (bOneTransaction) {
                SaveOne(*p, pExisting, oTarget, sTable);
            } else {
                CvhTransaction oRowTx(&oTarget);
                if (SaveOne(*p, pExisting, oTarget, sTable))
                    oRowTx.Commit();
            }
        }
        if (pTx)
            pTx->Commit();
    } catch (const std::exception& e) {
        g_f_Sync_Log(sTable + ": " + e.what());
        return false;
    }
    return true;
}

bool g_f_Sync_CopyRows(DBIpp::CDbh& oTarget, const std::string& sTable,
                       const CTcpDataTreeItem& oDiff, DBIpp::CDbh& oSource, bool bOneTransaction)
{
    // An empty list needs no load and opens no transaction.
    if (!oDiff.GetFirstChild())
        return true;
    CTcpDataTreeItem oRows;
    oRows.SetName("Rows");
    try {
        g_f_Sync_LoadRows(oSource, sTable, g_f_Sync_Guids(oDiff), &oRows);
    } catch (const std::exception& e) {
        g_f_Sync_Log(sTable + ": " + e.what());
        return false;
    }
    return g_f_Sync_SaveRows(oRows, oTarget, sTable, oDiff, bOneTransaction);
}

bool g_f_Sync_Table(DBIpp::CDbh& oOther, const std::string& sTable)
{
    CvhSyncMap oRemote;
    CvhSyncMap oLocal;
    // Both maps are read before either copy, so the outward diff is not changed by rows just
    // copied in.
    g_f_Sync_LoadMap(oOther, sTable, oRemote);
    g_f_Sync_LoadMap(g_oDbh, sTable, oLocal);

    CTcpDataTreeItem oDiff;
    oDiff.SetName("oMapDiffRemote");
    g_f_Sync_DiffMaps(oDiff, oRemote, oLocal);
    const bool bIn = g_f_Sync_CopyRows(g_oDbh, sTable, oDiff, oOther, true);

    oDiff.SetName("oMapDiffLocal");
    // The same node is reused, since DiffMaps clears it first.
    g_f_Sync_DiffMaps(oDiff, oLocal, oRemote);
    const bool bOut = g_f_Sync_CopyRows(oOther, sTable, oDiff, g_oDbh, true);
    // Both directions run even when the first one fails.
    return bIn && bOut;
}
