/*
 * Builds the USB restore dialog: drives are looked up once when it opens, choosing a drive lists
 * its safes into m_oSafes and the HTML list, and Restore is enabled only while vhRestorableSafe
 * returns a safe. Accept checks drive and safe, restores by the safe's dbguid and keeps the result
 * for GetDbguid.
 */
#include "ui/vhDlgRestoreUsb.h"

#include <wx/htmllbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "platform/vhUsbDrives.h"
#include "store/vhGlobals.h"
#include "sync/vhSyncUsb.h"
#include "ui/vhModal.h"
#include "ui/vhSafeList.h"

using Strata::CTcpDataTreeItem;

CvhDlgRestoreUsb::CvhDlgRestoreUsb(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("mnu-Safe-restore-usb"), "DlgRestoreUsb")
{
    m_oSafes.SetName("Safes");
    wxArrayString names;
    // Display names and root paths come back side by side; a list index also indexes m_aRoots.
    g_f_GetUsbDrives(&names, &m_aRoots);

    auto* pDrivesBox = new wxStaticBoxSizer(wxVERTICAL, this, "USB Drives");
    m_pDrives = new wxListBox(pDrivesBox->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                              wxSize(-1, 80), names, wxLB_SINGLE, wxDefaultValidator, "UsbDrives");
    pDrivesBox->Add(m_pDrives, 1, wxEXPAND | wxALL, 5);
    auto* pSafesBox = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-Safes"));
    m_pSafes = vhMakeSafeList(pSafesBox->GetStaticBox(), "UsbSafes");
    pSafesBox->Add(m_pSafes, 1, wxEXPAND | wxALL, 5);
    GetContentSizer()->Add(pDrivesBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    GetContentSizer()->Add(pSafesBox, 1, wxEXPAND | wxALL, 10);
    m_pRestore = AddButton(wxID_OK, "lbl-Restore");
    m_pRestore->SetName("UsbRestore");
    AddButton(wxID_CANCEL, "lbl-Cancel");
    FinishLayout();

    m_pDrives->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { LoadSafes(); });
    m_pSafes->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateRestore(); });
    // Sets Restore's state once for the still empty safe list.
    UpdateRestore();
}

void CvhDlgRestoreUsb::LoadSafes()
{
    // Emptying the list first leaves no entry pointing at items of the cleared tree.
    m_pSafes->Clear();  // its entries point into m_oSafes
    m_oSafes.Clear();
    const int nDrive = m_pDrives->GetSelection();
    // With no drive chosen, the safe list is simply left empty.
    if (nDrive != wxNOT_FOUND)
        g_f_Usb_ListSafes(m_aRoots[static_cast<size_t>(nDrive)], &m_oSafes);
    vhFillSafeList(m_pSafes, m_oSafes);
    UpdateRestore();
}

void CvhDlgRestoreUsb::UpdateRestore()
{
    m_pRestore->Enable(vhRestorableSafe(m_pSafes) != nullptr);
}

bool CvhDlgRestoreUsb::Accept()
{
    const auto fnRefuse = [this](const char* szKey) {
        vhMessageBox(g_f_Text(szKey), "Message", wxOK | wxCENTRE, this);
        return false;
    };
    // The empty drive array is checked first, so with no drives the message asks for one to be
    // inserted rather than chosen.
    if (m_aRoots.empty())
        return fnRefuse("msg-USB-Need-Inserd-Drive");
    const int nDrive = m_pDrives->GetSelection();
    if (nDrive == wxNOT_FOUND)
        return fnRefuse("msg-USB-Need-Select-Drive");
    const CTcpDataTreeItem* pSafe = vhRestorableSafe(m_pSafes);
    if (!pSafe)
        return fnRefuse("msg-Need-Select-Safe");
    try {
        m_sDbguid = g_f_Usb_RestoreSafe(m_aRoots[static_cast<size_t>(nDrive)],
                                        pSafe->GetChildText("dbguid"));
    } catch (const std::exception& e) {
        // A failed restore shows the message with the error, leaves m_sDbguid unchanged and keeps
        // the dialog open.
        vhShowError(g_f_Text("msg-Not-restore-usb"), e, this);
        return false;
    }
    return true;
}
