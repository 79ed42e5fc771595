#include "ui/WizardPageNewDb.h"

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "strata/TextUtil.h"
#include "ui/WizardPage1.h"
#include "ui/vhTip.h"
#include "ui/vhWizardMakeSafe.h"

namespace {
// The smallest password the program accepts.
constexpr int kMinPassword = 3;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// Blanks and line breaks at either end are never part of what the user meant; the field
// shows what is taken.
std::string TakeTrimmed(wxTextCtrl* pField)
{
    std::string s = Utf8(pField->GetValue());
    Strata::Trim(s, " \t\r\n");
    pField->ChangeValue(wxString::FromUTF8(s));
    return s;
}
}  // namespace

CWizardPageNewDb::CWizardPageNewDb(CvhWizardMakeSafe* pWizard)
    : wxWizardPage(pWizard), m_pWizard(pWizard)
{
    auto* pGrid = new wxFlexGridSizer(4, 6, 5);
    pGrid->AddGrowableCol(2);
    pGrid->AddGrowableRow(5);
    const wxSize field(280, -1);
    auto addRow = [&](const wxString& sLabel, bool bRequired, wxTextCtrl* pCtrl,
                      wxButton** ppHelp, const wxString& sTipTitle, const char* szHelp) {
        auto* pMark = new wxStaticText(this, wxID_ANY, bRequired ? "*" : "");
        pMark->SetForegroundColour(*wxRED);
        pGrid->Add(pMark, 0, wxALIGN_CENTER_VERTICAL);
        pGrid->Add(new wxStaticText(this, wxID_ANY, sLabel), 0,
                   pCtrl->IsMultiLine() ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
        pGrid->Add(pCtrl, 1, wxEXPAND);
        if (!ppHelp) {
            pGrid->AddSpacer(0);
            return;
        }
        *ppHelp = new wxButton(this, wxID_ANY, "?", wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT);
        const wxString sHelp = g_f_Text(szHelp);
        (*ppHelp)->Bind(wxEVT_BUTTON, [pCtrl, sTipTitle, sHelp](wxCommandEvent&) {
            vhShowTip(pCtrl, sTipTitle, sHelp, wxICON_INFORMATION);
        });
        pGrid->Add(*ppHelp, 0, pCtrl->IsMultiLine() ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
    };
    m_pName = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, field);
    m_pOwner = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, field);
    m_pEmail = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, field);
    m_pEmail2 = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, field);
    m_pPassword = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, field,
                                 wxTE_PASSWORD);
    m_pHint = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(280, 70),
                             wxTE_MULTILINE);
    addRow(g_f_Text("lbl-safe-name"), true, m_pName, nullptr, wxString(), nullptr);
    addRow(g_f_Text("lbl-safe-owner"), true, m_pOwner, nullptr, wxString(), nullptr);
    addRow(g_f_Text("lbl-Email"), true, m_pEmail, &m_pHelpEmail, "Email", "help-safe-Email");
    addRow(g_f_Text("Email 2"), false, m_pEmail2, &m_pHelpEmail2, "Email 2", "help-safe-Email2");
    addRow(g_f_Text("lbl-Passwd"), true, m_pPassword, nullptr, wxString(), nullptr);
    addRow(g_f_Text("lbl-Passwd-Hint"), true, m_pHint, &m_pHelpHint, g_f_Text("lbl-Passwd-Hint"),
           "help-Password-Hint");

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pGrid, 1, wxEXPAND | wxALL, 5);
    auto* pRequired = new wxBoxSizer(wxHORIZONTAL);
    auto* pStar = new wxStaticText(this, wxID_ANY, "*");
    pStar->SetForegroundColour(*wxRED);
    pRequired->Add(pStar, 0, wxRIGHT, 4);
    pRequired->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-required-fields")));
    pSizer->Add(pRequired, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(pSizer);
}

wxWizardPage* CWizardPageNewDb::GetPrev() const
{
    return m_pWizard->m_pPage1;
}

bool CWizardPageNewDb::TransferDataFromWindow()
{
    const struct {
        wxTextCtrl* pField;
        const char* szLabel;
    } required[] = {{m_pName, "lbl-safe-name"},
                    {m_pOwner, "lbl-safe-owner"},
                    {m_pEmail, "lbl-Email"},
                    {m_pPassword, "lbl-Passwd"},
                    {m_pHint, "lbl-Passwd-Hint"}};
    std::string values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = TakeTrimmed(required[i].pField);
    for (int i = 0; i < 5; ++i) {
        if (values[i].empty()) {
            vhShowTip(required[i].pField, g_f_Text("msg-attention"),
                      vhTextWith("msg-Fill-field", g_f_Text(required[i].szLabel)));
            return false;
        }
    }
    const std::string& sPassword = values[3];
    if (wxString::FromUTF8(sPassword).length() < kMinPassword) {
        vhShowTip(m_pPassword, g_f_Text("msg-attention"),
                  vhTextWith("msg-Check-passwd", wxString::Format("%d", kMinPassword)));
        return false;
    }
    if (!Strata::IsValidEmail(values[2])) {
        vhShowTip(m_pEmail, g_f_Text("msg-attention"), g_f_Text("msg-need-check-email"));
        return false;
    }
    try {
        const std::string sDbguid = CreateSafe(values[0], values[1], values[2],
                                               Utf8(m_pEmail2->GetValue()), sPassword, values[4]);
        m_pWizard->SetDbguid(sDbguid);
    } catch (const std::exception& e) {
        wxLogError("CWizardPageNewDb::TransferDataFromWindow %s", wxString::FromUTF8(e.what()));
        return false;
    } catch (...) {
        wxLogError("CWizardPageNewDb::TransferDataFromWindow Unknow Exception...");
        return false;
    }
    // The new safe is opened from the login panel with its password, like any other.
    g_f_CloseSafe();
    return true;
}
