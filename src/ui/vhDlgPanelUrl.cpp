/*
 * Builds the access record editor on one page: header, protocol combo, port, host and login boxes,
 * and a password row with a generator button and a strength hint beneath it. Choosing a protocol
 * fills the port, and the hint is refreshed on each password change. Validate needs a non-blank
 * header before remembering the typed protocol.
 */
#include "ui/vhDlgPanelUrl.h"

#include <wx/button.h>

#include "store/vhGlobals.h"
#include "store/vhPasswordGen.h"
#include "store/vhPasswordStrength.h"
#include "store/vhRecordTypes.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhDlgPasswordGen.h"
#include "ui/vhModal.h"
#include "ui/vhSecretBox.h"
#include "zel-lib/src/zelComboAuto.h"

using Strata::CTcpDataTreeItem;

CvhDlgPanelUrl::CvhDlgPanelUrl(wxWindow* pParent, CTcpDataTreeItem& oRecord)
    : CvhDlgPanelContent(pParent, oRecord, "Url")
{
}

void CvhDlgPanelUrl::Build()
{
    wxPanel* pPage = AddPage("lbl-url");
    wxFlexGridSizer* pGrid = AddGrid(pPage, 1);
    m_pHeader = AddHeaderBox(pPage, pGrid);
    // Each built-in protocol is offered with its default port as the entry's value, so choosing
    // one can fill the port box.
    FixedEntries fixed;
    for (const char* sz : {"http", "https", "ssh", "ftp", "sftp"})
        fixed.emplace_back(sz, DefaultPort(sz));
    m_pProtocol =
        AddCombo(pPage, pGrid, "ac_uri_protocol", "protocol", Caption("protocol"), true, fixed);
    m_pPort = AddBox(pPage, pGrid, "port", Caption("port"));
    m_pHost = AddBox(pPage, pGrid, "host", Caption("host"));
    m_pLogin = AddBox(pPage, pGrid, "login", Caption("login"));

    // The password row: the box with its toggle, the generator, and the hint below.
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    m_pPasswd = new CvhSecretBox(pPage, "passwd");
    m_pPasswd->SetValue(wxString::FromUTF8(Field("passwd")));
    pRow->Add(m_pPasswd, 1, wxALIGN_CENTER_VERTICAL);
    auto* pGenerate =
        new wxButton(pPage, wxID_ANY, g_f_Text("btn-generate"), wxDefaultPosition, wxDefaultSize,
                     wxBU_EXACTFIT, wxDefaultValidator, "GeneratePassword");
    pRow->Add(pGenerate, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    pGrid->Add(new wxStaticText(pPage, wxID_ANY, Caption("passwd")), 0, wxALIGN_CENTER_VERTICAL);
    pGrid->Add(pRow, 1, wxEXPAND);
    // The empty spacer takes the caption column, so the strength hint lands under the password
    // row.
    pGrid->AddSpacer(0);
    m_pStrength = new wxStaticText(pPage, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   0, "PasswdStrength");
    pGrid->Add(m_pStrength, 0, wxEXPAND);
    // Run once here so a stored password shows its strength before any typing.
    UpdateStrength();
    AddNoteBox(pPage);
    AddAttachPage();

    m_pPasswd->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateStrength(); });
    pGenerate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GeneratePassword(); });
    Bind(zelEVT_COMBO_AUTO_SELECTED, &CvhDlgPanelUrl::OnProtocolChosen, this, ID_COMBO);
}

void CvhDlgPanelUrl::OnProtocolChosen(wxCommandEvent& event)
{
    // Every suggestion combo of the panel carries id 6193, so events from any other combo are
    // ignored.
    if (event.GetEventObject() != m_pProtocol)
        return;
    // The client data is the chosen list entry; ChangeValue sets its port without a text event,
    // and an entry with no client data leaves the port as it is.
    if (const auto* pEntry = static_cast<const CTcpDataTreeItem*>(event.GetClientData()))
        m_pPort->ChangeValue(wxString::FromUTF8(pEntry->GetChildText("port")));
}

void CvhDlgPanelUrl::UpdateStrength()
{
    const std::string sPasswd = m_pPasswd->GetValue().ToStdString(wxConvUTF8);
    // An empty box clears the hint; otherwise the rating is turned into a text key and then into
    // its text.
    m_pStrength->SetLabel(sPasswd.empty()
                              ? wxString()
                              : g_f_Text(g_f_PasswordStrengthKey(g_f_PasswordStrength(sPasswd))));
}

void CvhDlgPanelUrl::GeneratePassword()
{
    try {
        // The rules are read fresh each time and saved back only after OK, so a cancel leaves both
        // the rules and the password unchanged.
        SvhPasswordRules oRules = g_f_LoadPasswordRules();
        if (!CvhDlgPasswordGen::Run(this, &oRules))
            return;
        g_f_SavePasswordRules(oRules);
        m_pPasswd->SetValue(wxString::FromUTF8(g_f_GeneratePassword(oRules)));
        UpdateStrength();
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
}

bool CvhDlgPanelUrl::Validate()
{
    if (!Require(m_pHeader, m_pHeader->GetValue(), g_f_Text("lbl-header")))
        return false;
    Remember({m_pProtocol});
    return true;
}

void CvhDlgPanelUrl::Save(SvhRecordChanges& oChanges)
{
    oChanges.bHeader = true;
    oChanges.sHeader = m_pHeader->GetValue().ToStdString(wxConvUTF8);
    Put(oChanges, "protocol", m_pProtocol->GetValue());
    Put(oChanges, "port", m_pPort->GetValue());
    Put(oChanges, "host", m_pHost->GetValue());
    Put(oChanges, "login", m_pLogin->GetValue());
    Put(oChanges, "passwd", m_pPasswd->GetValue());
}
