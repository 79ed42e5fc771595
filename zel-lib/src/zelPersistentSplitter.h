#pragma once
// Keeps a splitter window's sash position through the persistence manager (kind "Splitter").
#include <wx/persist.h>
#include <wx/persist/window.h>
#include <wx/splitter.h>

class zelPersistentSplitter : public wxPersistentWindow<wxSplitterWindow> {
public:
    explicit zelPersistentSplitter(wxSplitterWindow* pSplitter);

    wxString GetKind() const override { return "Splitter"; }
    void Save() const override;
    bool Restore() override;

    static bool RegisterAndRestore(wxSplitterWindow* pSplitter);
};
