/*
 * Asks for a new password and hint for the open safe and re-keys the safe when OK is pressed.
 * Accept hands over to Save, which checks both fields, shows a tip at the one that fails, and
 * calls ChangePassword only when the check passes.
 */
#include "ui/vhDlgChangePass.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeFieldRules.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

CvhDlgChangePass::CvhDlgChangePass(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("lbl-change-passwd"), "CvhDlgChangePass")
{
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    // Row 1 is the multiline hint, so it takes the extra height when the dialog grows.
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
    GetContentSizer()->Add(pGrid, 1, wxEXPAND | wxALL, 10);
    AddButton(wxID_OK, "lbl-Save");
    AddButton(wxID_CANCEL, "lbl-Close");
    FinishLayout();
    m_pPassword->SetFocus();
}

bool CvhDlgChangePass::Run(wxWindow* pParent)
{
    CvhDlgChangePass dlg(pParent);
    return dlg.ShowModal() == wxID_OK;
}

bool CvhDlgChangePass::Save()
{
    wxString sTyped = m_pPassword->GetValue();
    std::string sPassword = sTyped.ToStdString(wxConvUTF8);
    // The wxString copy of the password is wiped at once, and the UTF-8 copy is wiped when Save
    // returns by any path.
    g_f_OsWipe(sTyped);
    CvhWipeOnExit oWipe(sPassword);
    std::string sHint = m_pHint->GetValue().ToStdString(wxConvUTF8);
    if (const SvhFieldProblem oProblem = g_f_CheckNewPassword(sPassword, sHint)) {
        // The tip points at the hint box only when the problem names the hint field; otherwise it
        // points at the password box.
        vhShowTip(oProblem.eField == EvhSafeField::Hint ? m_pHint : m_pPassword,
                  g_f_Text("msg-attention"), wxString::FromUTF8(oProblem.sMessage));
        return false;
    }
    try {
        ChangePassword(sPassword, sHint);
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return false;
    }
    // The field is cleared only after a successful change, so a failure keeps what was typed.
    m_pPassword->Clear();
    return true;
}

bool CvhDlgChangePass::Accept()
{
    return Save();
}
