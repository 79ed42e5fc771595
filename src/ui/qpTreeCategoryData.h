#pragma once
// What a category tree item carries: its category's key and the category item of the
// user's or the built-in tree. The item pointer is valid until the trees change; the
// panel fills the tree again after every change and looks categories up by key.
#include <wx/treebase.h>

#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

class CqpTreeCategoryData : public wxTreeItemData {
public:
    CqpTreeCategoryData(Strata::CTcpDataTreeItem* pCategory, const std::string& sKey)
        : m_pCategory(pCategory), m_sKey(sKey)
    {
    }

    Strata::CTcpDataTreeItem* m_pCategory;
    std::string m_sKey;
};
