#pragma once
// Restoring a safe from a drive: the drives found when the dialog opened, the safes on the
// chosen one (those on this computer already greyed), and the Restore button.
#include <wx/arrstr.h>

#include <string>

#include "strata/TcpDataTreeItem.h"
#include "ui/vhDialog.h"

class wxListBox;
class wxSimpleHtmlListBox;

class CvhDlgRestoreUsb : public CvhDialog {
public:
    explicit CvhDlgRestoreUsb(wxWindow* pParent);

    // After the dialog ended with OK: the restored safe's dbguid.
    const std::string& GetDbguid() const { return m_sDbguid; }

private:
    // Lists the safes of the chosen drive and selects the first.
    void LoadSafes();
    // Restore is offered only for a chosen safe that is not on this computer.
    void UpdateRestore();
    // Restore: checks the choices (a message for what is missing), restores both files;
    // a failure is told and the dialog stays open.
    bool Accept() override;

    wxListBox* m_pDrives = nullptr;           // "UsbDrives"
    wxSimpleHtmlListBox* m_pSafes = nullptr;  // "UsbSafes"; entries point into m_oSafes
    wxButton* m_pRestore = nullptr;           // "UsbRestore"
    wxArrayString m_aRoots;
    Strata::CTcpDataTreeItem m_oSafes;
    std::string m_sDbguid;
};
