#pragma once
// Keeps a top-level window's position, size and state in the application's default
// configuration through the toolkit's persistence manager (kind "Frame").
#include <wx/persist.h>
#include <wx/persist/window.h>
#include <wx/toplevel.h>

class zelPersistentFrame : public wxPersistentWindow<wxTopLevelWindow> {
public:
    explicit zelPersistentFrame(wxTopLevelWindow* pWindow);

    wxString GetKind() const override { return "Frame"; }
    void Save() const override;
    bool Restore() override;

    // Registers the window with the manager and restores what was stored for it.
    static bool RegisterAndRestore(wxTopLevelWindow* pWindow);
};
