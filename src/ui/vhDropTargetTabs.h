#pragma once
// Records dragged from a record list and dropped on the tab book (or on a record page)
// open in tabs of their own. Records of another safe bring their attachments along.
#include <wx/dnd.h>

namespace Strata {
class CTcpDataTreeItem;
}
class CvhPanelContent;

class CvhDropTargetTabs : public wxDropTarget {
public:
    // pAnchor: the window the target belongs to, inside the safe view's content panel.
    explicit CvhDropTargetTabs(wxWindow* pAnchor);

    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult nDefault) override;

    // Opens each record of a row container in a tab of its own. Records of another safe
    // first have their attachment rows stored in this safe and take this safe's row ids
    // by guid; the records themselves are stored only when the user saves one. Returns
    // the number of records opened.
    static int OpenRecords(CvhPanelContent* pContent, Strata::CTcpDataTreeItem& oContainer);

private:
    wxWindow* m_pAnchor;
};
