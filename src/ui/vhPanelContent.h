#pragma once
// The right side of the safe view: the tool panel and the record list above, the book of
// record tabs below, split by "SplitterH". The first tab (tab 0) always shows the record
// selected in the list; it can be neither closed nor dragged elsewhere. Further tabs each
// show one record, and they are remembered per safe.
#include <wx/aui/auibook.h>
#include <wx/dataview.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include <functional>
#include <string>

#include "strata/TcpDataTreeItem.h"

class CvhPanelBtn;
class CvhPanelRowContent;

class CvhPanelContent : public wxPanel {
public:
    // Loads the record of a guid into a record tree; false when the safe has none.
    using LoadFn = std::function<bool(const std::string&, Strata::CTcpDataTreeItem&)>;

    CvhPanelContent(wxWindow* pParent, const std::string& sDbguid, LoadFn fnLoad);
    ~CvhPanelContent() override;

    // Shows the record in tab 0, titled with its header, and selects tab 0.
    void ShowInFirstTab(const Strata::CTcpDataTreeItem& oRecord);
    // Shows the record in a tab of its own: the tab that already shows it, or a new last
    // one. Null (nothing done) for a tree without a guid.
    CvhPanelRowContent* OpenInNewTab(const Strata::CTcpDataTreeItem& oRecord);
    // Every tab that shows the record of that guid shows the given tree now.
    void RefreshTabs(const std::string& sGuid, const Strata::CTcpDataTreeItem& oRecord);
    // Every tab loads its record again from the safe.
    void ReloadTabs();
    // Opens the tabs stored for this safe and selects the stored tab.
    void RestoreTabs();
    // Stores the guids of the record tabs in their order (not the list's tab) and the
    // selected tab (done once; destruction stores them when nobody did before).
    void SaveTabs();

    CvhPanelRowContent* GetTab(size_t nIndex) const;
    // The tab that follows the list.
    CvhPanelRowContent* GetListTab() const { return m_pListTab; }
    // The index of the tab of its own that shows the guid (not the list's tab), or -1.
    int FindTab(const std::string& sGuid) const;

    wxSplitterWindow* m_pSplitter = nullptr;
    CvhPanelBtn* m_pPanelBtn = nullptr;
    wxDataViewCtrl* m_pList = nullptr;
    wxAuiNotebook* m_pNotebook = nullptr;

private:
    void OnPageClose(wxAuiNotebookEvent& event);
    void OnTabDragMotion(wxAuiNotebookEvent& event);
    void ShowInTab(size_t nIndex, const Strata::CTcpDataTreeItem& oRecord);
    void SelectTab(size_t nIndex);
    wxString TabsKey() const;

    std::string m_sDbguid;
    LoadFn m_fnLoad;
    CvhPanelRowContent* m_pListTab = nullptr;  // found by identity, wherever it is
    bool m_bTabsSaved = false;
};
