// The main window's restore of a safe from a drive.
#include <string>

#include "ui/VarnholtFrame.h"
#include "ui/vhDlgRestoreUsb.h"

void VarnholtFrame::OnRestoreUsb(wxCommandEvent& WXUNUSED(event))
{
    // A safe is restored only where it is not, but the list of safes changes.
    CloseSafe();
    std::string sDbguid;
    {
        // The dialog tells its own failures ("msg-Not-restore-usb") and stays open.
        CvhDlgRestoreUsb dlg(this);
        if (dlg.ShowModal() != wxID_OK)
            return;
        sDbguid = dlg.GetDbguid();
    }
    LoadSafes(wxString::FromUTF8(sDbguid));
}
