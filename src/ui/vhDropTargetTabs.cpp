/*
 * A drop target that takes records dragged as a CvhTreeDataObject. It climbs from its anchor
 * window to the enclosing CvhPanelContent and opens each dropped record there in a new tab. Before
 * that, OpenRecords takes the container into this safe, and it counts only the tabs that actually
 * opened.
 */
#include "ui/vhDropTargetTabs.h"

#include "store/vhRowContainer.h"
#include "strata/TcpDataTreeItem.h"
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
    // GetData() fills the CvhTreeDataObject passed to the base. If that fails, the drop is
    // refused.
    if (!GetData())
        return wxDragNone;
    CTcpDataTreeItem oContainer;
    if (!static_cast<CvhTreeDataObject*>(GetDataObject())->GetTree(oContainer))
        return wxDragNone;
    // The search goes from the anchor up through its parents. The first CvhPanelContent found
    // takes the records; with none, the drop is refused.
    for (wxWindow* p = m_pAnchor; p; p = p->GetParent()) {
        if (auto* pContent = dynamic_cast<CvhPanelContent*>(p)) {
            OpenRecords(pContent, oContainer);
            // A move is reported back as a copy, so the drag source is not told to delete the
            // dragged rows. Other results pass through unchanged.
            return nDefault == wxDragMove ? wxDragCopy : nDefault;
        }
    }
    return wxDragNone;
}

int CvhDropTargetTabs::OpenRecords(CvhPanelContent* pContent, CTcpDataTreeItem& oContainer)
{
    try {
        // The container is taken in first. If that throws, the error is shown, nothing opens, and
        // the count is zero.
        g_f_TakeInRowContainer(oContainer);
    } catch (const std::exception& e) {
        vhShowError(e, pContent);
        return 0;
    }
    int nOpened = 0;
    const CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    // Only "Row" children under the container's "vh_row" are walked. A container without "vh_row"
    // opens nothing.
    for (const CTcpDataTreeItem* p = pRows ? pRows->FindChild("Row") : nullptr; p;
         p = p->FindNext("Row")) {
        CTcpDataTreeItem oRecord;
        g_f_ContainerRecord(*p, oRecord);
        // Only tabs that OpenInNewTab reports as opened are counted.
        if (pContent->OpenInNewTab(oRecord))
            ++nOpened;
    }
    return nOpened;
}
