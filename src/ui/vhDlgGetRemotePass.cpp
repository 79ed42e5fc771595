/*
 * Asks for another copy's password and keeps it only after g_f_CheckSafePassword accepts it
 * against a private copy of that copy's info item. Ask shows the dialog and copies the password
 * out before the dialog is destroyed, since its destructor wipes the password.
 */
#include "ui/vhDlgGetRemotePass.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhSafeKeys.h"
#include "ui/vhTip.h"

CvhDlgGetRemotePass::CvhDlgGetRemotePass(wxWindow* pParent, const Strata::CTcpDataTreeItem& oInfo)
    : CvhDialog(pParent, g_f_Text("lbl-Enter-password"), "DlgGetRemotePass")
{
    // The info item is copied, so the dialog does not depend on the caller's item staying
    // unchanged.
    m_oInfo.CopyFrom(&oInfo);
    auto* pText = new wxStaticText(this, wxID_ANY, g_f_Text("msg-Over-Pass-Remote"));
    pText->Wrap(360);
    m_pPassword = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                                 wxTE_PASSWORD, wxDefaultValidator, "RemotePassword");
    GetContentSizer()->Add(pText, 0, wxEXPAND | wxALL, 10);
    GetContentSizer()->Add(m_pPassword, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    AddButton(wxID_OK);
    AddButton(wxID_CANCEL, "lbl-Cancel");
    FinishLayout();
    m_pPassword->SetFocus();
}

CvhDlgGetRemotePass::~CvhDlgGetRemotePass()
{
    g_f_OsWipe(m_sPassword);
}

bool CvhDlgGetRemotePass::Ask(wxWindow* pParent, const Strata::CTcpDataTreeItem& oInfo,
                              std::string* pPassword)
{
    CvhDlgGetRemotePass dlg(pParent, oInfo);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    *pPassword = dlg.GetPassword();
    return true;
}

bool CvhDlgGetRemotePass::Accept()
{
    wxString sTyped = m_pPassword->GetValue();
    std::string sPassword = sTyped.ToStdString(wxConvUTF8);
    g_f_OsWipe(sTyped);
    CvhWipeOnExit oWipe(sPassword);
    if (g_f_CheckSafePassword(m_oInfo, sPassword)) {
        // The swap moves the password into the member; the guard then wipes whatever the local
        // holds after the swap.
        m_sPassword.swap(sPassword);
        m_nFailures = 0;
        return true;
    }
    // Failures 1 and 2 show the warning. The third shows the hint and resets the count, so the
    // sixth shows the hint again; a success also resets the count.
    if (++m_nFailures < 3) {
        vhShowTip(m_pPassword, g_f_Text("msg-attention"), g_f_Text("msg-Incorrect-password"));
    } else {
        m_nFailures = 0;
        vhShowTip(m_pPassword, g_f_Text("lbl-Passwd-Hint"),
                  wxString::FromUTF8(m_oInfo.GetChildText("PasswdHint")), wxICON_INFORMATION);
    }
    return false;
}
