#pragma once
// The history of every record: restoring an entry ends the dialog with OK, so the
// record list is searched again; clearing removes every entry (the category tree's too).
#include <wx/dialog.h>

class CvhHtmlHistory;

class CvhDlgHistoryAllRows : public wxDialog {
public:
    explicit CvhDlgHistoryAllRows(wxWindow* pParent);

    // Shows the dialog modally; true when an entry was restored or the history cleared.
    static bool Run(wxWindow* pParent);

    CvhHtmlHistory* m_pHtml = nullptr;
    bool m_bChanged = false;

private:
    void OnRestored(wxCommandEvent& event);
    void OnCleared(wxCommandEvent& event);
};
