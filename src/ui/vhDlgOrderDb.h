#pragma once
// Managing the safes of this computer: renaming and deleting them. No safe is open while
// it runs.
#include <wx/button.h>
#include <wx/listbox.h>

#include <string>

#include "strata/TcpDataTreeItem.h"
#include "ui/vhDialog.h"

class CvhDlgOrderDb : public CvhDialog {
public:
    explicit CvhDlgOrderDb(wxWindow* pParent);

    // Fills the list from the safes directory and selects the safe of sDbguid (the first
    // one when it is not listed).
    void LoadSafes(const std::string& sDbguid);
    // The commands of the two buttons, for the selected safe.
    void RenameSelected();
    void DeleteSelected();

    // The listed info items, one child per info file; list entries point at them.
    Strata::CTcpDataTreeItem m_oSafes;
    wxListBox* m_pList = nullptr;
    wxButton* m_pRename = nullptr;
    wxButton* m_pDelete = nullptr;

private:
    Strata::CTcpDataTreeItem* Selected() const;
    void OnRename(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
};
