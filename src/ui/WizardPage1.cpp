/*
 * Builds the wizard's first page, a radio box with two choices, and routes Next by the selection:
 * the second choice leads to the bring-in page and the first to the new-safe page.
 */
#include "ui/WizardPage1.h"

#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "ui/WizardPage3.h"
#include "ui/WizardPageNewDb.h"
#include "ui/vhWizardMakeSafe.h"

CWizardPage1::CWizardPage1(CvhWizardMakeSafe* pWizard)
    : wxWizardPage(pWizard), m_pWizard(pWizard)
{
    const wxString choices[] = {g_f_Text("txt-make-safe"), g_f_Text("txt-import-safe")};
    m_pChoice = new wxRadioBox(this, wxID_ANY, g_f_Text("lbl-make-safe"), wxDefaultPosition,
                               wxDefaultSize, 2, choices, 1, wxRA_SPECIFY_COLS);
    // Index 1 is the bring-in choice, so a wizard started for importing opens with that choice
    // already selected.
    m_pChoice->SetSelection(pWizard->IsImport() ? 1 : 0);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pChoice, 0, wxEXPAND | wxALL, 5);
    SetSizer(pSizer);
}

wxWizardPage* CWizardPage1::GetNext() const
{
    if (m_pChoice->GetSelection() == 1)
        return m_pWizard->m_pPage3;
    return m_pWizard->m_pPageNewDb;
}
