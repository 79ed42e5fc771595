/*
 * Runs the callback given at construction, if one was given, when the transient popup is
 * dismissed.
 */
#include "zel-lib/src/zelComboAutoPopup.h"

#include <utility>

CzelComboAutoPopup::CzelComboAutoPopup(wxWindow* pParent, std::function<void()> fnDismissed)
    : wxPopupTransientWindow(pParent, wxBORDER_SIMPLE), m_fnDismissed(std::move(fnDismissed))
{
}

void CzelComboAutoPopup::OnDismiss()
{
    if (m_fnDismissed)
        m_fnDismissed();
}
