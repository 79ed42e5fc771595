#include "zel-lib/src/zelPersistentFrame.h"

#include <wx/display.h>

zelPersistentFrame::zelPersistentFrame(wxTopLevelWindow* pWindow)
    : wxPersistentWindow<wxTopLevelWindow>(pWindow)
{
}

void zelPersistentFrame::Save() const
{
    const wxTopLevelWindow* const pTlw = Get();
    // The normal geometry only: a maximised window would come back as a huge normal one.
    if (!pTlw->IsMaximized()) {
        const wxPoint pos = pTlw->GetScreenPosition();
        const wxSize size = pTlw->GetSize();
        SaveValue("x", pos.x);
        SaveValue("y", pos.y);
        SaveValue("w", size.x);
        SaveValue("h", size.y);
    }
    SaveValue("Maximized", pTlw->IsMaximized());
    SaveValue("Iconized", pTlw->IsIconized());
}

bool zelPersistentFrame::Restore()
{
    wxTopLevelWindow* const pTlw = Get();
    int x = 0, y = 0, w = 0, h = 0;
    const bool bPos = RestoreValue("x", &x) && RestoreValue("y", &y);
    const bool bSize = RestoreValue("w", &w) && RestoreValue("h", &h);

    // A position stored on a display that is gone would put the window out of reach:
    // move only when its top-left or its bottom-right corner is on a connected display.
    if (bPos) {
        if (wxDisplay::GetFromPoint(wxPoint(x, y)) != wxNOT_FOUND ||
            (bSize && wxDisplay::GetFromPoint(wxPoint(x + w, y + h)) != wxNOT_FOUND))
            pTlw->Move(x, y, wxSIZE_ALLOW_MINUS_ONE);
    }
    if (bSize)
        pTlw->SetSize(w, h);

    bool bMaximized = false, bIconized = false;
    if (RestoreValue("Maximized", &bMaximized) && bMaximized)
        pTlw->Maximize();
    if (RestoreValue("Iconized", &bIconized) && bIconized)
        pTlw->Iconize();
    return bPos || bSize;
}

bool zelPersistentFrame::RegisterAndRestore(wxTopLevelWindow* pWindow)
{
    wxPersistenceManager& mgr = wxPersistenceManager::Get();
    mgr.Register(pWindow, new zelPersistentFrame(pWindow));
    return mgr.Restore(pWindow);
}
