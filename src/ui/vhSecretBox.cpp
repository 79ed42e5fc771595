/*
 * Holds a secret in two text boxes, a password box and a clear box (a masked field when a mask is
 * given), and shows only one of them; the toggle switches between them through Reveal. Every edit
 * goes through OnText, which applies the mask, copies the text to the other box under the
 * m_bSyncing guard and sends one text event from the panel. SetValue writes both boxes quietly,
 * and GetValue reads whichever box is active.
 */
#include "ui/vhSecretBox.h"

#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "wxExt/src/wxExtMaskedField.h"

CvhSecretBox::CvhSecretBox(wxWindow* pParent, const wxString& sName, const wxString& sMask)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, sName),
      m_sMask(sMask)
{
    // A masked box cannot switch to clear text in place: two boxes share the text and one
    // of them is shown.
    m_pHidden = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_PASSWORD, wxDefaultValidator, sName + "Hidden");
    if (sMask.empty()) {
        m_pShown = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  0, wxDefaultValidator, sName + "Shown");
    } else {
        m_pShown = new CwxExtMaskedField(this, wxID_ANY, sMask, sName + "Shown");
        // With a mask the hidden box accepts at most as many characters as the mask has, e.g. four
        // for "####", and its key handler filters what is typed.
        m_pHidden->SetMaxLength(static_cast<unsigned long>(sMask.length()));
        m_pHidden->Bind(wxEVT_CHAR, &CvhSecretBox::OnHiddenChar, this);
    }
    m_pToggle =
        new wxToggleButton(this, wxID_ANY, g_f_Text("btn-show"), wxDefaultPosition, wxDefaultSize,
                           wxBU_EXACTFIT, wxDefaultValidator, sName + "Toggle");
    auto* pSizer = new wxBoxSizer(wxHORIZONTAL);
    pSizer->Add(m_pHidden, 1, wxALIGN_CENTER_VERTICAL);
    pSizer->Add(m_pShown, 1, wxALIGN_CENTER_VERTICAL);
    pSizer->Add(m_pToggle, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    SetSizer(pSizer);
    // Both boxes stay in the sizer, so Reveal only swaps which one is visible; the panel starts
    // with the clear one hidden.
    pSizer->Hide(m_pShown);
    // Laid out at once: a toggle squeezed into the panel's first default size is a warning
    // of the toolkit.
    Fit();

    m_pToggle->Bind(wxEVT_TOGGLEBUTTON, &CvhSecretBox::OnToggle, this);
    m_pHidden->Bind(wxEVT_TEXT, &CvhSecretBox::OnText, this);
    m_pShown->Bind(wxEVT_TEXT, &CvhSecretBox::OnText, this);
}

wxString CvhSecretBox::GetValue() const
{
    return GetActiveBox()->GetValue();
}

void CvhSecretBox::SetValue(const wxString& sText)
{
    m_bSyncing = true;
    // Both boxes get the same text, so a later Reveal shows exactly what the masked box held.
    m_pHidden->ChangeValue(sText);
    m_pShown->ChangeValue(sText);
    m_bSyncing = false;
}

bool CvhSecretBox::IsRevealed() const
{
    return m_pToggle->GetValue();
}

wxTextCtrl* CvhSecretBox::GetActiveBox() const
{
    return IsRevealed() ? m_pShown : m_pHidden;
}

void CvhSecretBox::Reveal(bool bShow)
{
    m_pToggle->SetValue(bShow);
    m_pToggle->SetLabel(g_f_Text(bShow ? "btn-hide" : "btn-show"));
    GetSizer()->Show(m_pShown, bShow);
    GetSizer()->Show(m_pHidden, !bShow);
    Layout();
}

void CvhSecretBox::OnToggle(wxCommandEvent& WXUNUSED(event))
{
    Reveal(m_pToggle->GetValue());
}

void CvhSecretBox::OnText(wxCommandEvent& event)
{
    if (m_bSyncing)
        return;
    // The box that fired is the source, and the other box receives the text.
    wxTextCtrl* pFrom = static_cast<wxTextCtrl*>(event.GetEventObject());
    wxTextCtrl* pTo = pFrom == m_pHidden ? m_pShown : m_pHidden;
    wxString sText = pFrom->GetValue();
    // Masked text goes through the mask's Apply. If that changes it, the source box is rewritten
    // and its caret moved to the end.
    if (!m_sMask.empty())
        sText = CwxExtMaskedField::Apply(m_sMask, sText);
    // The flag is set before either box is rewritten, so the rewrites do not re-enter this
    // handler.
    m_bSyncing = true;
    if (sText != pFrom->GetValue()) {
        pFrom->ChangeValue(sText);
        pFrom->SetInsertionPointEnd();
    }
    pTo->ChangeValue(sText);
    m_bSyncing = false;
    // The owner hears of the change as of one text box of its own.
    wxCommandEvent changed(wxEVT_TEXT, GetId());
    changed.SetEventObject(this);
    changed.SetString(sText);
    ProcessWindowEvent(changed);
}

void CvhSecretBox::OnHiddenChar(wxKeyEvent& event)
{
    // Keys below space, Delete, special keys above WXK_START, keys with modifiers and digits pass
    // on; any other printable key is dropped by not skipping. For example, 'a' is swallowed and
    // '7' gets through.
    const int nKey = event.GetKeyCode();
    if (nKey < WXK_SPACE || nKey == WXK_DELETE || nKey > WXK_START || event.HasModifiers() ||
        (nKey >= '0' && nKey <= '9'))
        event.Skip();
}
