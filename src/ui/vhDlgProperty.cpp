/*
 * Builds the options dialog: a list of page names on the left and, on the right, two panels in one
 * sizer, of which SelectPage shows only the chosen one. The constructor reads each option with its
 * default, clamps the numbers into their spinners' ranges and fills the controls. Accept checks
 * the web service address, then SaveOptions writes every option back and flushes them. Selection
 * events from the list drive SelectPage.
 */
#include "ui/vhDlgProperty.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "store/vhGlobals.h"
#include "sync/vhWebProtocol.h"
#include "ui/vhTip.h"

namespace {
// A day: beyond it the idle lock is as good as switched off.
const int kMaxLockMinutes = 24 * 60;
// An hour: a secret that stays longer on the clipboard might as well stay for good.
const int kMaxClipboardSeconds = 3600;
}  // namespace

CvhDlgProperty::CvhDlgProperty(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("mnu-Options"), "CvhDlgProperty")
{
    auto* pBody = new wxBoxSizer(wxHORIZONTAL);

    // Page names are appended in the same order as m_pages, so a list index is also a page index.
    m_pPages = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
    m_pPages->Append(g_f_Text("lbl-Main"));
    m_pPages->Append(g_f_Text("lbl-Contact"));
    pBody->Add(m_pPages, 0, wxEXPAND | wxALL, 8);

    m_pPageSizer = new wxBoxSizer(wxVERTICAL);

    auto* pMain = new wxPanel(this, wxID_ANY);
    auto* pMainSizer = new wxBoxSizer(wxVERTICAL);
    m_pCheckUpdates = new wxCheckBox(pMain, wxID_ANY, g_f_Text("lbl-check-updates"));
    pMainSizer->Add(m_pCheckUpdates, 0, wxALL, 6);
    auto* pSizeRow = new wxBoxSizer(wxHORIZONTAL);
    pSizeRow->Add(new wxStaticText(pMain, wxID_ANY, g_f_Text("lbl-attach-max-size")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // The attachment size spinner runs from 0 to 100 and starts at 2 until the stored value is
    // loaded.
    m_pAttachMaxSize = new wxSpinCtrl(pMain, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 2);
    pSizeRow->Add(m_pAttachMaxSize, 0, wxALIGN_CENTER_VERTICAL);
    pMainSizer->Add(pSizeRow, 0, wxALL, 6);
    auto* pLockRow = new wxBoxSizer(wxHORIZONTAL);
    pLockRow->Add(new wxStaticText(pMain, wxID_ANY, g_f_Text("lbl-lock-after-minutes")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pLockAfterMinutes = new wxSpinCtrl(pMain, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, wxSP_ARROW_KEYS, 0, kMaxLockMinutes, 10);
    pLockRow->Add(m_pLockAfterMinutes, 0, wxALIGN_CENTER_VERTICAL);
    pMainSizer->Add(pLockRow, 0, wxALL, 6);
    auto* pClipRow = new wxBoxSizer(wxHORIZONTAL);
    pClipRow->Add(new wxStaticText(pMain, wxID_ANY, g_f_Text("lbl-clipboard-clear-seconds")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pClipboardClearSeconds =
        new wxSpinCtrl(pMain, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxSP_ARROW_KEYS, 0, kMaxClipboardSeconds, 30);
    pClipRow->Add(m_pClipboardClearSeconds, 0, wxALIGN_CENTER_VERTICAL);
    pMainSizer->Add(pClipRow, 0, wxALL, 6);
    pMainSizer->Add(new wxStaticText(pMain, wxID_ANY, g_f_Text("lbl-web-service-url")), 0,
                    wxLEFT | wxRIGHT | wxTOP, 6);
    m_pWebServiceUrl = new wxTextCtrl(pMain, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "WebServiceUrl");
    pMainSizer->Add(m_pWebServiceUrl, 0, wxEXPAND | wxALL, 6);
    pMain->SetSizer(pMainSizer);

    auto* pContact = new wxPanel(this, wxID_ANY);
    auto* pContactSizer = new wxBoxSizer(wxVERTICAL);
    m_pShowMiddleName = new wxCheckBox(pContact, wxID_ANY, g_f_Text("lbl-show-MiddleName"));
    m_pBirthdayRemind = new wxCheckBox(pContact, wxID_ANY, g_f_Text("lbl-Birthday-remind"));
    pContactSizer->Add(m_pShowMiddleName, 0, wxALL, 6);
    pContactSizer->Add(m_pBirthdayRemind, 0, wxALL, 6);
    pContact->SetSizer(pContactSizer);

    // Both panels stay in the sizer; a page is switched by hiding all but one.
    m_pages = {pMain, pContact};
    for (wxPanel* p : m_pages)
        m_pPageSizer->Add(p, 1, wxEXPAND);
    pBody->Add(m_pPageSizer, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 8);
    GetContentSizer()->Add(pBody, 1, wxEXPAND);
    AddButton(wxID_OK, "lbl-Save");
    AddButton(wxID_CANCEL, "lbl-Close");

    // The dialog shows the feature defaults that apply once the options have been saved.
    m_pCheckUpdates->SetValue(g_pGlobals->GetOptionBool("CheckUpdates", false));
    m_pShowMiddleName->SetValue(g_pGlobals->GetOptionBool("ShowMiddleName", true));
    m_pBirthdayRemind->SetValue(g_pGlobals->GetOptionBool("BirthdayRemind", true));
    long nMax = g_pGlobals->GetOptionInt("AttachMaxSize", 2);
    // The stored size is clamped by hand into the spinner's range, e.g. 250 shows as 100 and -3 as
    // 0.
    m_pAttachMaxSize->SetValue(static_cast<int>(nMax < 0 ? 0 : (nMax > 100 ? 100 : nMax)));
    const long nLock = g_pGlobals->GetOptionInt("LockAfterMinutes", 10);
    const long nClear = g_pGlobals->GetOptionInt("ClipboardClearSeconds", 30);
    // Out-of-range stored values are clamped before reaching the spinner, e.g. 7200 seconds shows
    // as 3600; both bounds are long to match nClear.
    m_pClipboardClearSeconds->SetValue(
        static_cast<int>(std::clamp(nClear, 0L, long(kMaxClipboardSeconds))));
    m_pLockAfterMinutes->SetValue(static_cast<int>(std::clamp(nLock, 0L, long(kMaxLockMinutes))));
    // The box shows whatever g_f_Web_ServiceUrl returns; SaveOptions stores the default address as
    // empty again.
    m_pWebServiceUrl->ChangeValue(wxString::FromUTF8(g_f_Web_ServiceUrl()));

    // Fitted with both pages shown, so either page has room; never smaller than a tidy minimum.
    FinishLayout(wxSize(520, 280));
    // The list and the panels are synced by hand here, since SetSelection sends no selection
    // event.
    m_pPages->SetSelection(0);
    SelectPage(0);

    m_pPages->Bind(wxEVT_LISTBOX, &CvhDlgProperty::OnPage, this);
}

void CvhDlgProperty::SelectPage(int n)
{
    // A panel is shown only when its index equals n; an n outside the pages, such as wxNOT_FOUND
    // (-1), hides them all.
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->Show(static_cast<int>(i) == n);
    // Layout gives the shown panel the freed space.
    Layout();
}

void CvhDlgProperty::OnPage(wxCommandEvent& event)
{
    SelectPage(event.GetSelection());
}

void CvhDlgProperty::SaveOptions()
{
    g_pGlobals->SetOption("CheckUpdates", m_pCheckUpdates->GetValue());
    g_pGlobals->SetOption("ShowMiddleName", m_pShowMiddleName->GetValue());
    g_pGlobals->SetOption("BirthdayRemind", m_pBirthdayRemind->GetValue());
    // Spinner ints are stored as long, matching the long values GetOptionInt reads back.
    g_pGlobals->SetOption("AttachMaxSize", static_cast<long>(m_pAttachMaxSize->GetValue()));
    g_pGlobals->SetOption("LockAfterMinutes", static_cast<long>(m_pLockAfterMinutes->GetValue()));
    g_pGlobals->SetOption("ClipboardClearSeconds",
                          static_cast<long>(m_pClipboardClearSeconds->GetValue()));
    // The default address is kept as no address, so that it follows the program's default.
    wxString sUrl = m_pWebServiceUrl->GetValue().Strip(wxString::both);
    if (sUrl == vhWeb::kDefaultServiceUrl)
        sUrl.clear();
    g_pGlobals->SetOption("WebServiceUrl", sUrl);
    g_pGlobals->FlushOptions();
}

bool CvhDlgProperty::Accept()
{
    // The program speaks to its web service over verified HTTPS only; an empty box means
    // the default address.
    const wxString sUrl = m_pWebServiceUrl->GetValue().Strip(wxString::both);
    if (!sUrl.empty() && !sUrl.Lower().StartsWith("https://")) {
        // The address lives on page 0, which is shown again first so the tip points at a visible
        // box.
        m_pPages->SetSelection(0);
        SelectPage(0);
        vhShowTip(m_pWebServiceUrl, g_f_Text("msg-attention"), g_f_Text("msg-web-service-https"));
        return false;
    }
    // Options are saved only when the address passes; returning true lets the dialog close.
    SaveOptions();
    return true;
}
