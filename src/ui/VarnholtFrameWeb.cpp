// The main window's restore of a safe from the web service.
#include <string>

#include "ui/VarnholtFrame.h"
#include "ui/vhDlgRestoreWeb.h"

void VarnholtFrame::OnRestoreWeb(wxCommandEvent& WXUNUSED(event))
{
    // A safe is restored only where it is not, but the list of safes changes.
    CloseSafe();
    std::string sDbguid;
    {
        // The dialog tells its own failures and stays open.
        CvhDlgRestoreWeb dlg(this);
        if (dlg.ShowModal() != wxID_OK)
            return;
        sDbguid = dlg.GetDbguid();
    }
    LoadSafes(wxString::FromUTF8(sDbguid));
}
