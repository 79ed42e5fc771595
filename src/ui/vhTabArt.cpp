/*
 * Draws tabs with the generic AUI art but hides the close button of the page window named
 * "RowPanel_0". Clone copies this art so the notebook gets its own instance with the same
 * override.
 */
#include "ui/vhTabArt.h"

#include <wx/aui/auibook.h>

namespace {
bool IsFirstTab(const wxWindow* pPage)
{
    return pPage && pPage->GetName() == "RowPanel_0";
}
}  // namespace

wxAuiTabArt* CvhTabArt::Clone()
{
    return new CvhTabArt(*this);
}

void CvhTabArt::DrawTab(wxDC& dc, wxWindow* pWnd, const wxAuiNotebookPage& page,
                        const wxRect& rect, int nCloseButtonState, wxRect* pOutTabRect,
                        wxRect* pOutButtonRect, int* pXExtent)
{
    if (IsFirstTab(page.window))
        nCloseButtonState = wxAUI_BUTTON_STATE_HIDDEN;
    wxAuiGenericTabArt::DrawTab(dc, pWnd, page, rect, nCloseButtonState, pOutTabRect,
                                pOutButtonRect, pXExtent);
}
