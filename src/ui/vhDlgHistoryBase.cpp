/*
 * Hosts an HTML history view in a dialog and turns the view's restore and clear events into a
 * result. Either event sets m_bChanged when its int is 1, and a restore also ends the modal loop
 * with wxID_OK. RunModal therefore returns true after an OK and after any recorded change, even
 * when the user leaves with Close.
 */
#include "ui/vhDlgHistoryBase.h"

#include "store/vhGlobals.h"
#include "ui/vhHtmlHistory.h"
#include "ui/vhPageEvents.h"

CvhDlgHistoryBase::CvhDlgHistoryBase(wxWindow* pParent, const wxString& sTitle,
                                     const wxString& sName, const char* sHistoryKey)
    // Centred on the main window, not on the panel that asked for it.
    : CvhDialog(wxGetTopLevelParent(pParent), sTitle, sName)
{
    m_pHtml = new CvhHtmlHistory(this);
    GetContentSizer()->Add(m_pHtml, 1, wxEXPAND);
    AddButton(wxID_CANCEL, "lbl-Close");
    FinishLayout(wxSize(760, 560));

    m_pHtml->Bind(vhEVT_HISTORY_RESTORED, &CvhDlgHistoryBase::OnRestored, this);
    m_pHtml->Bind(vhEVT_HISTORY_CLEARED, &CvhDlgHistoryBase::OnCleared, this);
    m_pHtml->ShowHistory(sHistoryKey);
}

bool CvhDlgHistoryBase::RunModal(CvhDlgHistoryBase& oDlg)
{
    const int nAnswer = oDlg.ShowModal();
    return nAnswer == wxID_OK || oDlg.m_bChanged;
}

void CvhDlgHistoryBase::OnRestored(wxCommandEvent& event)
{
    if (event.GetInt() != 1)
        return;
    m_bChanged = true;
    // EndModal is only valid while ShowModal is running, so the dialog is closed only in that
    // case.
    if (IsModal())
        EndModal(wxID_OK);
}

void CvhDlgHistoryBase::OnCleared(wxCommandEvent& event)
{
    if (event.GetInt() == 1)
        m_bChanged = true;
}
