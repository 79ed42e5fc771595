#pragma once
// The history of the category tree: its newest 30 entries (older ones are deleted
// when it opens). Restoring an entry stores that tree again and ends the dialog with OK.
#include <wx/dialog.h>

class CvhHtmlHistory;

class CvhDlgHistoryCategoryTree : public wxDialog {
public:
    explicit CvhDlgHistoryCategoryTree(wxWindow* pParent);

    // Shows the dialog modally; true when an entry was restored or the history cleared.
    static bool Run(wxWindow* pParent);

    CvhHtmlHistory* m_pHtml = nullptr;
    bool m_bChanged = false;

private:
    void OnRestored(wxCommandEvent& event);
    void OnCleared(wxCommandEvent& event);
};
