#pragma once
// The wizard's bring-in page: from a backup file, a USB drive or the web service. The
// main window runs the chosen restore once the wizard has closed.
#include <wx/radiobox.h>
#include <wx/wizard.h>

class CvhWizardMakeSafe;

class CWizardPage3 : public wxWizardPage {
public:
    explicit CWizardPage3(CvhWizardMakeSafe* pWizard);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
    // Finishing: queues the chosen restore command for the main window.
    bool TransferDataFromWindow() override;
    // The command of the chosen way (restore from backup, USB drive or web service).
    int GetCommand() const;

    wxRadioBox* m_pChoice = nullptr;

private:
    CvhWizardMakeSafe* m_pWizard;
};
