/*
 * Builds the CardDAV sync dialog on CvhDlgSyncBase, with address, login combo and masked password
 * in the account box, plus a CvhPanelSyncSelCat for the options. Saved accounts loaded under
 * g_f_CardDav_AccountsKey() fill in the first entry, and choosing one in the combo fills address
 * and password through FillFrom. CheckBeforeSync runs on the user-interface thread, trims and
 * checks the fields, and copies them with the options into members; RunSync builds CvhSyncCardDav
 * from those copies alone, since it runs on the worker.
 */
#include "ui/vhDlgSyncCardDav.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "store/vhGlobals.h"
#include "strata/TextUtil.h"
#include "sync/vhSavedAccounts.h"
#include "sync/vhSyncCardDav.h"
#include "ui/vhComboHost.h"
#include "ui/vhModal.h"
#include "ui/vhPanelSyncSelCat.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"

CvhDlgSyncCardDav::CvhDlgSyncCardDav(wxWindow* pParent)
    : CvhDlgSyncBase(pParent, g_f_Text("mnu-Sync-carddav"), "DlgSyncCardDav", "CardDAV")
{
    Strata::CTcpDataTreeItem oAccounts;
    // A failed load is shown to the user, and the dialog still opens.
    try {
        g_f_LoadSavedAccounts(g_f_CardDav_AccountsKey(), oAccounts);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
    }

    // The fields are made children of the static box, as the contents of a wxStaticBoxSizer should
    // be.
    wxWindow* pBox = GetAccountSizer()->GetStaticBox();
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    m_pUrl = new wxTextCtrl(pBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1), 0,
                            wxDefaultValidator, "CardDavUrl");
    m_pUrl->SetHint("https://");
    // The accounts used before (the list a run keeps once it has found the address book),
    // offered by the suggestion combo with their addresses; the password shown masked.
    m_pUser = vhMakeAccountCombo(pBox, g_f_CardDav_AccountsKey(), "lbl-login",
                                 {{"url", "lbl-server-address"}});
    m_pPasswd = new wxTextCtrl(pBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                               wxTE_PASSWORD, wxDefaultValidator, "CardDavPasswd");
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, g_f_Text("lbl-server-address")), 0,
               wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pUrl, 1, wxEXPAND);
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, g_f_Text("lbl-login")), 0, wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pUser, 1, wxEXPAND);
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, g_f_Text("lbl-Passwd")), 0,
               wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pPasswd, 1, wxEXPAND);
    GetAccountSizer()->Add(pGrid, 0, wxEXPAND | wxALL, 5);
    m_pOptions = new CvhPanelSyncSelCat(pBox, "CardDAV", CvhPanelSyncSelCat::kCardDav);
    GetAccountSizer()->Add(m_pOptions, 0, wxEXPAND);
    Bind(zelEVT_COMBO_AUTO_SELECTED, [this](wxCommandEvent& evt) {
        // The chosen entry arrives as client data; a selection without it leaves the fields
        // untouched.
        if (const auto* pEntry = static_cast<Strata::CTcpDataTreeItem*>(evt.GetClientData()))
            FillFrom(*pEntry);
    });
    // The first saved account is filled in at start; with none, all fields stay blank.
    if (const Strata::CTcpDataTreeItem* pFirst = oAccounts.GetFirstChild()) {
        m_pUser->SetValue(wxString::FromUTF8(pFirst->GetChildText("name")));
        FillFrom(*pFirst);
    }

    GetSyncButton()->SetLabel("Sync CardDAV");
    Log("------------------------- CardDAV Sync -------------------------", false);
    FinishLayout();
}

void CvhDlgSyncCardDav::Run(wxWindow* pParent)
{
    CvhDlgSyncCardDav dlg(pParent);
    dlg.ShowModal();
}

void CvhDlgSyncCardDav::FillFrom(const Strata::CTcpDataTreeItem& oEntry)
{
    // ChangeValue sets the text without sending a text-change event.
    m_pUrl->ChangeValue(wxString::FromUTF8(oEntry.GetChildText("url")));
    m_pPasswd->ChangeValue(wxString::FromUTF8(oEntry.GetChildText("passwd")));
}

bool CvhDlgSyncCardDav::CheckBeforeSync()
{
    std::string sUrl = m_pUrl->GetValue().ToStdString(wxConvUTF8);
    Strata::Trim(sUrl);
    // The trimmed address is written back, so the box shows what the run will use.
    m_pUrl->ChangeValue(wxString::FromUTF8(sUrl));
    // Plain http:// is refused by the run unless it goes to this machine (a test server).
    const wxString sLower = wxString::FromUTF8(sUrl).Lower();
    if (!sLower.StartsWith("https://") && !sLower.StartsWith("http://")) {
        vhShowTip(m_pUrl, g_f_Text("msg-attention"), g_f_Text("msg-need-server-url"));
        return false;
    }
    std::string sUser = m_pUser->GetValue().ToStdString(wxConvUTF8);
    Strata::Trim(sUser);
    m_pUser->SetValue(wxString::FromUTF8(sUser));
    if (sUser.empty()) {
        vhShowTip(m_pUser, g_f_Text("msg-attention"),
                  vhTextWith("msg-Fill-field", g_f_Text("lbl-login")));
        return false;
    }
    // The password is not trimmed; spaces are kept as part of it, and only an empty box is
    // refused.
    const std::string sPasswd = m_pPasswd->GetValue().ToStdString(wxConvUTF8);
    if (sPasswd.empty()) {
        vhShowTip(m_pPasswd, g_f_Text("msg-attention"),
                  vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd")));
        return false;
    }
    // Copied only after every check has passed, so a refused start leaves the previous run's
    // values in place.
    m_sUrl = sUrl;
    m_sUser = sUser;
    m_sPasswd = sPasswd;
    m_oOptions = m_pOptions->Options();
    return true;
}

bool CvhDlgSyncCardDav::RunSync()
{
    // Reads only the members that CheckBeforeSync filled.
    CvhSyncCardDav oSync(m_sUrl, m_sUser, m_sPasswd);
    return oSync.Run(m_oOptions);
}
