#include "ui/vhDropTargetTabs.h"

#include "store/vhDb.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhDroppedRows.h"
#include "ui/vhModal.h"
#include "ui/vhPanelContent.h"
#include "ui/vhTreeDataObject.h"

using Strata::CTcpDataTreeItem;

CvhDropTargetTabs::CvhDropTargetTabs(wxWindow* pAnchor)
    : wxDropTarget(new CvhTreeDataObject), m_pAnchor(pAnchor)
{
}

wxDragResult CvhDropTargetTabs::OnData(wxCoord WXUNUSED(x), wxCoord WXUNUSED(y),
                                       wxDragResult nDefault)
{
    if (!GetData())
        return wxDragNone;
    CTcpDataTreeItem oContainer;
    if (!static_cast<CvhTreeDataObject*>(GetDataObject())->GetTree(oContainer))
        return wxDragNone;
    for (wxWindow* p = m_pAnchor; p; p = p->GetParent()) {
        if (auto* pContent = dynamic_cast<CvhPanelContent*>(p)) {
            OpenRecords(pContent, oContainer);
            return nDefault == wxDragMove ? wxDragCopy : nDefault;
        }
    }
    return wxDragNone;
}

int CvhDropTargetTabs::OpenRecords(CvhPanelContent* pContent, CTcpDataTreeItem& oContainer)
{
    const bool bForeign = oContainer.GetAttr("dbguid") != CvhTreeDataObject::CurrentDbguid();
    if (bForeign) {
        if (CTcpDataTreeItem* pAttach = oContainer.FindChild("vh_attach")) {
            try {
                g_oDbh.Do("BEGIN;\n");
                vhStoreDroppedAttachments(*pAttach);
                g_oDbh.Do("COMMIT;\n");
            } catch (const std::exception& e) {
                try {
                    g_oDbh.Do("ROLLBACK;\n");
                } catch (...) {
                }
                vhMessageBox(wxString::FromUTF8(e.what()));
                return 0;
            }
        }
    }
    int nOpened = 0;
    CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    for (CTcpDataTreeItem* p = pRows ? pRows->FindChild("Row") : nullptr; p;
         p = p->FindNext("Row")) {
        CTcpDataTreeItem oRecord;
        CTcpDataTreeItem* pRow = vhCopyDroppedRow(oRecord, *p);
        pRow->SetAttr("table", "vh_row");
        pRow->SetAttr("table_base", "vh_row");
        if (bForeign)
            pRow->SetChildText("id",
                               CvhTreeDataObject::LocalRowId("vh_row", pRow->GetChildText("guid")));
        if (pContent->OpenInNewTab(oRecord))
            ++nOpened;
    }
    return nOpened;
}
