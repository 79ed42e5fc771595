/*
 * Builds the frame shared by the program's dialogs: a vertical top sizer holds the content sizer
 * above a button row that begins with a stretch spacer. Subclasses fill the content and add
 * buttons, then call FinishLayout last, because it measures whatever is in place by then. OK
 * presses go through OnOk to the virtual Accept.
 */
#include "ui/vhDialog.h"

#include <algorithm>

#include "store/vhGlobals.h"
#include "ui/vhModal.h"
#include "zel-lib/src/zelPersistentFrame.h"

namespace {
constexpr int kBorder = 10;
constexpr int kButtonGap = 8;

const char* DefaultTextKey(int nId)
{
    switch (nId) {
        case wxID_OK:
            return "btn-ok";
        case wxID_CANCEL:
            return "btn-cancel";
        default:
            return "";
    }
}
}  // namespace

CvhDialog::CvhDialog(wxWindow* pParent, const wxString& sTitle, const wxString& sName, long nStyle)
    : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition, wxDefaultSize, nStyle, sName)
{
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    m_pContent = new wxBoxSizer(wxVERTICAL);
    m_pButtons = new wxBoxSizer(wxHORIZONTAL);
    m_pButtons->AddStretchSpacer();
    pTop->Add(m_pContent, 1, wxEXPAND);
    pTop->Add(m_pButtons, 0, wxEXPAND | wxALL, kBorder);
    SetSizer(pTop);
    Bind(wxEVT_BUTTON, &CvhDialog::OnOk, this, wxID_OK);
}

int CvhDialog::ShowModal()
{
    // The lambda calls wxDialog::ShowModal by its qualified name; an unqualified ShowModal would
    // reenter this override.
    return vhShowModal(this, [this] { return wxDialog::ShowModal(); });
}

wxButton* CvhDialog::AddButton(int nId, const char* szTextKey, bool bLeft)
{
    auto* pButton = new wxButton(this, nId, g_f_Text(szTextKey ? szTextKey : DefaultTextKey(nId)));
    if (bLeft)
        m_pButtons->Insert(m_nLeftButtons++, pButton, 0, wxRIGHT, kButtonGap);
    else
        m_pButtons->Add(pButton, 0, wxLEFT, kButtonGap);
    if (nId == wxID_OK)
        pButton->SetDefault();
    return pButton;
}

void CvhDialog::FinishLayout(const wxSize& oSize)
{
    // A dialog without buttons gives their row no room.
    GetSizer()->Show(m_pButtons, m_pButtons->GetItemCount() > 1);
    GetSizer()->SetSizeHints(this);
    const wxSize fitted = GetSize();
    // For example, a fitted 300x200 with oSize 520x320 gives 520x320; the default oSize of -1,-1
    // keeps the fitted size.
    SetSize(wxSize(std::max(fitted.x, oSize.x), std::max(fitted.y, oSize.y)));
    if (!zelPersistentFrame::RegisterAndRestore(this))
        CentreOnParent();
}

void CvhDialog::OnOk(wxCommandEvent& event)
{
    // Skipped on, the toolkit's own handling ends the dialog with OK.
    if (Accept())
        event.Skip();
}
