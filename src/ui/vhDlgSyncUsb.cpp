/*
 * Builds the USB sync dialog: a single-choice list of the drives found while the dialog is built,
 * placed in the account box. CheckBeforeSync turns the chosen list entry into a drive root and
 * stores it in m_sTarget. RunSync then syncs with that root, and it asks for the copy's password
 * through a callback when needed.
 */
#include "ui/vhDlgSyncUsb.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "platform/vhUsbDrives.h"
#include "store/vhGlobals.h"
#include "sync/vhSyncUsb.h"
#include "ui/vhDlgGetRemotePass.h"
#include "ui/vhModal.h"

CvhDlgSyncUsb::CvhDlgSyncUsb(wxWindow* pParent)
    : CvhDlgSyncBase(pParent, "Sync USB", "DlgSyncUsb", "USB")
{
    wxArrayString names;
    // Display names go to the list box and roots go to m_aRoots, filled by the same call so that
    // position i matches in both. Drives are looked up only here, so a drive inserted after the
    // dialog opens is not listed.
    g_f_GetUsbDrives(&names, &m_aRoots);
    GetAccountSizer()->GetStaticBox()->SetLabel("USB Drives");
    m_pDrives = new wxListBox(GetAccountSizer()->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                              wxSize(-1, 80), names, wxLB_SINGLE, wxDefaultValidator, "UsbDrives");
    GetAccountSizer()->Add(m_pDrives, 1, wxEXPAND | wxALL, 5);
    GetSyncButton()->SetLabel("Sync USB");
    Log("------------------------- USB Sync-------------------------", false);
    FinishLayout();
}

bool CvhDlgSyncUsb::CheckBeforeSync()
{
    if (m_aRoots.empty()) {
        // An empty m_aRoots means there is nothing to choose, so this message comes before the
        // selection check.
        vhMessageBox(g_f_Text("msg-USB-Need-Inserd-Drive"), "Message", wxOK | wxCENTRE, this);
        return false;
    }
    const int nSel = m_pDrives->GetSelection();
    if (nSel == wxNOT_FOUND) {
        vhMessageBox(g_f_Text("msg-USB-Need-Select-Drive"), "Message", wxOK | wxCENTRE, this);
        return false;
    }
    // The list index maps straight to m_aRoots because both arrays were filled together in the
    // constructor. For example, selection 1 picks the second root found.
    m_sTarget = m_aRoots[static_cast<size_t>(nSel)];
    return true;
}

bool CvhDlgSyncUsb::RunSync()
{
    // The callback is called from g_f_Usb_Sync. Its bool result, the answer from
    // CvhDlgGetRemotePass::Ask, goes back to the sync.
    return g_f_Usb_Sync(m_sTarget,
                        [this](const Strata::CTcpDataTreeItem& oInfo, std::string* pPassword) {
                            // The run's busy cursor does not belong over a question.
                            wxBusyCursorSuspender oNotBusy;
                            return CvhDlgGetRemotePass::Ask(this, oInfo, pPassword);
                        });
}
