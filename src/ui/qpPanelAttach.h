#pragma once
// The attachment page of a record: the list of its files and a button to add one, with a
// context menu to add, edit, delete, open and save them. The record view shows it on its
// second page and the record editors embed it; it works on the open safe and one record,
// whose guid can change (an editor that stores a new record, a tab that shows another).
//
// Opening writes the file to the temporary-files folder and starts the program registered
// for its extension; when that program ends with success the file goes back into the safe
// (CqpAttachProcess), the list reloads and the temporary file is removed.
#include <wx/menu.h>
#include <wx/panel.h>

#include <string>

#include "ui/qpDataViewListAttachCtrl.h"

// The number of attachments shown changed: GetInt() is the new count. A command event,
// so the record view or editor that holds the page hears of it.
wxDECLARE_EVENT(qpEVT_ATTACH_COUNT, wxCommandEvent);

class CqpPanelAttach : public wxPanel {
public:
    // sDbguid names the open safe the page works on (empty: whichever is open); sGuid the
    // record, which may be empty (an empty page). Fills the list.
    CqpPanelAttach(wxWindow* pParent, const std::string& sDbguid, const std::string& sGuid);

    // Shows the attachments of the record sGuid and keeps the guid for adding; returns
    // their number. A failure to read them is shown and leaves an empty list.
    int Load(const std::string& sGuid);
    // Loads the same record again.
    int Reload() { return Load(m_sGuid); }
    const std::string& GetGuid() const { return m_sGuid; }
    int GetCount() const { return static_cast<int>(m_pList->GetRows().size()); }
    CqpDataViewListAttachCtrl* GetList() const { return m_pList; }
    // The list's context menu: add, edit, delete, open, save as; all but add only with a
    // selected attachment.
    void FillContextMenu(wxMenu& oMenu) const;

private:
    bool SafeIsOpen() const;
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnOpenFile(wxCommandEvent& event);
    void OnSaveAsFile(wxCommandEvent& event);
    void OnActivated(wxDataViewEvent& event);
    void OnContextMenu(wxDataViewEvent& event);
    void OnReloadRequest(wxCommandEvent& event);
    // Loads again and tells the holder when the count changed.
    void ReloadAndTell();

    std::string m_sDbguid;
    std::string m_sGuid;
    CqpDataViewListAttachCtrl* m_pList = nullptr;
};
