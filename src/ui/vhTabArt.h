#pragma once
// The look of the safe view's tab book: the toolkit's own, except that the first tab,
// which always stays, shows no close button.
#include <wx/aui/tabart.h>

class CvhTabArt : public wxAuiGenericTabArt {
public:
    wxAuiTabArt* Clone() override;
    void DrawTab(wxDC& dc, wxWindow* pWnd, const wxAuiNotebookPage& page, const wxRect& rect,
                 int nCloseButtonState, wxRect* pOutTabRect, wxRect* pOutButtonRect,
                 int* pXExtent) override;
};
