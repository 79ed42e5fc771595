#pragma once
// The record editor: one modal dialog for every type of record. On the left the category
// tree in check mode, where the user files the record; on the right the type's panel.
// "Save" checks the required box, stores the record through the store's record-edit verbs
// (the same ones varnholt-cli uses) and ends the dialog with ID_SAVE; "Close" ends it with
// ID_CLOSE and stores nothing. A refused or failed save keeps the dialog open with what
// the user typed. Size, place and the sash are remembered per type.
#include <set>
#include <string>

#include "ui/vhDialog.h"

namespace Strata {
class CTcpDataTreeItem;
}
class CqpPanelTreeCategory;
class CvhDlgPanelContent;
class wxSplitterWindow;

class CvhDlgBase : public CvhDialog {
public:
    enum { ID_SAVE = 5100, ID_CLOSE = 5101 };
    static constexpr int kWidth = 850;
    static constexpr int kHeight = 500;

    // sType: "Note", "Contact", "Url" or "Ccard"; anything else raises vhExStd "Unknown Row
    // Type ". oRecord is the record to edit (one made by MakeNewRecord or CloneRecord, or a
    // loaded one); it is owned by the caller, must outlive the dialog, and after a save
    // holds the record as stored. Errors reading the suggestion lists pass on.
    CvhDlgBase(wxWindow* pParent, const std::string& sType, Strata::CTcpDataTreeItem& oRecord);

    // The Save button's work: false when the required box is empty (with the tip) or the
    // store failed (the user was told); true once the record is stored.
    bool Save();

    CvhDlgPanelContent* GetPanel() const { return m_pPanel; }
    CqpPanelTreeCategory* GetTree() const { return m_pTree; }

private:
    void OnOk(wxCommandEvent& event);
    void OnCategoryChanged();
    void OnListCategoryCheck(wxCommandEvent& event);

    Strata::CTcpDataTreeItem& m_oRecord;
    std::string m_sType;
    // A stored record is changed in place; any other is stored as a new one.
    bool m_bStored = false;
    // The categories the stored record was filed under when the editor opened.
    std::set<std::string> m_vFiledAtStart;
    wxSplitterWindow* m_pSplitter = nullptr;
    CqpPanelTreeCategory* m_pTree = nullptr;
    CvhDlgPanelContent* m_pPanel = nullptr;
};
