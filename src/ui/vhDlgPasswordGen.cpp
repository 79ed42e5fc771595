/*
 * Shows the generator's rules in a small dialog: a length spinner bounded by the program's minimum
 * and maximum, and four check boxes for the kinds of characters. Run copies the edited rules back
 * only on OK, and Accept keeps the dialog open while no kind is checked.
 */
#include "ui/vhDlgPasswordGen.h"

#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "ui/vhTip.h"

bool CvhDlgPasswordGen::Run(wxWindow* pParent, SvhPasswordRules* pRules)
{
    // The dialog starts from the caller's rules; *pRules is written only after OK.
    CvhDlgPasswordGen dlg(pParent, *pRules);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    *pRules = dlg.GetRules();
    return true;
}

CvhDlgPasswordGen::CvhDlgPasswordGen(wxWindow* pParent, const SvhPasswordRules& oRules)
    : CvhDialog(pParent, g_f_Text("lbl-pw-generator"), "DlgPasswordGen", wxDEFAULT_DIALOG_STYLE)
{
    wxBoxSizer* pContent = GetContentSizer();
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-pw-length")), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pLength = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, g_nPasswordMinLength, g_nPasswordMaxLength,
                               oRules.nLength, "PwLength");
    pRow->Add(m_pLength, 0);
    pContent->Add(pRow, 0, wxALL, 10);
    // Makes a named check box with the given text and state, stacked under the length row.
    const auto check = [&](const char* szKey, const char* szName, bool bValue) {
        auto* p = new wxCheckBox(this, wxID_ANY, g_f_Text(szKey), wxDefaultPosition, wxDefaultSize,
                                 0, wxDefaultValidator, szName);
        p->SetValue(bValue);
        pContent->Add(p, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        return p;
    };
    m_pLower = check("lbl-pw-lower", "PwLower", oRules.bLower);
    m_pUpper = check("lbl-pw-upper", "PwUpper", oRules.bUpper);
    m_pDigits = check("lbl-pw-digits", "PwDigits", oRules.bDigits);
    m_pSymbols = check("lbl-pw-symbols", "PwSymbols", oRules.bSymbols);
    AddButton(wxID_OK);
    AddButton(wxID_CANCEL);
    FinishLayout();
}

SvhPasswordRules CvhDlgPasswordGen::GetRules() const
{
    SvhPasswordRules r;
    r.nLength = m_pLength->GetValue();
    r.bLower = m_pLower->GetValue();
    r.bUpper = m_pUpper->GetValue();
    r.bDigits = m_pDigits->GetValue();
    r.bSymbols = m_pSymbols->GetValue();
    return r;
}

bool CvhDlgPasswordGen::Accept()
{
    const SvhPasswordRules r = GetRules();
    if (r.bLower || r.bUpper || r.bDigits || r.bSymbols)
        return true;
    // The tip points at the first check box and the dialog stays open; with all four unchecked, OK
    // only shows this tip.
    vhShowTip(m_pLower, g_f_Text("msg-attention"), g_f_Text("msg-pw-no-class"));
    return false;
}
