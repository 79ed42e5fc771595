#pragma once
// The wizard's bring-in page: from a backup file, a USB drive or the web service.
#include <wx/radiobox.h>
#include <wx/wizard.h>

class CvhWizardMakeSafe;

class CWizardPage3 : public wxWizardPage {
public:
    explicit CWizardPage3(CvhWizardMakeSafe* pWizard);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
    // Finishing: hands the chosen restore command to the wizard, whose caller runs it
    // once the wizard has closed.
    bool TransferDataFromWindow() override;
    // The command of the chosen way (restore from backup, USB drive or web service).
    int GetCommand() const;

    wxRadioBox* m_pChoice = nullptr;

private:
    CvhWizardMakeSafe* m_pWizard;
};
