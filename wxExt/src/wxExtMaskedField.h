#pragma once
// A one-line box with an input mask: a digit goes at each "#" of the mask and the other
// mask characters are put in between by the box itself, so "4111111111111111" typed into
// "####-####-####-####" reads "4111-1111-1111-1111". The text, separators included, is
// the value. Anything but digits is ignored while typing; a value set from outside is
// shown as it is (an older value that does not fit the mask is not changed until the user
// edits it).
#include <wx/textctrl.h>

class CwxExtMaskedField : public wxTextCtrl {
public:
    CwxExtMaskedField(wxWindow* pParent, wxWindowID nId, const wxString& sMask,
                      const wxString& sName, long nStyle = 0);

    // The digits of sText laid into the mask, up to the last digit given; separators that
    // follow the last digit are left out. Digits beyond the mask are dropped.
    static wxString Apply(const wxString& sMask, const wxString& sText);
    // How many digits the mask takes.
    static size_t DigitCount(const wxString& sMask);

    const wxString& GetMask() const { return m_sMask; }

private:
    void OnChar(wxKeyEvent& event);
    void OnText(wxCommandEvent& event);

    wxString m_sMask;
    bool m_bFormatting = false;
};
