#pragma once
// The application object: start-up in a fixed order, and the main loop's last line of
// defence against an exception that escaped a command.
#include <wx/app.h>

class VarnholtFrame;

class VarnholtApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;

    // Start-up once the globals exist: toolkit handlers and the main frame. Tests call it
    // after initialising the globals on a folder of their own.
    VarnholtFrame* StartFrame();
    // Installs the data layer's message notifier as a message box captioned "Message".
    static void InstallNotifier();
};

wxDECLARE_APP(VarnholtApp);
