/*
 * Builds the registration dialog: a name field above the shared account fields, with Register and
 * Cancel buttons. Accept checks the inputs, then sends one RegNewUser request through a fresh
 * CvhWebClient while a busy notice is shown. It reports success or the service's message, and that
 * result decides whether the dialog closes.
 */
#include "ui/vhDlgWebRegistr.h"

#include <wx/busyinfo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "store/vhGlobals.h"
#include "sync/vhWebClient.h"
#include "sync/vhWebProtocol.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

CvhDlgWebRegistr::CvhDlgWebRegistr(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("lbl-Registration"), "DlgWebRegistr")
{
    auto* pName = new wxBoxSizer(wxHORIZONTAL);
    pName->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-Your-Name")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_pName = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1), 0,
                             wxDefaultValidator, "Name");
    pName->Add(m_pName, 1, wxEXPAND);
    GetContentSizer()->Add(pName, 0, wxEXPAND | wxALL, 10);
    m_pFields = std::make_unique<CvhWebAccountFields>(this, GetContentSizer());
    AddButton(wxID_OK, "lbl-Registration");
    AddButton(wxID_CANCEL, "lbl-Cancel");
    FinishLayout();
}

CvhDlgWebRegistr::~CvhDlgWebRegistr() = default;

bool CvhDlgWebRegistr::Accept()
{
    // The name is trimmed at both ends before the check, so a name of only spaces counts as empty.
    // The same trimmed value is what gets sent.
    if (!vhRequireFilled(m_pName, m_pName->GetValue().Trim().Trim(false).ToStdString(wxConvUTF8),
                         "lbl-Your-Name"))
        return false;
    if (!m_pFields->Check(vhWeb::kMinAccountPasswd))
        return false;
    // sMess receives the service's reason when registration is refused.
    bool bOk = false;
    std::string sMess;
    try {
        // The busy notice belongs to the try block, so it is gone before either the error or the
        // result message appears.
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        CvhWebClient oClient;
        bOk = oClient.RegNewUser(m_pName->GetValue().Trim().Trim(false).ToStdString(wxConvUTF8),
                                 m_pFields->Email(), m_pFields->Passwd(), &sMess);
    } catch (const std::exception&) {
        // Every exception from the request is reported as a bad connection, and the dialog stays
        // open.
        vhShowBadConnection(this);
        return false;
    }
    // On success the fixed success text is shown. Otherwise the service's own message is shown,
    // decoded as UTF-8.
    vhMessageBox(bOk ? g_f_Text("lbl-Registration-ok") : wxString::FromUTF8(sMess), "Message",
                 wxOK | wxCENTRE, this);
    return bOk;
}
