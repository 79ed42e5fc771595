#pragma once
// Driving windows from a test: waiting for the event loop to reach a state, pressing a
// button as a click would, reading a sync dialog's log.
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <functional>

namespace vhtest {

// Lets events through until fnDone holds or about nSeconds have passed; fnDone's last answer.
inline bool WaitFor(const std::function<bool()>& fnDone, int nSeconds = 10)
{
    for (int i = 0; i < nSeconds * 100 && !fnDone(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    wxTheApp->Yield(true);
    return fnDone();
}

// The button's click event, handled at once.
inline void Click(wxWindow* pButton)
{
    wxCommandEvent click(wxEVT_BUTTON, pButton->GetId());
    click.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(click);
}

// The child named szName of pParent clicked.
inline void Click(wxWindow* pParent, const char* szName)
{
    Click(pParent->FindWindow(szName));
}

// The text of a sync dialog's log.
inline wxString SyncLogOf(wxWindow* pDlg)
{
    return wxDynamicCast(pDlg->FindWindow("SyncLog"), wxTextCtrl)->GetValue();
}

}  // namespace vhtest
