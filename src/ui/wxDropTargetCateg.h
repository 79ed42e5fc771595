#pragma once
// Records dragged from a record list onto a category of the tree panel: a plain drop
// files them under the category, a drop with Ctrl held takes them out of it.
#include <wx/dnd.h>
#include <wx/treebase.h>

class CqpPanelTreeCategory;

class wxDropTargetCateg : public wxDropTarget {
public:
    explicit wxDropTargetCateg(CqpPanelTreeCategory* pPanel);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult nDefault) override;
    void OnLeave() override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult nDefault) override;

private:
    void Highlight(const wxTreeItemId& item);

    CqpPanelTreeCategory* m_pPanel;
    wxTreeItemId m_highlighted;
};
