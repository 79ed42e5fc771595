#pragma once
// The category tree panel: a search box, the tree of the user's categories (with the
// built-in ones below them) and buttons to add, rename and delete categories.
//
// In list mode (the safe view) the selected category filters the record list; the panel
// remembers per safe which categories were open and which was selected, categories can be
// rearranged by dragging, and records dropped on a category are filed under it. In check
// mode (the record editor) a check box before each category files the edited record.
//
// Selection changes reach the parents as the tree's wxEVT_TREE_SEL_CHANGED (id 6170).
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>

#include <string>

#include "ui/qpTreeCategory.h"

namespace Strata {
class CTcpDataTreeItem;
}

class CqpPanelTreeCategory : public wxPanel {
public:
    enum EMode { kModeList, kModeCheck };

    // pRecord: the record tree being edited (check mode); the panel changes its
    // row_data_tree/categorys and must not outlive it.
    CqpPanelTreeCategory(wxWindow* pParent, EMode nMode = kModeList,
                         Strata::CTcpDataTreeItem* pRecord = nullptr);
    ~CqpPanelTreeCategory() override;

    // Fills the tree from the category trees and the search box.
    void Reload();
    // Asks for a reload through the reload event (after the current event is done).
    void RequestReload();

    // Whether the record list includes the categories below the selected one; the open
    // books follow it.
    void SetShowSubCategory(bool bShow);
    bool GetShowSubCategory() const { return m_bShowSubCategory; }

    // The key of the selected category: "0" for the root or when nothing is selected.
    std::string GetSelectedKey() const;
    // Selects the item of the key (the root when there is none) without telling anyone.
    void SelectKeyQuietly(const std::string& sKey);
    // Shows the category of the key, as a "category-guid:" link asks: the search box is
    // emptied, the tree filled again, the category selected and the change reported.
    void SelectCategory(const std::string& sKey);

    // --- commands --------------------------------------------------------------------
    void NewCategory();
    void RenameCategory();
    void DeleteCategory();
    // Moves the category of sKey before the category of sTargetKey, or with bInto to the
    // end of its children, as the store's MoveCategory does; the tree is filled again.
    // Refused (false, nothing stored) for the root, the built-in categories, a target
    // inside the moved category, and a move that leaves it where it is. A failure to
    // store is shown to the user (false).
    bool MoveCategory(const std::string& sKey, const std::string& sTargetKey, bool bInto);
    // Files the records of a row container under the item's category, or with bRemove
    // takes them out of it, in one transaction. Records of another safe are matched by
    // guid and bring their attachments. False when nothing was stored.
    bool DropRecords(const wxTreeItemId& target, Strata::CTcpDataTreeItem& oContainer,
                     bool bRemove);
    void BackupTree();
    void RestoreTree();
    void ShowHistory();

    // Writes the selection and the expansion of every item for this safe.
    void RememberState();
    // Texts of the current language (the built-in categories too, when their titles are
    // of another language).
    void Relabel();

    CqpTreeCategory* m_pTree = nullptr;
    wxSearchCtrl* m_pSearch = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pEdit = nullptr;
    wxButton* m_pDel = nullptr;

private:
    wxBoxSizer* m_pButtons = nullptr;
    wxString ConfPath() const;
    bool IsUserCategory(const std::string& sKey) const;
    void Fill(const wxTreeItemId& parent, Strata::CTcpDataTreeItem* pFirst, const wxString& sSearch,
              bool bOnlyFirst);
    bool Shows(const Strata::CTcpDataTreeItem* pCategory, const wxString& sSearch) const;
    void StoreExpansion();
    void UpdateButtons();
    void ArrangeButtons();
    void ReportSelection();

    void OnReloadEvent(wxCommandEvent& event);
    void OnSearchText(wxCommandEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnStateClick(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);

    EMode m_nMode;
    Strata::CTcpDataTreeItem* m_pRecord;
    std::string m_sDbguid;
    std::string m_sKeyToSelect;
    bool m_bShowSubCategory = true;
    bool m_bFilling = false;
    bool m_bFilledOnce = false;
    bool m_bLastFillFiltered = false;
    wxTreeItemId m_found;
    std::string m_sDragKey;
};
