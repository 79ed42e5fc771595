#pragma once
// A resizable dialog showing one view key's history with a Close button. Restoring an
// entry ends it with OK; restoring or clearing marks it changed so the caller reloads.
#include "ui/vhDialog.h"

class CvhHtmlHistory;

class CvhDlgHistoryBase : public CvhDialog {
public:
    CvhHtmlHistory* m_pHtml = nullptr;
    bool m_bChanged = false;

protected:
    CvhDlgHistoryBase(wxWindow* pParent, const wxString& sTitle, const wxString& sName,
                      const char* sHistoryKey);

    // Shows oDlg modally; true when an entry was restored or the history cleared.
    static bool RunModal(CvhDlgHistoryBase& oDlg);

private:
    void OnRestored(wxCommandEvent& event);
    void OnCleared(wxCommandEvent& event);
};
