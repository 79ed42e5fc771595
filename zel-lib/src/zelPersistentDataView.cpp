/*
 * Save and Restore walk the columns the list has at the time of the call, so columns added after a
 * restore get nothing back; RegisterAndRestore hands the persistent object to the manager and
 * restores at once.
 */
#include "zel-lib/src/zelPersistentDataView.h"

zelPersistentDataView::zelPersistentDataView(wxDataViewCtrl* pList)
    : wxPersistentWindow<wxDataViewCtrl>(pList)
{
}

void zelPersistentDataView::Save() const
{
    const wxDataViewCtrl* pList = Get();
    for (unsigned i = 0; i < pList->GetColumnCount(); ++i) {
        const wxDataViewColumn* pCol = pList->GetColumn(i);
        // A list that was never laid out has no widths yet: the stored ones stay.
        if (pCol->GetWidth() > 0)
            SaveValue(wxString::Format("Position%u", i), pCol->GetWidth());
        int nSort = 0;
        if (pCol->IsSortKey())
            nSort = pCol->IsSortOrderAscending() ? 1 : 2;
        SaveValue(wxString::Format("SortAsc%u", i), nSort);
    }
}

bool zelPersistentDataView::Restore()
{
    wxDataViewCtrl* pList = Get();
    bool bAny = false;
    for (unsigned i = 0; i < pList->GetColumnCount(); ++i) {
        wxDataViewColumn* pCol = pList->GetColumn(i);
        int nWidth = 0;
        if (RestoreValue(wxString::Format("Position%u", i), &nWidth)) {
            bAny = true;
            // A column dragged down to nothing could never be found again.
            if (nWidth > 4)
                pCol->SetWidth(nWidth);
        }
        int nSort = 0;
        if (RestoreValue(wxString::Format("SortAsc%u", i), &nSort) && nSort > 0 &&
            pCol->IsSortable())
            pCol->SetSortOrder(nSort == 1);
    }
    // True when any width was stored, even one too small to apply.
    return bAny;
}

bool zelPersistentDataView::RegisterAndRestore(wxDataViewCtrl* pList)
{
    wxPersistenceManager& mgr = wxPersistenceManager::Get();
    mgr.Register(pList, new zelPersistentDataView(pList));
    return mgr.Restore(pList);
}
