#pragma once
// A box for a secret (a password, a PIN): masked while editing, with a toggle beside it
// that shows it in clear and hides it again. With a mask ("####") it takes digits only, as
// the card boxes do. The window is named by the field; its two text boxes are
// "<name>Hidden" and "<name>Shown", the toggle "<name>Toggle".
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

class CvhSecretBox : public wxPanel {
public:
    CvhSecretBox(wxWindow* pParent, const wxString& sName, const wxString& sMask = wxEmptyString);

    wxString GetValue() const;
    // Sets the text without reformatting it and without a text event.
    void SetValue(const wxString& sText);
    // Shows the text in clear (true) or masked.
    void Reveal(bool bShow);
    bool IsRevealed() const;
    // The box the user types into now.
    wxTextCtrl* GetActiveBox() const;
    // The sizer of the box and its toggle, for a caller that adds buttons of its own.
    wxSizer* GetRowSizer() const { return GetSizer(); }

private:
    void OnToggle(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnHiddenChar(wxKeyEvent& event);

    wxString m_sMask;
    wxTextCtrl* m_pHidden = nullptr;
    wxTextCtrl* m_pShown = nullptr;
    wxToggleButton* m_pToggle = nullptr;
    bool m_bSyncing = false;
};
