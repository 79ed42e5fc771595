/*
 * Builds the shared e-mail and password rows of the web dialogs and checks them before an account
 * call. The constructor puts both rows in a two-column grid and keeps pointers to the two text
 * boxes. The checks read those boxes and, at the first failure, point at the failing box through
 * Refuse. The password reminder runs only the e-mail check and then calls the web client, turning
 * any exception into the bad-connection message.
 */
#include "ui/vhWebAccountFields.h"

#include <wx/busyinfo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "store/vhGlobals.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"
#include "sync/vhWebClient.h"
#include "ui/vhComboHost.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"

namespace {
// Focuses the box before showing the tip so the user can type at once. It always returns false, so
// a check can return its result directly.
bool Refuse(wxTextCtrl* pBox, const wxString& sText)
{
    pBox->SetFocus();
    vhShowTip(pBox, g_f_Text("msg-attention"), sText);
    return false;
}
}  // namespace

CvhWebAccountFields::CvhWebAccountFields(wxWindow* pParent, wxSizer* pSizer, bool bSavedAccounts)
{
    // The grid has two columns with 5-pixel gaps. Only column 1, the boxes, grows, so the labels
    // keep their width.
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    pGrid->Add(new wxStaticText(pParent, wxID_ANY, g_f_Text("lbl-Email")), 0,
               wxALIGN_CENTER_VERTICAL);
    if (bSavedAccounts) {
        CzelComboAuto* pCombo = vhMakeAccountCombo(pParent, "ac_web_account");
        // Email() and the checks read the combo's own text control, so they see the same value as
        // in the other branch.
        m_pEmail = pCombo->GetTextCtrl();
        pGrid->Add(pCombo, 1, wxEXPAND);
        // The handler captures this, so the fields object must outlive pParent's events. m_pPasswd
        // is created further down, which is fine because the handler runs only after construction.
        // An entry with no client data changes nothing. ChangeValue fills the password without
        // sending a text-change event.
        pParent->Bind(zelEVT_COMBO_AUTO_SELECTED, [this](wxCommandEvent& evt) {
            if (const auto* pEntry = static_cast<Strata::CTcpDataTreeItem*>(evt.GetClientData()))
                m_pPasswd->ChangeValue(wxString::FromUTF8(pEntry->GetChildText("passwd")));
        });
    } else {
        m_pEmail = new wxTextCtrl(pParent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxSize(220, -1), 0, wxDefaultValidator, "Email");
        pGrid->Add(m_pEmail, 1, wxEXPAND);
    }
    pGrid->Add(new wxStaticText(pParent, wxID_ANY, g_f_Text("lbl-Passwd")), 0,
               wxALIGN_CENTER_VERTICAL);
    m_pPasswd = new wxTextCtrl(pParent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                               wxTE_PASSWORD, wxDefaultValidator, "Passwd");
    pGrid->Add(m_pPasswd, 1, wxEXPAND);
    pSizer->Add(pGrid, 0, wxEXPAND | wxALL, 5);
}

std::string CvhWebAccountFields::Email() const
{
    // The value is trimmed at both ends before use. The password, by contrast, is taken as typed,
    // spaces included.
    return m_pEmail->GetValue().Trim().Trim(false).ToStdString(wxConvUTF8);
}

std::string CvhWebAccountFields::Passwd() const
{
    return m_pPasswd->GetValue().ToStdString(wxConvUTF8);
}

bool CvhWebAccountFields::CheckEmail() const
{
    // An empty value gets the fill-field tip and never reaches the address check.
    if (Email().empty())
        return Refuse(m_pEmail, vhTextWith("msg-Fill-field", g_f_Text("lbl-Email")));
    if (!Strata::IsValidEmail(Email()))
        return Refuse(m_pEmail, g_f_Text("msg-need-check-email"));
    return true;
}

bool CvhWebAccountFields::Check(int nMinPasswd) const
{
    if (!CheckEmail())
        return false;
    if (m_pPasswd->GetValue().empty())
        return Refuse(m_pPasswd, vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd")));
    // The length is counted in characters. For example, nMinPasswd 8 and a 6-character password
    // give msg-Check-passwd with "8" put in. A value of 0 or less turns this check off.
    if (nMinPasswd > 0 && m_pPasswd->GetValue().length() < static_cast<size_t>(nMinPasswd))
        return Refuse(m_pPasswd,
                      vhTextWith("msg-Check-passwd", wxString::Format("%d", nMinPasswd)));
    return true;
}

void vhShowBadConnection(wxWindow* pParent)
{
    vhMessageBox(g_f_Text("msg-bad-connection"), g_f_Text("msg-attention"),
                 wxOK | wxICON_WARNING | wxCENTRE, pParent);
}

void vhRemindWebPassword(wxWindow* pParent, const CvhWebAccountFields& oFields)
{
    if (!oFields.CheckEmail())
        return;
    bool bSent = false;
    std::string sMess;
    try {
        // The busy notice lives only inside the try block, so it is gone before either message box
        // appears.
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), pParent);
        CvhWebClient oClient;
        bSent = oClient.PasswdRemindUser(oFields.Email(), &sMess);
    } catch (const std::exception&) {
        vhShowBadConnection(pParent);
        return;
    }
    // The service's words are shown as they are, never read as markup.
    vhMessageBox(bSent ? g_f_Text("lbl-Passwd-send") : wxString::FromUTF8(sMess), "Message",
                 wxOK | wxCENTRE, pParent);
}
