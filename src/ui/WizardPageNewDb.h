#pragma once
// The wizard's new-safe page: name, owner, e-mail addresses, password and its hint.
// Finishing checks the fields and creates the safe.
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

class CvhWizardMakeSafe;

class CWizardPageNewDb : public wxWizardPage {
public:
    explicit CWizardPageNewDb(CvhWizardMakeSafe* pWizard);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
    // Trims and checks the fields (a tip at the first that fails), then creates the safe
    // and hands its dbguid to the wizard. False keeps the page.
    bool TransferDataFromWindow() override;

    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pOwner = nullptr;
    wxTextCtrl* m_pEmail = nullptr;
    wxTextCtrl* m_pEmail2 = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
    wxTextCtrl* m_pHint = nullptr;
    wxButton* m_pHelpEmail = nullptr;
    wxButton* m_pHelpEmail2 = nullptr;
    wxButton* m_pHelpHint = nullptr;

private:
    CvhWizardMakeSafe* m_pWizard;
};
