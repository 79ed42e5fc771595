/*
 * Builds the web sync dialog: account fields, registration and password-reminder links, and a
 * direction panel, with the fields filled from the first saved account. CheckBeforeSync runs on
 * the user-interface thread and copies the account and directions into m_oAuth and m_oRun. RunSync
 * runs on the worker and calls g_f_Web_Sync with these. When the service needs a different
 * password, AskRemote puts the question on the user-interface thread and blocks the worker until
 * it is answered. Cancelling also cancels the client's HTTPS transfer.
 */
#include "ui/vhDlgSyncWeb.h"

#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "store/vhGlobals.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhDlgGetRemotePass.h"
#include "ui/vhDlgWebRegistr.h"
#include "ui/vhPanelSyncSelCat.h"

CvhDlgSyncWeb::CvhDlgSyncWeb(wxWindow* pParent)
    : CvhDlgSyncBase(pParent, g_f_Text("mnu-Sync-web"), "DlgSyncWeb", "Web")
{
    wxStaticBoxSizer* pAccount = GetAccountSizer();
    m_pFields = std::make_unique<CvhWebAccountFields>(pAccount->GetStaticBox(), pAccount, true);
    auto* pLinks = new wxBoxSizer(wxHORIZONTAL);
    auto* pRegister = new wxHyperlinkCtrl(
        pAccount->GetStaticBox(), wxID_ANY, g_f_Text("lbl-Registration"), wxEmptyString,
        wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "Registration");
    auto* pRemind = new wxHyperlinkCtrl(
        pAccount->GetStaticBox(), wxID_ANY, g_f_Text("lbl-Passwd-remind"), wxEmptyString,
        wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "PasswdRemind");
    pLinks->Add(pRegister, 0, wxRIGHT, 15);
    pLinks->Add(pRemind, 0);
    pAccount->Add(pLinks, 0, wxALL, 5);
    m_pOptions = new CvhPanelSyncSelCat(pAccount->GetStaticBox(), "Web", CvhPanelSyncSelCat::kWeb);
    pAccount->Add(m_pOptions, 0, wxEXPAND | wxALL, 5);
    GetSyncButton()->SetLabel("Sync Web");
    Log("------------------------- Web Sync-------------------------", false);
    FinishLayout();

    // Both links do nothing while a run is under way, so no second dialog or request starts during
    // a sync.
    pRegister->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
        if (IsRunning())
            return;
        CvhDlgWebRegistr dlg(this);
        dlg.ShowModal();
    });
    pRemind->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
        if (!IsRunning())
            vhRemindWebPassword(this, *m_pFields);
    });
    // The saved accounts: the first one fills the fields.
    Strata::CTcpDataTreeItem oAccounts;
    // Any failure to read the saved accounts is swallowed, and the fields then stay empty.
    try {
        g_f_Web_SavedAccounts(&oAccounts);
    } catch (const std::exception&) {
    }
    // Only the first saved account is used. Further ones are ignored here.
    if (const Strata::CTcpDataTreeItem* p = oAccounts.GetFirstChild()) {
        m_pFields->EmailBox()->ChangeValue(wxString::FromUTF8(p->GetChildText("name")));
        m_pFields->PasswdBox()->ChangeValue(wxString::FromUTF8(p->GetChildText("passwd")));
    }
}

CvhDlgSyncWeb::~CvhDlgSyncWeb() = default;

void CvhDlgSyncWeb::SetCanceled(bool bCanceled)
{
    // The base flag is set first, then the running transfer is told to stop or to go on.
    CvhDlgSyncBase::SetCanceled(bCanceled);
    m_oClient.Https().Cancel(bCanceled);
}

bool CvhDlgSyncWeb::CheckBeforeSync()
{
    if (!m_pFields->Check())
        return false;
    const SvhWebAccount oAccount{m_pFields->Email(), m_pFields->Passwd()};
    // Until the service's password has been confirmed, the auth is rebuilt from the open safe on
    // each run. After that, only the e-mail and password are replaced, so the confirmed service
    // password in m_oAuth survives later runs.
    if (!m_bConfirmed) {
        m_oAuth = g_f_Web_OpenSafeAuth(oAccount);
    } else {
        m_oAuth.sEmail = oAccount.sEmail;
        m_oAuth.sPasswd = oAccount.sPasswd;
    }
    m_oRun.bReceive = m_pOptions->IsReceive();
    m_oRun.bSend = m_pOptions->IsSend();
    // This clears a cancel left over from an earlier run. Without it the new transfer would stop
    // at once.
    m_oClient.Https().Cancel(false);
    return true;
}

bool CvhDlgSyncWeb::AskRemote(const std::string& sShaRemote, const std::string& sHint,
                              std::string* pPassword)
{
    // The question belongs to the user-interface thread; the worker waits for the answer.
    wxSemaphore oDone;
    bool bOk = false;
    // The lambda captures the locals by reference. They stay alive because this worker-side
    // function does not return before oDone.Wait() sees the Post.
    CallAfter([&] {
        wxBusyCursorSuspender oNotBusy;
        Strata::CTcpDataTreeItem oInfo;
        oInfo.SetName("Info");
        oInfo.SetChildText("PasswdSha", sShaRemote);
        oInfo.SetChildText("PasswdHint", sHint);
        // The "k" child is copied only when a current safe is open. Otherwise the info carries
        // just the hash and the hint.
        if (g_pGlobals && g_pGlobals->m_pCurSafeInfo)
            oInfo.SetChildText("k", g_pGlobals->m_pCurSafeInfo->GetChildText("k"));
        bOk = CvhDlgGetRemotePass::Ask(this, oInfo, pPassword);
        oDone.Post();
    });
    oDone.Wait();
    // A true answer marks the password as confirmed, which makes CheckBeforeSync keep m_oAuth's
    // service password on the next runs.
    if (bOk)
        m_bConfirmed = true;
    return bOk;
}

bool CvhDlgSyncWeb::RunSync()
{
    return g_f_Web_Sync(m_oClient, m_oAuth, m_oRun,
                        [this](const std::string& sSha, const std::string& sHint, std::string* p) {
                            return AskRemote(sSha, sHint, p);
                        });
}
