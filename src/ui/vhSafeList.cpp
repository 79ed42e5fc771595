/*
 * Fills an HTML list box with one escaped entry per safe and attaches a pointer to that safe's
 * tree node as client data. Safes already present are greyed. Later the selected node is handed
 * back only when it is not present.
 */
#include "ui/vhSafeList.h"

#include <wx/htmllbox.h>

#include "store/vhHtmlEscape.h"
#include "store/vhSafeInfo.h"

using Strata::CTcpDataTreeItem;

namespace {
bool IsHere(const CTcpDataTreeItem& oSafe)
{
    // A safe counts as present only when its "SafeExist" child is exactly 1.
    return oSafe.GetChildInt("SafeExist") == 1;
}
}  // namespace

wxSimpleHtmlListBox* vhMakeSafeList(wxWindow* pParent, const char* szName)
{
    return new wxSimpleHtmlListBox(pParent, wxID_ANY, wxDefaultPosition, wxSize(360, 140), 0,
                                   nullptr, wxHLB_DEFAULT_STYLE, wxDefaultValidator, szName);
}

void vhFillSafeList(wxSimpleHtmlListBox* pList, CTcpDataTreeItem& oSafes)
{
    pList->Clear();
    for (CTcpDataTreeItem* p = oSafes.GetFirstChild(); p; p = p->GetNext()) {
        // Names and owners come from outside (a drive, the service): shown as text.
        wxString sEntry = wxString::FromUTF8(g_f_EscapeHtml(g_f_SafeTitle(*p)));
        if (IsHere(*p))
            sEntry = "<font color=#cccccc>" + sEntry + "</font>";
        // The entry keeps a raw pointer to p, so oSafes must outlive the list's entries.
        pList->Append(sEntry, static_cast<void*>(p));
    }
    if (pList->GetCount() > 0)
        pList->SetSelection(0);
}

const CTcpDataTreeItem* vhRestorableSafe(const wxSimpleHtmlListBox* pList)
{
    const int n = pList->GetSelection();
    if (n == wxNOT_FOUND)
        return nullptr;
    const auto* p =
        static_cast<const CTcpDataTreeItem*>(pList->GetClientData(static_cast<unsigned>(n)));
    // Null client data and a greyed safe both give null.
    return p && !IsHere(*p) ? p : nullptr;
}
