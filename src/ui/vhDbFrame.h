#pragma once
// The safe view: the category tree on the left, on the right the search box, the tool
// bar, the paged record list and the book of record tabs. It carries out the record
// commands of the tool bar, the context menu and the main window's menus through the
// store's verbs; what concerns the main window (the list of safes) it reports upward with
// vhEVT_SAFES_CHANGED.
//
// One class over three files: vhDbFrame.cpp builds the view and routes the keyboard,
// vhDbFrameList.cpp keeps the list, its search and the current record, and
// vhDbFrameCommands.cpp carries out the commands and hears the pages and the tree.
#include <wx/dataview.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "strata/TcpDataTreeItem.h"

class CzelDataModel;
class CvhPanelContent;
class CqpPanelTreeCategory;

class CvhDbFrame : public wxPanel {
public:
    // For the safe that is open (g_pGlobals names it).
    explicit CvhDbFrame(wxWindow* pParent);
    ~CvhDbFrame() override;

    // Stops the timer and stores the view's state (sub-category box, columns, tabs). The
    // main window calls it when it closes the safe; destruction does it otherwise.
    void SaveState();

    // Refills the list from the search inputs, makes row 0 the current and selected row
    // and shows it in tab 0.
    void Search();
    // Fills the current record tree from the safe (an empty guid empties it). A record
    // that cannot be read is reported to the user and leaves the tree empty.
    void LoadRowFull(const std::string& sGuid);
    // Makes the held row of that guid the selected and current row and shows it.
    bool SelectByGuid(const std::string& sGuid);
    // The commands, callable without events. Deleting asks, then moves the selected
    // records to the trash (from the trash: deletes them for good), all or none.
    void OnRowDel();
    void OnOpenRowInNewTab();
    // A click on the last change's header: newest first, or reversed when it already
    // sorts the list.
    void OnHeaderClick(wxDataViewColumn* pColumn);
    void OnCategoryChanged();
    void OnFind();

    // The category tree's selected key until the tree panel reports it ("0" its root;
    // empty: nothing selected).
    void SetSelectedCategory(const std::string& sKey) { m_sSelectedKey = sKey; }
    const std::string& GetSelectedCategory() const { return m_sSelectedKey; }
    const std::string& GetCategoryKey() const { return m_sCategoryKey; }
    bool IsTrash() const { return m_bTrash; }
    const std::string& GetSortColumn() const { return m_sSortColumn; }
    const std::string& GetSortDirection() const { return m_sSortDirection; }
    const Strata::CTcpDataTreeItem& GetCurrentRecord() const { return m_oCurrent; }
    CzelDataModel* GetModel() const { return m_pModel; }
    // The list row the keyboard is on, or -1.
    int GetCurrentRow() const;
    std::vector<unsigned> GetSelectedRows() const;
    // The control that takes the keyboard when the view is shown.
    wxWindow* GetFocusControl() const;

    wxSplitterWindow* m_pSplitter = nullptr;
    wxPanel* m_pCategoryPanel = nullptr;
    CqpPanelTreeCategory* m_pTreeCategory = nullptr;  // the same panel
    CvhPanelContent* m_pContent = nullptr;
    wxDataViewCtrl* m_pList = nullptr;
    wxTimer m_oTimer;

private:
    // The model's columns: the three the list shows, then what the commands look up.
    enum { kColType, kColHeader, kColUpdate, kColGuid, kColId };

    void BuildList();
    void ConnectKeys(wxWindow* pWindow);
    // The record of the guid, as the pages show it; false when the safe has none or it
    // cannot be read (then the user is told).
    bool LoadRecord(const std::string& sGuid, Strata::CTcpDataTreeItem& oRecord);
    void ShowCurrentInFirstTab();
    void SelectRow(unsigned nRow);
    // Loads the row into the current record tree and shows it in the list's tab.
    void ShowRow(unsigned nRow);
    void MoveInList(int nKeyCode);
    // The editors open here; until they exist nothing is edited (wxID_CANCEL).
    int RunEditor(Strata::CTcpDataTreeItem& oRecord);
    void NewRecord(const std::string& sType);
    void TakeSortFromList();
    void Relabel();
    // The category tree, the record pages and dragging records: their events.
    void ConnectPages();
    // After records were stored from a view: the tabs, the list and its selection anew.
    void RefreshAfterStore();

    void OnSelectionChanged(wxDataViewEvent& event);
    void OnItemActivated(wxDataViewEvent& event);
    void OnContextMenu(wxDataViewEvent& event);
    void OnSorted(wxDataViewEvent& event);
    void OnSearchEvent(wxCommandEvent& event);
    void OnSearchCancel(wxCommandEvent& event);
    void OnSubCategory(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateRowCommand(wxUpdateUIEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnSafeTimer(wxTimerEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnHandlerGrid(wxKeyEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);

    std::string m_sDbguid;
    CzelDataModel* m_pModel = nullptr;  // the list holds a reference
    Strata::CTcpDataTreeItem m_oCurrent;
    std::string m_sSelectedKey;
    std::string m_sCategoryKey;
    bool m_bTrash = false;
    std::string m_sSortColumn = "last_update";
    std::string m_sSortDirection = "desc";
    bool m_bReady = false;
    bool m_bBusy = false;
    int m_nSkipLoads = 0;
    bool m_bEnterSearched = false;
    bool m_bStateSaved = false;
};
