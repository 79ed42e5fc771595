#include "ui/vhDlgHistoryBase.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "ui/vhHtmlHistory.h"
#include "ui/vhModal.h"
#include "ui/vhPageEvents.h"
#include "zel-lib/src/zelPersistentFrame.h"

CvhDlgHistoryBase::CvhDlgHistoryBase(wxWindow* pParent, const wxString& sTitle,
                                     const wxString& sName, const char* sHistoryKey)
    // Centred on the main window, not on the panel that asked for it.
    : wxDialog(wxGetTopLevelParent(pParent), wxID_ANY, sTitle, wxDefaultPosition, wxSize(760, 560),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, sName)
{
    m_pHtml = new CvhHtmlHistory(this);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pHtml, 1, wxEXPAND);
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->AddStretchSpacer();
    pButtons->Add(new wxButton(this, wxID_CANCEL, g_f_Text("lbl-Close")));
    pSizer->Add(pButtons, 0, wxEXPAND | wxALL, 8);
    SetSizer(pSizer);
    SetEscapeId(wxID_CANCEL);

    m_pHtml->Bind(vhEVT_HISTORY_RESTORED, &CvhDlgHistoryBase::OnRestored, this);
    m_pHtml->Bind(vhEVT_HISTORY_CLEARED, &CvhDlgHistoryBase::OnCleared, this);
    if (!zelPersistentFrame::RegisterAndRestore(this))
        CentreOnParent();
    m_pHtml->ShowHistory(sHistoryKey);
}

bool CvhDlgHistoryBase::RunModal(CvhDlgHistoryBase& oDlg)
{
    const int nAnswer = vhShowModal(&oDlg);
    return nAnswer == wxID_OK || oDlg.m_bChanged;
}

void CvhDlgHistoryBase::OnRestored(wxCommandEvent& event)
{
    if (event.GetInt() != 1)
        return;
    m_bChanged = true;
    if (IsModal())
        EndModal(wxID_OK);
}

void CvhDlgHistoryBase::OnCleared(wxCommandEvent& event)
{
    if (event.GetInt() == 1)
        m_bChanged = true;
}
