#pragma once
// The tree control of the category panel: one item per category, books for icons (an
// open book for the categories the record list includes, a bin for the trash) and, in
// check mode, a check box before each item.
#include <wx/treectrl.h>

#include <functional>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

class CqpTreeCategory : public wxTreeCtrl {
public:
    enum { kIconClosed = 0, kIconOpened = 1, kIconTrash = 2 };
    enum { kStateUnchecked = 0, kStateChecked = 1 };

    CqpTreeCategory(wxWindow* pParent, bool bCheckMode);

    bool IsCheckMode() const { return m_bCheckMode; }

    wxTreeItemId AddCategoryItem(const wxTreeItemId& parent, const wxString& sLabel,
                                 Strata::CTcpDataTreeItem* pCategory, const std::string& sKey);
    // The key of an item ("0" for the root); empty for no item.
    std::string GetItemKey(const wxTreeItemId& item) const;
    // The first item with that key, or an invalid id.
    wxTreeItemId FindItemByKey(const std::string& sKey) const;
    // Every item, depth first.
    void ForEachItem(const std::function<void(const wxTreeItemId&)>& fn) const;

    // Closed books everywhere, the bin for the trash, an open book for the selected item
    // and, with bSubCategories, for every item below it.
    void SetIcons(bool bSubCategories);

    bool IsChecked(const wxTreeItemId& item) const;
    void SetChecked(const wxTreeItemId& item, bool bChecked);

private:
    void ForEachBelow(const wxTreeItemId& item,
                      const std::function<void(const wxTreeItemId&)>& fn) const;

    bool m_bCheckMode;
};
