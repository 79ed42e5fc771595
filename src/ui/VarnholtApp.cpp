#include "ui/VarnholtApp.h"

#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/notifmsg.h>
#include <wx/thread.h>

#include <exception>

#include "platform/vhUsbDrives.h"
#include "store/vhBackup.h"
#include "store/vhBirthday.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "ui/VarnholtFrame.h"
#include "ui/vhModal.h"

namespace {
void ShowMessageBox(const std::string& text)
{
    // A sync worker may reach the store's notifier; windows belong to the UI thread, so the
    // message is handed over and shown there (the worker does not wait for it).
    if (!wxIsMainThread()) {
        if (wxTheApp)
            wxTheApp->CallAfter([text] { ShowMessageBox(text); });
        return;
    }
    vhMessageBox(wxString::FromUTF8(text), "Message", wxOK | wxCENTRE);
}

void ShowBirthdayNotice(const std::string& sTitle, const std::string& sText)
{
    wxNotificationMessage oNotice(wxString::FromUTF8(sTitle), wxString::FromUTF8(sText));
    oNotice.Show(wxNotificationMessage::Timeout_Auto);
}
}  // namespace

void VarnholtApp::InstallNotifier()
{
    g_f_ShowMessage = &ShowMessageBox;
    g_f_ShowBirthdayNotice = &ShowBirthdayNotice;
}

bool VarnholtApp::OnInit()
{
    g_f_InitGlobals("Varnholt");
    SetAppName("Varnholt");
    InstallNotifier();
    // The database driver lives for the whole run; every safe is opened through it.
    g_f_SqliteDriver();
    MakeStaticCategories();
    // Backups on a flash drive keep their older copies.
    g_f_KeepDuplicatesIn = g_f_IsOnRemovableMedia;
    StartFrame();
    return true;
}

VarnholtFrame* VarnholtApp::StartFrame()
{
    // Pages show pictures from "memory:" addresses, and every image format is welcome.
    static bool bHandlers = false;
    if (!bHandlers) {
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        wxInitAllImageHandlers();
        bHandlers = true;
    }
    auto* pFrame = new VarnholtFrame;
    SetTopWindow(pFrame);
    pFrame->Show();
    return pFrame;
}

int VarnholtApp::OnExit()
{
    g_f_ResetShowMessage();
    g_f_ResetShowBirthdayNotice();
    g_f_FreeGlobals();
    return wxApp::OnExit();
}

bool VarnholtApp::OnExceptionInMainLoop()
{
    // Failures of the data layers carry a text for the user: report it and go on.
    // Anything else is a fault we cannot reason about, so it ends the program.
    try {
        throw;
    } catch (const std::exception& e) {
        wxLogError("%s", wxString::FromUTF8(e.what()));
        return true;
    }
}
