/*
 * Asks for a row file's password in a modal dialog, with one masked field to enter an existing
 * password or two to choose a new one. AskNew and AskExisting build the dialog and show it
 * modally, and only on OK pull the text out through TakePassword, which also empties the fields.
 * Accept holds OK back while the two fields of a new password differ.
 */
#include "ui/vhDlgRowPassword.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "ui/vhTip.h"

CvhDlgRowPassword::CvhDlgRowPassword(wxWindow* pParent, bool bNew)
    : CvhDialog(pParent, "Input Text", "CvhDlgRowPassword")
{
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    auto field = [&](const char* szLabel, const char* szName) {
        auto* pField = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxSize(260, -1), wxTE_PASSWORD, wxDefaultValidator, szName);
        pGrid->Add(new wxStaticText(this, wxID_ANY, g_f_Text(szLabel)), 0, wxALIGN_CENTER_VERTICAL);
        pGrid->Add(pField, 1, wxEXPAND);
        return pField;
    };
    // m_pRepeat stays null for an existing password, which is how Accept and TakePassword tell the
    // two modes apart.
    m_pPassword = field(bNew ? "lbl-make-password" : "lbl-Enter-password", "RowPassword");
    if (bNew)
        m_pRepeat = field("lbl-Repeat-password", "RowPasswordRepeat");
    GetContentSizer()->Add(pGrid, 1, wxEXPAND | wxALL, 10);
    AddButton(wxID_OK);
    AddButton(wxID_CANCEL);
    FinishLayout();
    m_pPassword->SetFocus();
}

bool CvhDlgRowPassword::Accept()
{
    // Two empty fields agree and pass, so a new file may go without a password.
    if (m_pRepeat && m_pRepeat->GetValue() != m_pPassword->GetValue()) {
        vhShowTip(m_pRepeat, g_f_Text("msg-attention"), g_f_Text("msg-Passwords-differ"));
        return false;
    }
    return true;
}

std::string CvhDlgRowPassword::TakePassword()
{
    wxString sTyped = m_pPassword->GetValue();
    std::string sPassword = sTyped.ToStdString(wxConvUTF8);
    g_f_OsWipe(sTyped);
    // The fields are emptied right after the read, so a second call would return an empty string.
    m_pPassword->Clear();
    if (m_pRepeat)
        m_pRepeat->Clear();
    return sPassword;
}

bool CvhDlgRowPassword::AskNew(wxWindow* pParent, std::string& sPassword)
{
    CvhDlgRowPassword dlg(pParent, true);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    sPassword = dlg.TakePassword();
    return true;
}

bool CvhDlgRowPassword::AskExisting(wxWindow* pParent, std::string& sPassword)
{
    CvhDlgRowPassword dlg(pParent, false);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    sPassword = dlg.TakePassword();
    return true;
}
