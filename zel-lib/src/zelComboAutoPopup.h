#pragma once
// The drop-down window of a suggestion combo: it holds the combo's list and hides itself
// when the user clicks outside it.
#include <wx/popupwin.h>

#include <functional>

class CzelComboAutoPopup : public wxPopupTransientWindow {
public:
    // fnDismissed runs when the popup went away by a click outside it.
    CzelComboAutoPopup(wxWindow* pParent, std::function<void()> fnDismissed);

protected:
    void OnDismiss() override;

private:
    std::function<void()> m_fnDismissed;
};
