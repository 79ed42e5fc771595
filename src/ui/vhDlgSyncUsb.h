#pragma once
// The sync with a drive: the drives found when the dialog opened, and a run (on the
// user-interface thread) that installs the program with the open safe on the chosen drive
// or merges the safe with the copy there.
#include <wx/arrstr.h>

#include "ui/vhDlgSyncBase.h"

class wxListBox;

class CvhDlgSyncUsb : public CvhDlgSyncBase {
public:
    explicit CvhDlgSyncUsb(wxWindow* pParent);

private:
    // Refuses (with a message) when no drive was found or none is chosen; else remembers
    // the chosen drive's root for the run.
    bool CheckBeforeSync() override;
    // g_f_Usb_Sync on the chosen drive; the copy's password, when it differs, is asked
    // with CvhDlgGetRemotePass.
    bool RunSync() override;

    wxListBox* m_pDrives = nullptr;  // "UsbDrives"
    wxArrayString m_aRoots;
    wxString m_sTarget;
};
