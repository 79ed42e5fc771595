#include "ui/vhWizardMakeSafe.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "ui/WizardPage1.h"
#include "ui/WizardPage3.h"
#include "ui/WizardPageNewDb.h"
#include "ui/vhModal.h"
#include "wxExt/src/wxExtResources.h"

CvhWizardMakeSafe::CvhWizardMakeSafe(wxWindow* pParent, bool bImport) : m_bImport(bImport)
{
    Create(pParent, wxID_ANY, g_f_Text("lbl-make-safe"), g_wxExt_GetBitmap("VARNHOLT128"),
           wxDefaultPosition, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    SetName("CvhWizardMakeSafe");
    m_pPage1 = new CWizardPage1(this);
    m_pPageNewDb = new CWizardPageNewDb(this);
    m_pPage3 = new CWizardPage3(this);
    // Every page takes the size of the largest one.
    GetPageAreaSizer()->Add(m_pPage1);
    GetPageAreaSizer()->Add(m_pPageNewDb);
    GetPageAreaSizer()->Add(m_pPage3);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CvhWizardMakeSafe::OnPageChanged, this);
}

bool CvhWizardMakeSafe::Run()
{
    return vhShowModal(this, [this] { return RunWizard(m_pPage1) ? wxID_OK : wxID_CANCEL; }) ==
           wxID_OK;
}

void CvhWizardMakeSafe::LabelButtons()
{
    if (wxWindow* pNext = FindWindow(wxID_FORWARD))
        pNext->SetLabel(g_f_Text("btn-next"));
    if (wxWindow* pBack = FindWindow(wxID_BACKWARD))
        pBack->SetLabel(g_f_Text("btn-back"));
    // The stock label would follow the system's language, not the program's.
    if (wxWindow* pCancel = FindWindow(wxID_CANCEL))
        pCancel->SetLabel(g_f_Text("lbl-Cancel"));
}

void CvhWizardMakeSafe::OnPageChanged(wxWizardEvent& event)
{
    // Comes after the toolkit has set its own labels, the first page's included.
    LabelButtons();
    event.Skip();
}
