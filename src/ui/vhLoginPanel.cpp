/*
 * Runs the login card: a choice of safes whose last entry creates a new safe, a grid of controls
 * placed inside a centred card, and a painting cached in a bitmap over a tiled background.
 * LoadSafes fills the choice and ends like a selection change. Each resize, reload or language
 * change places the card again and discards the cache. The password is checked before the Enter
 * click travels on, and three wrong tries in a row offer a hint, sent through the replaceable
 * s_pfnPostRequest.
 */
#include "ui/vhLoginPanel.h"

#include <cstring>

#include <wx/busyinfo.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <vector>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "sync/vhWebClient.h"
#include "ui/vhEvents.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"
#include "wxExt/src/wxExtResources.h"

using Strata::CTcpDataTreeItem;

namespace {
// The card: never narrower or lower than this, and its controls keep this much room
// around them.
constexpr int kCardMinWidth = 400;
constexpr int kCardMinHeight = 200;
constexpr int kCardExtraWidth = 100;
// Room at the top of the card for the program's picture and name.
constexpr int kHeading = 56;
constexpr int kFieldWidth = 220;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// The request goes to the web service of the options; any failure to get an answer counts
// as the service being out of reach.
bool PostToService(const CTcpDataTreeItem& oRequest, CTcpDataTreeItem* pAnswer)
{
    try {
        // The Function child names the request, and every other named child is copied into it as a
        // field.
        auto pDoc = g_f_Web_NewRequest(oRequest.GetChildText("Function"));
        for (const CTcpDataTreeItem* p = oRequest.GetFirstChild(); p; p = p->GetNext())
            if (p->GetName() && std::strcmp(p->GetName(), "Function") != 0)
                pDoc->SetChildText(p->GetName(), p->GetText());
        CvhWebClient oClient;
        auto pReply = oClient.Post(*pDoc);
        pAnswer->CopyFrom(pReply.get());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

// Defaults to PostToService; as a plain pointer it can be swapped for any function with the same
// signature, and OfferHint calls through it.
bool (*CvhLoginPanel::s_pfnPostRequest)(const CTcpDataTreeItem&,
                                        CTcpDataTreeItem*) = &PostToService;

CvhLoginPanel::CvhLoginPanel(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "LoginPanel")
{
    // Everything is painted from the cached picture: no erasing in between.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_oBackground = g_wxExt_GetBitmap("BGMETALL");
    m_oSafes.SetName("Safes");

    m_pLblSafe = new wxStaticText(this, wxID_ANY, g_f_Text("lbl-Safe"));
    m_pChoice = new wxChoice(this, ID_vhSAFE_CHOICE, wxDefaultPosition, wxSize(kFieldWidth, -1));
    m_pLblPasswd = new wxStaticText(this, wxID_ANY, g_f_Text("lbl-Passwd"));
    m_pPassword = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(kFieldWidth, -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_pEnter = new wxButton(this, ID_vhOPEN_SAFE, g_f_Text("btn-Enter"));
    m_pEnter->SetDefault();

    // Three columns with 5 pixels between cells: a label, a field, and then the Enter button
    // beside the password or a spacer beside the choice.
    m_pGrid = new wxFlexGridSizer(3, 5, 5);
    m_pGrid->Add(m_pLblSafe, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    m_pGrid->Add(m_pChoice, 0, wxEXPAND);
    m_pGrid->AddSpacer(0);
    m_pGrid->Add(m_pLblPasswd, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    m_pGrid->Add(m_pPassword, 0, wxEXPAND);
    m_pGrid->Add(m_pEnter, 0, wxALIGN_CENTER_VERTICAL);
    // The panel owns the grid, but places it itself: in the card, not over the whole panel.
    SetSizer(m_pGrid, true);

    Bind(wxEVT_BUTTON, &CvhLoginPanel::OnEnter, this, ID_vhOPEN_SAFE);
    m_pPassword->Bind(wxEVT_TEXT_ENTER, &CvhLoginPanel::OnPasswordEnter, this);
    Bind(wxEVT_CHOICE, &CvhLoginPanel::OnChoice, this, ID_vhSAFE_CHOICE);
    Bind(wxEVT_PAINT, &CvhLoginPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &CvhLoginPanel::OnSize, this);
    Bind(wxEVT_SHOW, &CvhLoginPanel::OnShow, this);
    Bind(vhEVT_LANGUAGE_CHANGED, &CvhLoginPanel::OnLanguageChanged, this);

    LoadSafes(std::string());
}

wxString CvhLoginPanel::CreateEntryText() const
{
    return "<" + g_f_Text("mnu-Safe-create") + ">";
}

void CvhLoginPanel::LoadSafes(const std::string& sDbguid)
{
    try {
        // Without the safes directory the choice is left as it was, and the placement, selection
        // handling and repaint below do not run.
        if (!wxDirExists(g_pGlobals->m_sSafesDir))
            return;
        std::string sSelect = sDbguid;
        if (sSelect.empty())
            sSelect = Utf8(g_pGlobals->GetConfText("safe_guid", wxEmptyString));

        // The open safe's item lives in this list; keep it alive across the reload.
        CTcpDataTreeItem* pCurrent = g_pGlobals->m_pCurSafeInfo;
        std::string sCurrentName;
        // pCurrent belongs to m_oSafes, which the list load refills, so it is copied into
        // m_oKeptInfo first and the global pointer never refers to a replaced item.
        if (pCurrent && pCurrent->IsAncestor(&m_oSafes)) {
            sCurrentName = pCurrent->GetName();
            m_oKeptInfo.CopyFrom(pCurrent);
            g_pGlobals->m_pCurSafeInfo = &m_oKeptInfo;
        }

        m_pChoice->Clear();
        int nSelect = 0;
        std::vector<std::string> skipped;
        g_f_LoadSafeList(&m_oSafes, sSelect, &nSelect, &skipped);
        // Entries are appended in child order, so the nSelect the load returns matches the
        // choice's index; each entry carries its info item as client data.
        for (CTcpDataTreeItem* p = m_oSafes.GetFirstChild(); p; p = p->GetNext()) {
            m_pChoice->Append(wxString::FromUTF8(g_f_SafeTitle(*p)), p);
            // When the reloaded list has the open safe again, matched by name, the global points
            // back into the list.
            if (!sCurrentName.empty() && sCurrentName == p->GetName())
                g_pGlobals->m_pCurSafeInfo = p;
        }
        // A file that is not a safe's info file does not keep the others from the list.
        for (const std::string& s : skipped)
            wxLogDebug("CvhLoginPanel::LoadSafes: %s", wxString::FromUTF8(s));
        m_pChoice->Append(CreateEntryText(), static_cast<void*>(nullptr));
        m_pChoice->SetSelection(nSelect);
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
    // These also run after a caught error, so past the directory check the card is always placed
    // and the selection always handled.
    PlaceCard();
    SelectionChanged();
    DiscardPainting();
}

CTcpDataTreeItem* CvhLoginPanel::GetSelectedSafe() const
{
    const int n = m_pChoice->GetSelection();
    if (n == wxNOT_FOUND)
        return nullptr;
    return static_cast<CTcpDataTreeItem*>(m_pChoice->GetClientData(static_cast<unsigned>(n)));
}

bool CvhLoginPanel::IsCreateSelected() const
{
    const int n = m_pChoice->GetSelection();
    // True when only the create entry exists, or none, or when the last index is selected. With no
    // selection and other entries present it is false.
    return m_pChoice->GetCount() <= 1 || n == static_cast<int>(m_pChoice->GetCount()) - 1;
}

void CvhLoginPanel::SelectionChanged()
{
    m_nFailures = 0;
    if (IsCreateSelected()) {
        // Queued: the wizard opens over the shown window, never inside a constructor.
        if (wxWindow* pTop = wxGetTopLevelParent(this))
            wxQueueEvent(pTop, new wxCommandEvent(wxEVT_MENU, ID_vhSAFE_CREATE));
        return;
    }
    m_pPassword->SetFocus();
}

void CvhLoginPanel::OnChoice(wxCommandEvent& WXUNUSED(event))
{
    SelectionChanged();
}

void CvhLoginPanel::OnPasswordEnter(wxCommandEvent& WXUNUSED(event))
{
    // Enter in the password field sends the same click event the button would, so both paths go
    // through OnEnter.
    wxCommandEvent click(wxEVT_BUTTON, ID_vhOPEN_SAFE);
    click.SetEventObject(m_pEnter);
    m_pEnter->GetEventHandler()->ProcessEvent(click);
}

void CvhLoginPanel::OnEnter(wxCommandEvent& event)
{
    // Enter on the create entry starts the wizard again instead of checking a password.
    if (IsCreateSelected()) {
        SelectionChanged();
        return;
    }
    // Every copy of the typed password is overwritten before this handler returns.
    wxString sTyped = m_pPassword->GetValue();
    std::string sRaw = Utf8(sTyped);
    g_f_OsWipe(sTyped);
    CvhWipeOnExit oWipeRaw(sRaw);
    // The password is trimmed; a value that trims to nothing gets the tip and no check.
    std::string sPassword = g_f_TrimPassword(sRaw);
    CvhWipeOnExit oWipe(sPassword);
    if (sPassword.empty()) {
        vhShowTip(m_pPassword, g_f_Text("msg-attention"), g_f_Text("lbl-Enter-password"));
        return;
    }
    const CTcpDataTreeItem* pInfo = GetSelectedSafe();
    if (!pInfo)
        return;
    if (!g_f_CheckSafePassword(*pInfo, sPassword)) {
        vhShowTip(m_pPassword, g_f_Text("msg-attention"), g_f_Text("msg-Incorrect-password"));
        // The third consecutive wrong password resets the count and offers the hint; the first and
        // second only show the tip.
        if (++m_nFailures > 2) {
            m_nFailures = 0;
            OfferHint(*pInfo);
        }
        return;
    }
    m_nFailures = 0;
    // Only a correct password reaches Skip. Every other return stops the click here, so the main
    // window never opens a safe after a failed check.
    event.Skip();  // on to the main window, which opens the safe
}

void CvhLoginPanel::OfferHint(const CTcpDataTreeItem& oInfo)
{
    const wxString sEmail = wxString::FromUTF8(oInfo.GetChildText("email"));
    if (vhMessageBox(vhTextWith("lbl-Send-passwd-hint", sEmail), g_f_Text("lbl-Passwd-Hint"),
                     wxYES_NO | wxICON_QUESTION | wxCENTRE, this) != wxYES)
        return;
    CTcpDataTreeItem oRequest;
    oRequest.SetName("Request");
    oRequest.SetChildText("Function", "PasswdRemind_safe");
    // The request carries both mail addresses and the stored hint from the safe's info item.
    for (const char* szField : {"email", "email2", "PasswdHint"})
        oRequest.SetChildText(szField, oInfo.GetChildText(szField));
    CTcpDataTreeItem oAnswer;
    bool bReached = false;
    {
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        bReached = s_pfnPostRequest(oRequest, &oAnswer);
    }
    // Three outcomes: no answer at all, a Status other than OK whose Mess text is shown, or a
    // confirmed send, which alone shows the sent tip.
    if (!bReached) {
        vhMessageBox(g_f_Text("msg-bad-connection"), "Message", wxOK | wxCENTRE, this);
        return;
    }
    if (oAnswer.GetChildText("Status") != "OK") {
        vhMessageBox(wxString::FromUTF8(oAnswer.GetChildText("Mess")), "Message", wxOK | wxCENTRE,
                     this);
        return;
    }
    if (oAnswer.GetChildText("PasswdRemindResult") == "OK")
        vhShowTip(m_pPassword, g_f_Text("msg-attention"),
                  vhTextWith("lbl-Sended-passwd-hint", sEmail), wxICON_INFORMATION);
}

void CvhLoginPanel::PlaceCard()
{
    const wxSize size = GetClientSize();
    const wxSize grid = m_pGrid->CalcMin();
    // Example: a 280 by 70 grid gives a width of max(400, 380) = 400 and a height of max(200,
    // 56+70+40) = 200.
    m_nCardWidth = std::max(kCardMinWidth, grid.x + kCardExtraWidth);
    const int nHeight = std::max(kCardMinHeight, kHeading + grid.y + 40);
    const int x = std::max(0, (size.x - m_nCardWidth) / 2);
    // In an 800 by 600 panel that card sits at (200, 200); a panel no taller than 200 pins the
    // card to the top.
    const int y = size.y > kCardMinHeight ? std::max(0, (size.y - nHeight) / 2) : 0;
    m_oCard = wxRect(x, y, m_nCardWidth, nHeight);
    // The grid is centred in the room under the heading and raised 8 pixels:
    // 200+56+(200-56-70)/2-8 = 285, at x = 200+(400-280)/2 = 260.
    const int nGridTop = y + kHeading + (nHeight - kHeading - grid.y) / 2 - 8;
    m_pGrid->SetDimension(wxPoint(x + (m_nCardWidth - grid.x) / 2, nGridTop), grid);
}

// Overridden so the sizer is never stretched over the whole panel; placing the card is the whole
// layout, and it always reports success.
bool CvhLoginPanel::Layout()
{
    PlaceCard();
    return true;
}

void CvhLoginPanel::OnSize(wxSizeEvent& WXUNUSED(event))
{
    PlaceCard();
    DiscardPainting();
}

void CvhLoginPanel::DiscardPainting()
{
    m_oCache = wxBitmap();
    Refresh(false);
}

void CvhLoginPanel::Paint(wxDC& dc, const wxSize& size) const
{
    if (m_oBackground.IsOk()) {
        const int w = m_oBackground.GetWidth(), h = m_oBackground.GetHeight();
        // The background is tiled from the top left, and the last row and column are clipped by
        // the panel's edges.
        for (int y = 0; y < size.y; y += h)
            for (int x = 0; x < size.x; x += w)
                dc.DrawBitmap(m_oBackground, x, y);
    } else {
        dc.SetBackground(*wxLIGHT_GREY_BRUSH);
        dc.Clear();
    }
    // A soft shadow lifts the card off the metal.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(60, 60, 60)));
    // The shadow is the card's shape shifted 4 pixels right and down, drawn first so the card
    // covers all of it but that edge.
    dc.DrawRoundedRectangle(m_oCard.x + 4, m_oCard.y + 4, m_oCard.width, m_oCard.height, 10);
    dc.SetPen(wxPen(wxColour(150, 140, 80)));
    dc.SetBrush(wxBrush(wxTheColourDatabase->Find("MEDIUM GOLDENROD")));
    dc.DrawRoundedRectangle(m_oCard, 10);

    const wxBitmap oLogo = g_wxExt_GetBitmap("01VARNHOLT");
    wxFont oFont = GetFont();
    oFont.SetPointSize(oFont.GetPointSize() + 6);
    oFont.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(oFont);
    dc.SetTextForeground(wxColour(0x60, 0x40, 0x10));
    const wxSize text = dc.GetTextExtent("Varnholt");
    // The logo and the name are centred together with 10 pixels between them; without a logo the
    // name alone is centred.
    const int nLogo = oLogo.IsOk() ? oLogo.GetWidth() + 10 : 0;
    const int x = m_oCard.x + (m_oCard.width - nLogo - text.x) / 2;
    const int y = m_oCard.y + 14;
    if (oLogo.IsOk())
        dc.DrawBitmap(oLogo, x, y);
    // The text is centred vertically in a 32-pixel band starting at the logo's top.
    dc.DrawText("Varnholt", x + nLogo, y + (32 - text.y) / 2);
}

void CvhLoginPanel::OnPaint(wxPaintEvent& WXUNUSED(event))
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // The cache is rebuilt only when discarded or when the client size no longer matches, so
    // repeated paints just copy one bitmap.
    if (!m_oCache.IsOk() || m_oCache.GetSize() != size) {
        m_oCache = wxBitmap(size);
        wxMemoryDC mdc(m_oCache);
        Paint(mdc, size);
    }
    dc.DrawBitmap(m_oCache, 0, 0);
}

void CvhLoginPanel::OnShow(wxShowEvent& event)
{
    if (event.IsShown())
        m_pPassword->SetFocus();
    event.Skip();
}

void CvhLoginPanel::OnLanguageChanged(wxCommandEvent& event)
{
    m_pEnter->SetLabel(g_f_Text("btn-Enter"));
    m_pLblSafe->SetLabel(g_f_Text("lbl-Safe"));
    m_pLblPasswd->SetLabel(g_f_Text("lbl-Passwd"));
    const unsigned nCount = m_pChoice->GetCount();
    // Only the last entry, the create entry, has translated text; the safe titles stay as they
    // are.
    if (nCount > 0)
        m_pChoice->SetString(nCount - 1, CreateEntryText());
    PlaceCard();
    DiscardPainting();
    event.Skip();
}
