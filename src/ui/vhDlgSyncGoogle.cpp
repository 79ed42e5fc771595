/*
 * Builds the Google contacts sync dialog on CvhDlgSyncBase, with an account combo fed from the
 * saved accounts, a masked password box and the option panel. m_oAccounts keeps the saved list
 * while the dialog is open, so choosing an account, or opening with one, fills its password
 * through OnAccountChosen. CheckBeforeSync checks the fields and copies them into members, and
 * RunSync hands those, with the lower date fixed at construction, to CvhSyncGoogle on the worker
 * thread.
 */
#include "ui/vhDlgSyncGoogle.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "store/vhGlobals.h"
#include "strata/TextUtil.h"
#include "sync/vhGoogleClient.h"
#include "sync/vhSyncGoogle.h"
#include "ui/vhComboHost.h"
#include "ui/vhModal.h"
#include "ui/vhPanelSyncSelCat.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"

CvhDlgSyncGoogle::CvhDlgSyncGoogle(wxWindow* pParent)
    : CvhDlgSyncBase(pParent, g_f_Text("mnu-Sync-google"), "DlgSyncGoogle", "Google"),
      m_sUpdatedMin(CvhSyncGoogle::LowerDate())
{
    m_oAccounts.SetName("GoogleAccounts");
    // A failed load is shown to the user, and the dialog still opens.
    try {
        g_f_Google_LoadAccounts(m_oAccounts);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
    }

    wxWindow* pBox = GetAccountSizer()->GetStaticBox();
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    // The accounts used before, offered by the suggestion combo: the list is the one the
    // run keeps after a successful sync (name and password of each account), the
    // password shown masked in the list.
    m_pAccount = vhMakeAccountCombo(pBox, g_f_Google_AccountsKey());
    if (const Strata::CTcpDataTreeItem* pFirst = m_oAccounts.GetFirstChild())
        m_pAccount->SetValue(wxString::FromUTF8(pFirst->GetChildText("name")));
    m_pPasswd = new wxTextCtrl(pBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                               wxTE_PASSWORD, wxDefaultValidator, "GooglePasswd");
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, g_f_Text("lbl-Email")), 0, wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pAccount, 1, wxEXPAND);
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, g_f_Text("lbl-Passwd")), 0,
               wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pPasswd, 1, wxEXPAND);
    GetAccountSizer()->Add(pGrid, 0, wxEXPAND | wxALL, 5);
    m_pOptions = new CvhPanelSyncSelCat(pBox, "Google", CvhPanelSyncSelCat::kGoogle);
    GetAccountSizer()->Add(m_pOptions, 0, wxEXPAND);
    Bind(zelEVT_COMBO_AUTO_SELECTED, [this](wxCommandEvent&) { OnAccountChosen(); });
    // At start, the first saved account's password is filled in as if that account had been
    // chosen.
    if (m_oAccounts.GetFirstChild())
        OnAccountChosen();

    GetSyncButton()->SetLabel("Sync Google");
    Log("------------------------- Google Sync -------------------------", false);
    FinishLayout();
}

void CvhDlgSyncGoogle::Run(wxWindow* pParent)
{
    CvhDlgSyncGoogle dlg(pParent);
    dlg.ShowModal();
}

void CvhDlgSyncGoogle::OnAccountChosen()
{
    const std::string sName = m_pAccount->GetValue().ToStdString(wxConvUTF8);
    // Looked up by the combo's text; a name with no match leaves the password box as it is.
    if (const Strata::CTcpDataTreeItem* p = m_oAccounts.FindChild(sName))
        m_pPasswd->SetValue(wxString::FromUTF8(p->GetChildText("passwd")));
}

bool CvhDlgSyncGoogle::CheckBeforeSync()
{
    std::string sAccount = m_pAccount->GetValue().ToStdString(wxConvUTF8);
    Strata::Trim(sAccount);
    // The trimmed account is written back, so the box shows what the run will use.
    m_pAccount->SetValue(wxString::FromUTF8(sAccount));
    if (!vhRequireFilled(m_pAccount, sAccount, "lbl-Email"))
        return false;
    // Checked after the fill test, so an empty box gets the fill-field tip rather than the e-mail
    // one.
    if (!Strata::IsValidEmail(sAccount)) {
        vhShowTip(m_pAccount, g_f_Text("msg-attention"), g_f_Text("msg-need-check-email"));
        return false;
    }
    // The password is not trimmed; only an empty box is refused.
    const std::string sPasswd = m_pPasswd->GetValue().ToStdString(wxConvUTF8);
    if (!vhRequireFilled(m_pPasswd, sPasswd, "lbl-Passwd"))
        return false;
    m_sAccount = sAccount;
    m_sPasswd = sPasswd;
    m_oOptions = m_pOptions->Options();
    return true;
}

bool CvhDlgSyncGoogle::RunSync()
{
    // Built from the copies alone, so the worker reads no control.
    CvhSyncGoogle oSync(m_sAccount, m_sPasswd, m_sUpdatedMin);
    return oSync.Run(m_oOptions);
}
