/*
 * Builds the Outlook sync dialog on the shared sync base. It puts a category-selection panel in
 * the account box, relabels the sync button, and writes a heading to the log. The run then hands
 * the panel's options and the open safe's name to g_f_Outlook_Sync.
 */
#include "ui/vhDlgSyncOutlook.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "store/vhGlobals.h"
#include "sync/vhSyncOutlook.h"
#include "ui/vhPanelSyncSelCat.h"

CvhDlgSyncOutlook::CvhDlgSyncOutlook(wxWindow* pParent)
    : CvhDlgSyncBase(pParent, "Sync Outlook", "DlgSyncOutlook", "Outlook")
{
    m_pOptions = new CvhPanelSyncSelCat(GetAccountSizer()->GetStaticBox(), "Outlook",
                                        CvhPanelSyncSelCat::kOutlook);
    GetAccountSizer()->Add(m_pOptions, 1, wxEXPAND | wxALL, 5);
    GetSyncButton()->SetLabel("Sync Outlook");
    Log("------------------------- Outlook Sync-------------------------", false);
    FinishLayout();
}

bool CvhDlgSyncOutlook::RunSync()
{
    // The safe's name comes from the current safe's "name" child. When no safe is open, an empty
    // name is passed.
    const Strata::CTcpDataTreeItem* pInfo = g_pGlobals->m_pCurSafeInfo;
    return g_f_Outlook_Sync(m_pOptions->Options(),
                            pInfo ? pInfo->GetChildText("name") : std::string());
}
