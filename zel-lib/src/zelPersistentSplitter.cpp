/*
 * Stores the sash position under "Position" and sets it back on restore; with nothing stored the
 * sash stays where the window put it.
 */
#include "zel-lib/src/zelPersistentSplitter.h"

zelPersistentSplitter::zelPersistentSplitter(wxSplitterWindow* pSplitter)
    : wxPersistentWindow<wxSplitterWindow>(pSplitter)
{
}

void zelPersistentSplitter::Save() const
{
    SaveValue("Position", Get()->GetSashPosition());
}

bool zelPersistentSplitter::Restore()
{
    int nPos = 0;
    if (!RestoreValue("Position", &nPos))
        return false;
    // A collapsed or broken value would hide a pane for good.
    Get()->SetSashPosition(nPos < 1 ? 320 : nPos);
    return true;
}

bool zelPersistentSplitter::RegisterAndRestore(wxSplitterWindow* pSplitter)
{
    wxPersistenceManager& mgr = wxPersistenceManager::Get();
    mgr.Register(pSplitter, new zelPersistentSplitter(pSplitter));
    return mgr.Restore(pSplitter);
}
