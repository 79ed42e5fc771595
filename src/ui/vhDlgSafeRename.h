#pragma once
// Renaming a safe: its display name and its owner.
#include <wx/textctrl.h>

#include <string>

#include "ui/vhDialog.h"

namespace Strata {
class CTcpDataTreeItem;
}

class CvhDlgSafeRename : public CvhDialog {
public:
    // Filled from the item's "name" and "owner"; the item is not changed here.
    CvhDlgSafeRename(wxWindow* pParent, const Strata::CTcpDataTreeItem& oInfo);

    std::string GetSafeName() const;
    std::string GetOwner() const;

    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pOwner = nullptr;
};
