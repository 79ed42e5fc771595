/*
 * Builds the bring-in page, a radio box of three restore ways, and turns the choice into a menu
 * command id that is handed to the wizard on finishing. Back always leads to the first page, and
 * there is no Next.
 */
#include "ui/WizardPage3.h"

#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "ui/WizardPage1.h"
#include "ui/vhIds.h"
#include "ui/vhWizardMakeSafe.h"

namespace {
// Kept in the same order as the radio box's choices, so selection index n gives s_commands[n].
const int s_commands[] = {ID_vhSAFE_RESTORE_BACKUP, ID_vhSAFE_RESTORE_USB, ID_vhSAFE_RESTORE_WEB};
}  // namespace

CWizardPage3::CWizardPage3(CvhWizardMakeSafe* pWizard) : wxWizardPage(pWizard), m_pWizard(pWizard)
{
    const wxString choices[] = {g_f_Text("mnu-Safe-restore-backup"),
                                g_f_Text("mnu-Safe-restore-usb"),
                                g_f_Text("mnu-Safe-restore-web")};
    m_pChoice = new wxRadioBox(this, wxID_ANY, g_f_Text("lbl-make-safe"), wxDefaultPosition,
                               wxDefaultSize, 3, choices, 1, wxRA_SPECIFY_COLS);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pChoice, 0, wxEXPAND | wxALL, 5);
    SetSizer(pSizer);
}

wxWizardPage* CWizardPage3::GetPrev() const
{
    return m_pWizard->m_pPage1;
}

int CWizardPage3::GetCommand() const
{
    const int n = m_pChoice->GetSelection();
    // GetSelection returns -1 when nothing is selected; that value and any index outside 0..2 fall
    // back to the backup restore.
    return s_commands[n >= 0 && n < 3 ? n : 0];
}

bool CWizardPage3::TransferDataFromWindow()
{
    m_pWizard->SetBringInCommand(GetCommand());
    // Never refuses: the command is only recorded here, not run.
    return true;
}
