#pragma once
// Keeps a data-view list's column widths and its sort column through the persistence
// manager (kind "wxDataViewCtrl_zel"): "Position<n>" is the width of column n, "SortAsc<n>"
// 0 when it is not the sort column, 1 sorted ascending, 2 descending.
#include <wx/dataview.h>
#include <wx/persist.h>
#include <wx/persist/window.h>

class zelPersistentDataView : public wxPersistentWindow<wxDataViewCtrl> {
public:
    explicit zelPersistentDataView(wxDataViewCtrl* pList);

    wxString GetKind() const override { return "wxDataViewCtrl_zel"; }
    void Save() const override;
    bool Restore() override;

    static bool RegisterAndRestore(wxDataViewCtrl* pList);
};
