#pragma once
// The generator's small dialog: the length of the password and the kinds of characters it
// is made of.
#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include "store/vhPasswordGen.h"
#include "ui/vhDialog.h"

class CvhDlgPasswordGen : public CvhDialog {
public:
    // Shows the rules in *pRules; true (and *pRules changed) when the user pressed OK.
    static bool Run(wxWindow* pParent, SvhPasswordRules* pRules);

protected:
    bool Accept() override;

private:
    CvhDlgPasswordGen(wxWindow* pParent, const SvhPasswordRules& oRules);
    SvhPasswordRules GetRules() const;

    wxSpinCtrl* m_pLength = nullptr;
    wxCheckBox* m_pLower = nullptr;
    wxCheckBox* m_pUpper = nullptr;
    wxCheckBox* m_pDigits = nullptr;
    wxCheckBox* m_pSymbols = nullptr;
};
