/*
 * Keeps the box's text in the form of its mask. OnChar lets only digits and non-printing keys
 * through. OnText handles any other change, such as a paste, by collecting the digits and laying
 * them into the mask again.
 */
#include "wxExt/src/wxExtMaskedField.h"

CwxExtMaskedField::CwxExtMaskedField(wxWindow* pParent, wxWindowID nId, const wxString& sMask,
                                     const wxString& sName, long nStyle)
    : wxTextCtrl(pParent, nId, wxEmptyString, wxDefaultPosition, wxDefaultSize, nStyle,
                 wxDefaultValidator, sName),
      m_sMask(sMask)
{
    // The mask's length bounds what can be typed, separators included.
    SetMaxLength(static_cast<unsigned long>(sMask.length()));
    Bind(wxEVT_CHAR, &CwxExtMaskedField::OnChar, this);
    Bind(wxEVT_TEXT, &CwxExtMaskedField::OnText, this);
}

size_t CwxExtMaskedField::DigitCount(const wxString& sMask)
{
    return static_cast<size_t>(sMask.Freq('#'));
}

wxString CwxExtMaskedField::Apply(const wxString& sMask, const wxString& sText)
{
    wxString sDigits;
    for (const wxUniChar c : sText)
        if (c >= '0' && c <= '9')
            sDigits += c;
    wxString sOut;
    size_t nNext = 0;
    for (const wxUniChar m : sMask) {
        if (nNext >= sDigits.length())
            break;
        // Example: mask "##/##" with text "1a23" gives the digits "123" and the result "12/3"; the
        // loop stops before a separator that has no digit after it.
        sOut += m == '#' ? sDigits[nNext++] : m;
    }
    return sOut;
}

void CwxExtMaskedField::OnChar(wxKeyEvent& event)
{
    const int nKey = event.GetKeyCode();
    // Editing and moving keys work as usual; of the printable ones only digits.
    if (nKey < WXK_SPACE || nKey == WXK_DELETE || nKey > WXK_START || event.HasModifiers() ||
        (nKey >= '0' && nKey <= '9'))
        event.Skip();
}

void CwxExtMaskedField::OnText(wxCommandEvent& event)
{
    if (m_bFormatting)
        return;
    const wxString sNow = GetValue();
    const wxString sMasked = Apply(m_sMask, sNow);
    if (sMasked != sNow) {
        m_bFormatting = true;
        ChangeValue(sMasked);
        // The caret goes to the end because the rewritten text may differ in length from what was
        // there.
        SetInsertionPointEnd();
        m_bFormatting = false;
    }
    event.Skip();
}
