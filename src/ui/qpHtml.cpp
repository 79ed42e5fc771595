#include "ui/qpHtml.h"

#include <wx/clipbrd.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/html/htmprint.h>
#include <wx/html/styleparams.h>
#include <wx/html/winpars.h>
#include <wx/log.h>

#include "platform/vhLinkOpener.h"
#include "store/vhGlobals.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"

namespace {

// The pages mark the words searched for with "<span style='bgcolor:...'>", which the
// toolkit's own span handler does not know. This one understands it beside the usual
// style properties, and puts everything back after the span.
class CSpanHandler : public wxHtmlWinTagHandler {
public:
    wxString GetSupportedTags() override { return "SPAN"; }

    bool HandleTag(const wxHtmlTag& tag) override
    {
        const wxColour oldColour = m_WParser->GetActualColor();
        const wxColour oldBack = m_WParser->GetActualBackgroundColor();
        const int nOldBackMode = m_WParser->GetActualBackgroundMode();
        const int nOldSize = m_WParser->GetFontSize();
        const int nOldBold = m_WParser->GetFontBold();
        const int nOldItalic = m_WParser->GetFontItalic();
        const int nOldUnderlined = m_WParser->GetFontUnderlined();
        const wxString sOldFace = m_WParser->GetFontFace();

        const wxHtmlStyleParams oStyle(tag);
        ApplyStyle(oStyle);
        wxColour back;
        if (oStyle.HasParam("bgcolor") &&
            wxHtmlTag::ParseAsColour(oStyle.GetParam("bgcolor"), &back)) {
            m_WParser->SetActualBackgroundMode(wxBRUSHSTYLE_SOLID);
            m_WParser->SetActualBackgroundColor(back);
            m_WParser->GetContainer()->InsertCell(
                new wxHtmlColourCell(back, wxHTML_CLR_BACKGROUND));
        }

        ParseInner(tag);

        m_WParser->SetFontSize(nOldSize);
        m_WParser->SetFontBold(nOldBold);
        m_WParser->SetFontItalic(nOldItalic);
        m_WParser->SetFontUnderlined(nOldUnderlined);
        m_WParser->SetFontFace(sOldFace);
        m_WParser->GetContainer()->InsertCell(new wxHtmlFontCell(m_WParser->CreateCurrentFont()));
        if (oldColour != m_WParser->GetActualColor()) {
            m_WParser->SetActualColor(oldColour);
            m_WParser->GetContainer()->InsertCell(new wxHtmlColourCell(oldColour));
        }
        if (nOldBackMode != m_WParser->GetActualBackgroundMode() ||
            oldBack != m_WParser->GetActualBackgroundColor()) {
            m_WParser->SetActualBackgroundMode(nOldBackMode);
            m_WParser->SetActualBackgroundColor(oldBack);
            m_WParser->GetContainer()->InsertCell(
                new wxHtmlColourCell(oldBack, nOldBackMode == wxBRUSHSTYLE_TRANSPARENT
                                                  ? wxHTML_CLR_TRANSPARENT_BACKGROUND
                                                  : wxHTML_CLR_BACKGROUND));
        }
        return true;
    }
};

}  // namespace

CqpHtml::CqpHtml(wxWindow* pParent, wxWindowID nId, const wxString& sName)
    : wxHtmlWindow(pParent, nId, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, sName)
{
    // The parser owns its handlers; a later one for a tag replaces the built-in one.
    GetParser()->AddTagHandler(new CSpanHandler);
    Bind(wxEVT_CONTEXT_MENU, &CqpHtml::OnContextMenu, this);
    Bind(wxEVT_MENU, &CqpHtml::OnMenu, this, ID_vhCOPY);
    Bind(wxEVT_MENU, &CqpHtml::OnMenu, this, ID_vhSAVE_IN_FILE);
    Bind(wxEVT_MENU, &CqpHtml::OnMenu, this, ID_vhPRINT);
    Bind(wxEVT_KEY_DOWN, &CqpHtml::OnKeyDown, this);
}

bool CqpHtml::SetPage(const wxString& sSource)
{
    m_sSource = sSource;
    const bool bSet = wxHtmlWindow::SetPage(sSource);
    // Another record starts at its top, not where the last one was scrolled to.
    Scroll(0, 0);
    return bSet;
}

wxString CqpHtml::GetHtmlForSave() const
{
    return m_sSource;
}

wxString CqpHtml::GetPageTitle() const
{
    return "NoName";
}

bool CqpHtml::HandleLink(const wxString& WXUNUSED(sLink))
{
    return false;
}

void CqpHtml::FollowLink(const wxString& sLink)
{
    if (!HandleLink(sLink))
        CvhLinkOpener::Get().Open(sLink.ToStdString(wxConvUTF8));
}

void CqpHtml::OnLinkClicked(const wxHtmlLinkInfo& oLink)
{
    // A handler may ask questions or rebuild this very page: it runs after the click has
    // left the page's cells.
    const wxString sHref = oLink.GetHref();
    CallAfter([this, sHref] { FollowLink(sHref); });
}

void CqpHtml::FillContextMenu(wxMenu& oMenu)
{
    oMenu.Append(ID_vhCOPY, g_f_Text("mnu-copy"));
    oMenu.Enable(ID_vhCOPY, !SelectionToText().empty());
    oMenu.Append(ID_vhSAVE_IN_FILE, g_f_Text("mnu-save-in-file"));
    oMenu.Append(ID_vhPRINT, g_f_Text("mnu-Print"));
}

void CqpHtml::OnContextMenu(wxContextMenuEvent& WXUNUSED(event))
{
    wxMenu oMenu;
    FillContextMenu(oMenu);
    PopupMenu(&oMenu);
}

void CqpHtml::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
        case ID_vhCOPY:
            CopySelectionToClipboard();
            break;
        case ID_vhSAVE_IN_FILE:
            OnSaveToFile();
            break;
        case ID_vhPRINT:
            Print();
            break;
        default:
            event.Skip();
    }
}

void CqpHtml::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetModifiers() == wxMOD_CONTROL) {
        if (event.GetKeyCode() == 'A') {
            SelectAll();
            return;
        }
        if (event.GetKeyCode() == 'C') {
            CopySelectionToClipboard();
            return;
        }
    }
    event.Skip();
}

void CqpHtml::CopySelectionToClipboard()
{
    const wxString sText = SelectionToText();
    if (sText.empty())
        return;
    wxClipboardLocker oLock;
    if (!!oLock)
        wxTheClipboard->SetData(new wxTextDataObject(sText));
}

bool CqpHtml::OnSaveToFile()
{
    // A title is any text; as a file name it may not name a folder.
    wxString sName = GetPageTitle();
    for (const wxUniChar c : wxFileName::GetForbiddenChars() + "/\\")
        sName.Replace(wxString(c), "_");
    const wxString sPath =
        vhFileSelector("Save HTML file", wxEmptyString, sName, "HTML file (*.html)|*.html",
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (sPath.empty())
        return false;
    return SaveToFile(sPath);
}

bool CqpHtml::SaveToFile(const wxString& sPath) const
{
    wxFFile oFile;
    {
        wxLogNull oQuiet;  // the message below says it the program's way
        oFile.Open(sPath, "wb");
    }
    if (!oFile.IsOpened()) {
        wxLogError("Cannot open file '%s'.", sPath);
        return false;
    }
    // The string outlives its converted bytes, which it may be the one to hold.
    const wxString sHtml = GetHtmlForSave();
    const wxScopedCharBuffer oUtf8 = sHtml.utf8_str();
    return oFile.Write(oUtf8.data(), oUtf8.length()) == oUtf8.length() && oFile.Close();
}

void CqpHtml::Print()
{
    wxHtmlEasyPrinting oPrinter("Printing", this);
    oPrinter.PrintText(m_sSource);
}
