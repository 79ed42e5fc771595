/*
 * Builds the about box's HTML page from translated labels, the version text and fixed addresses,
 * and shows it in an HTML view with a single OK button. The logo is read once from the program's
 * resources into wxWidgets' memory file system, where the page's img tag reaches it through the
 * "memory:" scheme.
 */
#include "ui/vhDlgAbout.h"

#include <wx/fs_mem.h>
#include <wx/html/htmlwin.h>

#include <string>

#include "store/vhGlobals.h"
#include "store/vhHtmlEscape.h"
#include "sync/vhUpdate.h"
#include "wxExt/src/wxExtResources.h"

const char* const g_szVersion = vhUpdate::kVersionText;

namespace {
const char* const kLogoName = "logo.png";
const char* const kWebAddress = "https://www.varnholt.example";
const char* const kAuthorMail = "team@varnholt.example";
const char* const kSupportMail = "support@varnholt.example";

// The memory file system logs an error for a second file of a name, and for removing a
// file it does not hold; its table tells which case applies.
class CMemoryFiles : public wxMemoryFSHandler {
public:
    static bool Holds(const wxString& sName) { return m_Hash.find(sName) != m_Hash.end(); }
};

void PutLogoIntoMemory()
{
    // The logo never changes: once in memory, it stays there for the program's run.
    if (CMemoryFiles::Holds(kLogoName))
        return;
    std::string png;
    // If the resource is not found, nothing is added and the page shows no image; a later opening
    // tries again, since Holds is still false.
    if (!g_wxExt_GetPng("01VARNHOLT", png))
        return;
    wxMemoryFSHandler::AddFile(kLogoName, png.data(), png.size());
}

wxString Escape(const wxString& s)
{
    // Labels go to the escaper as UTF-8 and come back from it, so non-ASCII translations survive.
    return wxString::FromUTF8(g_f_EscapeHtml(s.ToStdString(wxConvUTF8), false));
}
}  // namespace

wxString CvhDlgAbout::BuildHtml()
{
    wxString h;
    // Only the translated labels pass through Escape; the version and the address constants are
    // written as they stand.
    h << "<html><body><table cellpadding=6><tr><td valign=top><img src=\"memory:" << kLogoName
      << "\"></td><td valign=top>"
      << "<font size=+2 color=\"#cc3300\"><b>Varnholt</b></font><br>" << Escape(g_f_Text("lbl-pdk"))
      << "<br>" << Escape(g_f_Text("lbl-version")) << " " << g_szVersion << "<br><br><table>"
      << "<tr><td>" << Escape(g_f_Text("lbl-www")) << "</td><td><a href=\"" << kWebAddress << "\">"
      << kWebAddress << "</a></td></tr>"
      << "<tr><td>" << Escape(g_f_Text("lbl-author")) << "</td><td><a href=\"mailto:" << kAuthorMail
      << "\">" << kAuthorMail << "</a></td></tr>"
      << "<tr><td>" << Escape(g_f_Text("lbl-support"))
      << "</td><td><a href=\"mailto:" << kSupportMail << "\">" << kSupportMail << "</a></td></tr>"
      << "</table><br><font size=-1>Your records stay encrypted on this computer.</font>"
      << "</td></tr></table></body></html>";
    return h;
}

CvhDlgAbout::CvhDlgAbout(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("lbl-about"), "CvhDlgAbout", wxDEFAULT_DIALOG_STYLE)
{
    // Runs before SetPage so the image is already in memory when the page refers to it.
    PutLogoIntoMemory();
    m_pHtml =
        new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxSize(500, 240), wxHW_SCROLLBAR_AUTO);
    m_pHtml->SetPage(BuildHtml());
    GetContentSizer()->Add(m_pHtml, 1, wxEXPAND | wxALL, 6);
    AddButton(wxID_OK);
    FinishLayout(wxSize(520, 320));
}

CvhDlgAbout::~CvhDlgAbout() = default;
