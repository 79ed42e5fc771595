/*
 * Lays out the new-safe page as a four-column grid of required mark, label, text box, and help
 * button or spacer. On finishing, it checks the typed fields, creates the safe and passes its
 * dbguid to the wizard. The check may change the fields, so the boxes are rewritten with what it
 * took before any problem is shown.
 */
#include "ui/WizardPageNewDb.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeFieldRules.h"
#include "ui/WizardPage1.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"
#include "ui/vhWizardMakeSafe.h"

namespace {
// Each field goes to the store as UTF-8 and comes back through wxString::FromUTF8, so non-ASCII
// text survives the round trip.
std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}
}  // namespace

CWizardPageNewDb::CWizardPageNewDb(CvhWizardMakeSafe* pWizard)
    : wxWizardPage(pWizard), m_pWizard(pWizard)
{
    // Four columns, with 6 px between rows and 5 px between columns. Column 2 holds the text boxes
    // and takes the spare width; row 5, the multi-line hint, takes the spare height.
    auto* pGrid = new wxFlexGridSizer(4, 6, 5);
    pGrid->AddGrowableCol(2);
    pGrid->AddGrowableRow(5);
    const wxSize field(280, -1);
    // Adds exactly four cells per row so the columns stay aligned. The first is a red star, or an
    // empty text for an optional field, and the last is a help button or an empty spacer. A
    // multi-line box aligns its row's cells to the top.
    auto addRow = [&](const wxString& sLabel, bool bRequired, wxTextCtrl* pCtrl, wxButton** ppHelp,
                      const wxString& sTipTitle, const char* szHelp) {
        auto* pMark = new wxStaticText(this, wxID_ANY, bRequired ? "*" : "");
        pMark->SetForegroundColour(*wxRED);
        pGrid->Add(pMark, 0, pCtrl->IsMultiLine() ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
        pGrid->Add(new wxStaticText(this, wxID_ANY, sLabel), 0,
                   pCtrl->IsMultiLine() ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
        pGrid->Add(pCtrl, 1, wxEXPAND);
        if (!ppHelp) {
            pGrid->AddSpacer(0);
            return;
        }
        *ppHelp =
            new wxButton(this, wxID_ANY, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // The help text is looked up once, in the language active when the page is built, and
        // copied into the button's handler together with the box and the title.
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
    m_pPassword =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, field, wxTE_PASSWORD);
    m_pHint = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(280, 70),
                             wxTE_MULTILINE);
    // Rows go into the grid in this order, and the hint must come sixth (row 5) for AddGrowableRow
    // to give it the extra height.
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
    SvhSafeFields oFields;
    oFields.sName = Utf8(m_pName->GetValue());
    oFields.sOwner = Utf8(m_pOwner->GetValue());
    oFields.sEmail = Utf8(m_pEmail->GetValue());
    oFields.sEmail2 = Utf8(m_pEmail2->GetValue());
    oFields.sPassword = Utf8(m_pPassword->GetValue());
    oFields.sHint = Utf8(m_pHint->GetValue());
    // The check takes the fields by reference; a set result names the failing field and carries
    // its message.
    const SvhFieldProblem oProblem = g_f_CheckNewSafeFields(oFields);
    // The fields show what is taken.
    m_pName->ChangeValue(wxString::FromUTF8(oFields.sName));
    m_pOwner->ChangeValue(wxString::FromUTF8(oFields.sOwner));
    m_pEmail->ChangeValue(wxString::FromUTF8(oFields.sEmail));
    m_pPassword->ChangeValue(wxString::FromUTF8(oFields.sPassword));
    m_pHint->ChangeValue(wxString::FromUTF8(oFields.sHint));
    if (oProblem) {
        // Name, owner, e-mail and hint point the tip at their own box; any other field named
        // points it at the password box.
        wxTextCtrl* pField = oProblem.eField == EvhSafeField::Name    ? m_pName
                             : oProblem.eField == EvhSafeField::Owner ? m_pOwner
                             : oProblem.eField == EvhSafeField::Email ? m_pEmail
                             : oProblem.eField == EvhSafeField::Hint  ? m_pHint
                                                                      : m_pPassword;
        vhShowTip(pField, g_f_Text("msg-attention"), wxString::FromUTF8(oProblem.sMessage));
        return false;
    }
    try {
        const std::string sDbguid = CreateSafe(oFields.sName, oFields.sOwner, oFields.sEmail,
                                               oFields.sEmail2, oFields.sPassword, oFields.sHint);
        m_pWizard->SetDbguid(sDbguid);
    } catch (const std::exception& e) {
        // A failed creation is shown and the page stays, so a field can be changed and the page
        // finished again.
        vhShowError(e, this);
        return false;
    }
    // The new safe is opened from the login panel with its password, like any other.
    g_f_CloseSafe();
    return true;
}
