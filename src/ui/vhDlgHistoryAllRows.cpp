#include "ui/vhDlgHistoryAllRows.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "store/vhHistory.h"
#include "ui/vhHtmlHistory.h"
#include "ui/vhModal.h"
#include "ui/vhPageEvents.h"
#include "zel-lib/src/zelPersistentFrame.h"

CvhDlgHistoryAllRows::CvhDlgHistoryAllRows(wxWindow* pParent)
    // Centred on the main window, not on the panel that asked for it.
    : wxDialog(wxGetTopLevelParent(pParent), wxID_ANY, g_f_Text("lbl-History"), wxDefaultPosition,
               wxSize(760, 560), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "DlgHistoryAllRows")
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

    m_pHtml->Bind(vhEVT_HISTORY_RESTORED, &CvhDlgHistoryAllRows::OnRestored, this);
    m_pHtml->Bind(vhEVT_HISTORY_CLEARED, &CvhDlgHistoryAllRows::OnCleared, this);
    if (!zelPersistentFrame::RegisterAndRestore(this))
        CentreOnParent();
    m_pHtml->ShowHistory(kHistoryKeyAllRows);
}

bool CvhDlgHistoryAllRows::Run(wxWindow* pParent)
{
    CvhDlgHistoryAllRows oDlg(pParent);
    const int nAnswer = vhShowModal(&oDlg);
    return nAnswer == wxID_OK || oDlg.m_bChanged;
}

void CvhDlgHistoryAllRows::OnRestored(wxCommandEvent& event)
{
    if (event.GetInt() != 1)
        return;
    m_bChanged = true;
    if (IsModal())
        EndModal(wxID_OK);
}

void CvhDlgHistoryAllRows::OnCleared(wxCommandEvent& event)
{
    if (event.GetInt() == 1)
        m_bChanged = true;
}
