/*
 * Builds the web restore dialog: account fields, a password reminder link, and a button that
 * fetches the account's safes into m_oSafes and the HTML list. GetSafes and Accept both check the
 * account fields first, then call the web service with a fresh client under a busy notice; the
 * service's own errors are shown by their text. Accept downloads the chosen safe and keeps its new
 * dbguid for GetDbguid.
 */
#include "ui/vhDlgRestoreWeb.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/htmllbox.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "store/vhGlobals.h"
#include "sync/vhSyncWeb.h"
#include "ui/vhModal.h"
#include "ui/vhSafeList.h"

using Strata::CTcpDataTreeItem;

CvhDlgRestoreWeb::CvhDlgRestoreWeb(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("mnu-Safe-restore-web"), "DlgRestoreWeb")
{
    m_oSafes.SetName("Safes");
    auto* pAccount = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-Web-account"));
    m_pFields = std::make_unique<CvhWebAccountFields>(pAccount->GetStaticBox(), pAccount, true);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pRemind = new wxHyperlinkCtrl(
        pAccount->GetStaticBox(), wxID_ANY, g_f_Text("lbl-Passwd-remind"), wxEmptyString,
        wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "PasswdRemind");
    auto* pGet = new wxButton(pAccount->GetStaticBox(), wxID_ANY, g_f_Text("lbl-get-safes"),
                              wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "GetSafes");
    pRow->Add(pRemind, 0, wxALIGN_CENTER_VERTICAL);
    pRow->AddStretchSpacer();
    pRow->Add(pGet, 0);
    pAccount->Add(pRow, 0, wxEXPAND | wxALL, 5);

    auto* pSafesBox = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-Safes"));
    m_pSafes = vhMakeSafeList(pSafesBox->GetStaticBox(), "WebSafes");
    pSafesBox->Add(m_pSafes, 1, wxEXPAND | wxALL, 5);
    GetContentSizer()->Add(pAccount, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    GetContentSizer()->Add(pSafesBox, 1, wxEXPAND | wxALL, 10);
    AddButton(wxID_OK, "lbl-Restore");
    AddButton(wxID_CANCEL, "lbl-Cancel");
    FinishLayout();

    pRemind->Bind(wxEVT_HYPERLINK,
                  [this](wxHyperlinkEvent&) { vhRemindWebPassword(this, *m_pFields); });
    pGet->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetSafes(); });
}

CvhDlgRestoreWeb::~CvhDlgRestoreWeb() = default;

void CvhDlgRestoreWeb::GetSafes()
{
    if (!m_pFields->Check())
        return;
    // Old results are cleared before the request, so a failed request leaves the list empty.
    m_pSafes->Clear();
    m_oSafes.Clear();
    m_oSafes.SetName("Safes");
    try {
        // The busy notice ends with the try block, so it is gone before any message box appears.
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        CvhWebClient oClient;
        g_f_Web_ListSafes(oClient, {m_pFields->Email(), m_pFields->Passwd()}, &m_oSafes);
    } catch (const CvhWebError& e) {
        vhMessageBox(wxString::FromUTF8(e.what()), "Message", wxOK | wxCENTRE, this);
        return;
    } catch (const std::exception&) {
        vhShowBadConnection(this);
        return;
    }
    vhFillSafeList(m_pSafes, m_oSafes);
}

bool CvhDlgRestoreWeb::Accept()
{
    if (!m_pFields->Check())
        return false;
    // A safe on this computer already is never replaced: refused before its download.
    const CTcpDataTreeItem* pSafe = vhRestorableSafe(m_pSafes);
    if (!pSafe) {
        vhMessageBox(g_f_Text("msg-Need-Select-Safe"), "Message", wxOK | wxCENTRE, this);
        return false;
    }
    try {
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        CvhWebClient oClient;
        // The account is sent again with the restore, read from the fields as they are now, not as
        // they were when the list was fetched.
        m_sDbguid = g_f_Web_RestoreSafe(oClient, {m_pFields->Email(), m_pFields->Passwd()},
                                        pSafe->GetChildText("dbguid"));
    } catch (const CvhWebError& e) {
        vhMessageBox(wxString::FromUTF8(e.what()), "Message", wxOK | wxCENTRE, this);
        return false;
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return false;
    }
    return true;
}
