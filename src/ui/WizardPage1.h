#pragma once
// The wizard's first page: make a new safe, or bring an existing one in.
#include <wx/radiobox.h>
#include <wx/wizard.h>

class CvhWizardMakeSafe;

class CWizardPage1 : public wxWizardPage {
public:
    explicit CWizardPage1(CvhWizardMakeSafe* pWizard);

    wxWizardPage* GetPrev() const override { return nullptr; }
    // The new-safe page or the bring-in page, as chosen.
    wxWizardPage* GetNext() const override;

    wxRadioBox* m_pChoice = nullptr;

private:
    CvhWizardMakeSafe* m_pWizard;
};
