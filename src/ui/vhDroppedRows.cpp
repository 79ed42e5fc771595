/*
 * Turns dropped rows into records of this safe. vhCopyDroppedRow wraps a copy of a row in a
 * "Record". vhStoreDroppedAttachments uses it for each attachment row, retags the copy as a
 * vh_attach row with an id made local by guid, and saves each one as its own record.
 */
#include "ui/vhDroppedRows.h"

#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhTreeDataObject.h"

using Strata::CTcpDataTreeItem;

CTcpDataTreeItem* vhCopyDroppedRow(CTcpDataTreeItem& oRecord, const CTcpDataTreeItem& oRow)
{
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    // The whole row, with its attributes and children, is copied, so oRow itself is left
    // unchanged.
    pRow->CopyFrom(&oRow);
    return pRow;
}

void vhStoreDroppedAttachments(const CTcpDataTreeItem& oAttach)
{
    for (CTcpDataTreeItem* p = oAttach.FindChild("Row"); p; p = p->FindNext("Row")) {
        CTcpDataTreeItem oRecord;
        CTcpDataTreeItem* pRow = vhCopyDroppedRow(oRecord, *p);
        // The table and base-table attributes are forced to vh_attach, whatever the dropped row
        // carried.
        pRow->SetAttr("table", "vh_attach");
        pRow->SetAttr("table_base", "vh_attach");
        // The id comes from the row's guid through LocalRowId, so the row gets this safe's id for
        // that attachment instead of the source safe's id.
        pRow->SetChildText("id",
                           CvhTreeDataObject::LocalRowId("vh_attach", pRow->GetChildText("guid")));
        // Each attachment is saved separately as its own one-row record.
        FzelGetSqlSave(oRecord, true, nullptr);
    }
}
