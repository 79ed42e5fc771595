#include "ui/vhDlgChangePass.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeFieldRules.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

CvhDlgChangePass::CvhDlgChangePass(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, g_f_Text("lbl-change-passwd"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "CvhDlgChangePass")
{
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    pGrid->AddGrowableRow(1);
    m_pPassword = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                                 wxTE_PASSWORD);
    m_pHint = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, 60),
                             wxTE_MULTILINE);
    pGrid->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-Passwd")), 0,
               wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pPassword, 1, wxEXPAND);
    pGrid->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-Passwd-Hint")), 0, wxALIGN_TOP);
    pGrid->Add(m_pHint, 1, wxEXPAND);
    pTop->Add(pGrid, 1, wxEXPAND | wxALL, 10);
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->AddStretchSpacer();
    pButtons->Add(new wxButton(this, wxID_OK, g_f_Text("lbl-Save")), 0, wxRIGHT, 8);
    pButtons->Add(new wxButton(this, wxID_CANCEL, g_f_Text("lbl-Close")));
    pTop->Add(pButtons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(pTop);
    CentreOnParent();
    m_pPassword->SetFocus();
    Bind(wxEVT_BUTTON, &CvhDlgChangePass::OnSave, this, wxID_OK);
}

bool CvhDlgChangePass::Run(wxWindow* pParent)
{
    CvhDlgChangePass dlg(pParent);
    return dlg.ShowModal() == wxID_OK;
}

bool CvhDlgChangePass::Save()
{
    std::string sPassword = m_pPassword->GetValue().ToStdString(wxConvUTF8);
    std::string sHint = m_pHint->GetValue().ToStdString(wxConvUTF8);
    if (const SvhFieldProblem oProblem = g_f_CheckNewPassword(sPassword, sHint)) {
        vhShowTip(oProblem.eField == EvhSafeField::Hint ? m_pHint : m_pPassword,
                  g_f_Text("msg-attention"), wxString::FromUTF8(oProblem.sMessage));
        return false;
    }
    try {
        ChangePassword(sPassword, sHint);
    } catch (const std::exception& e) {
        vhMessageBox(wxString::FromUTF8(e.what()), "Message", wxOK | wxCENTRE, this);
        return false;
    }
    std::fill(sPassword.begin(), sPassword.end(), '\0');
    m_pPassword->Clear();
    return true;
}

void CvhDlgChangePass::OnSave(wxCommandEvent& event)
{
    if (Save())
        event.Skip();  // the dialog then ends with OK
}
