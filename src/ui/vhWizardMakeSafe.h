#pragma once
// The wizard that makes a new safe, or leads to one of the three ways of bringing an
// existing safe in (backup file, USB drive, web service).
#include <wx/wizard.h>

#include <string>

class CWizardPage1;
class CWizardPageNewDb;
class CWizardPage3;

class CvhWizardMakeSafe : public wxWizard {
public:
    // bImport preselects bringing a safe in on the first page.
    CvhWizardMakeSafe(wxWindow* pParent, bool bImport);

    // Runs the wizard modally; true when it was finished.
    bool Run();
    // The dbguid of the safe the wizard made; empty when it made none.
    const std::string& GetDbguid() const { return m_sDbguid; }
    void SetDbguid(const std::string& sDbguid) { m_sDbguid = sDbguid; }
    bool IsImport() const { return m_bImport; }
    // The restore command chosen on the bring-in page (0: none); the main window runs it
    // once the wizard has closed.
    int GetBringInCommand() const { return m_nBringInCommand; }
    void SetBringInCommand(int nCommand) { m_nBringInCommand = nCommand; }

    // Labels Next and Back in the user's language (the toolkit's own labels are English).
    void LabelButtons();

    CWizardPage1* m_pPage1 = nullptr;
    CWizardPageNewDb* m_pPageNewDb = nullptr;
    CWizardPage3* m_pPage3 = nullptr;

private:
    void OnPageChanged(wxWizardEvent& event);

    bool m_bImport;
    std::string m_sDbguid;
    int m_nBringInCommand = 0;
};
