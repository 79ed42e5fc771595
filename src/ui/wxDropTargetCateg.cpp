/*
 * Lets a category tree accept records dragged from a list. Its data object is a CvhTreeDataObject.
 * While the drag moves, the item under the pointer is drop-highlighted. At the drop the dragged
 * bytes are rebuilt into a container and handed to the panel's DropRecords, along with whether
 * Ctrl is held. At most one item is highlighted at a time, tracked in m_highlighted.
 */
#include "ui/wxDropTargetCateg.h"

#include <wx/utils.h>

#include "strata/TcpDataTreeItem.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhTreeDataObject.h"

wxDropTargetCateg::wxDropTargetCateg(CqpPanelTreeCategory* pPanel)
    : wxDropTarget(new CvhTreeDataObject), m_pPanel(pPanel)
{
}

// Clears the previous highlight only when it differs from the new item, so hovering over one item
// does not toggle it. An invalid id clears the highlight without setting a new one.
void wxDropTargetCateg::Highlight(const wxTreeItemId& item)
{
    CqpTreeCategory* pTree = m_pPanel->m_pTree;
    if (m_highlighted.IsOk() && m_highlighted != item)
        pTree->SetItemDropHighlight(m_highlighted, false);
    if (item.IsOk())
        pTree->SetItemDropHighlight(item, true);
    m_highlighted = item;
}

wxDragResult wxDropTargetCateg::OnDragOver(wxCoord x, wxCoord y, wxDragResult nDefault)
{
    const wxTreeItemId item = m_pPanel->m_pTree->HitTest(wxPoint(x, y));
    Highlight(item);
    if (!item.IsOk())
        return wxDragNone;
    // The records stay in the list they came from: filing copies nothing away.
    return nDefault == wxDragNone ? wxDragNone : wxDragCopy;
}

void wxDropTargetCateg::OnLeave()
{
    Highlight(wxTreeItemId());
}

wxDragResult wxDropTargetCateg::OnData(wxCoord x, wxCoord y, wxDragResult WXUNUSED(nDefault))
{
    // The highlight is cleared first so it disappears whether or not the drop is accepted.
    Highlight(wxTreeItemId());
    const wxTreeItemId item = m_pPanel->m_pTree->HitTest(wxPoint(x, y));
    // GetData pulls the dragged bytes into the data object; without them there is nothing to
    // decode.
    if (!item.IsOk() || !GetData())
        return wxDragNone;
    Strata::CTcpDataTreeItem oContainer;
    if (!static_cast<CvhTreeDataObject*>(GetDataObject())->GetTree(oContainer))
        return wxDragNone;
    // Ctrl is read at the moment of the drop. Held, it makes DropRecords take the records out of
    // the category instead of filing them.
    const bool bRemove = wxGetKeyState(WXK_CONTROL);
    m_pPanel->DropRecords(item, oContainer, bRemove);
    return wxDragCopy;
}
