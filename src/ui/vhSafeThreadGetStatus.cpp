#include "ui/vhSafeThreadGetStatus.h"

#include <wx/app.h>
#include <wx/window.h>

#include <memory>
#include <system_error>
#include <thread>

#include "store/vhGlobals.h"
#include "sync/vhUpdate.h"
#include "sync/vhWebClient.h"
#include "ui/vhDlgCheckVersion.h"
#include "ui/vhIds.h"

namespace {
// Runs on the UI thread: the main window as it is then (it may have changed, or be gone).
void AskMainWindow()
{
    wxWindow* pMain = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!pMain || pMain->IsBeingDeleted() || CvhDlgCheckVersion::IsOpen())
        return;
    wxCommandEvent event(wxEVT_MENU, ID_vhCHECK_VERSION);
    event.SetEventObject(pMain);
    pMain->GetEventHandler()->ProcessEvent(event);
}
}  // namespace

bool vhStartStatusCheck(const std::string& sDbguid)
{
    if (!g_pGlobals || !g_pGlobals->GetOptionBool("CheckUpdates", false))
        return false;
    try {
        auto pClient = std::make_shared<CvhWebClient>();
        std::thread([pClient, sDbguid] {
            try {
                if (g_f_Update_IsNewerVersion(pClient->CheckUpdatesAndStatus(sDbguid)) && wxTheApp)
                    wxTheApp->CallAfter(&AskMainWindow);
            } catch (...) {
                // Nobody waits for this answer: a service that cannot be reached says nothing.
            }
        }).detach();
        return true;
    } catch (const std::exception&) {
        // A client that cannot be set up (a CaFile that is not there) or no thread.
        return false;
    }
}
