#include "ui/vhPanelRowContent.h"

#include <wx/sizer.h>

#include "store/vhGlobals.h"

using Strata::CTcpDataTreeItem;

namespace {
wxString Escaped(const std::string& s)
{
    wxString t = wxString::FromUTF8(s);
    t.Replace("&", "&amp;");
    t.Replace("<", "&lt;");
    t.Replace(">", "&gt;");
    t.Replace("\n", "<br>");
    return t;
}

// A plain page of the record's fields until the record pages proper take this place.
wxString PlainPage(const CTcpDataTreeItem& oRecord)
{
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        return "<html><body></body></html>";
    wxString s = "<html><body><h3>" + Escaped(pRow->GetChildText("row_header")) + "</h3>";
    s += "<p><font color=\"#808080\">" +
         Escaped(g_f_TextUtf8("lbl-" + pRow->GetChildText("row_type_name"))) + "</font></p>";
    s += "<table cellspacing=\"2\" cellpadding=\"2\">";
    if (const CTcpDataTreeItem* pFields = pRow->FindChild("row_data_tree")) {
        for (const CTcpDataTreeItem* p = pFields->GetFirstChild(); p; p = p->GetNext()) {
            const std::string sName = p->GetName();
            if (p->IsBinary() || p->GetFirstChild() || sName == "row_header")
                continue;
            const std::string sValue = p->GetText();
            if (sValue.empty())
                continue;
            s += "<tr><td valign=\"top\"><font color=\"#606060\">" +
                 Escaped(g_f_TextUtf8("lbl-" + sName)) + "</font></td><td>" + Escaped(sValue) +
                 "</td></tr>";
        }
    }
    return s + "</table></body></html>";
}
}  // namespace

CvhPanelRowContent::CvhPanelRowContent(wxWindow* pParent, const wxString& sName)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, sName)
{
    m_oRecord.SetName("Record");
    m_pHtml = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxHW_SCROLLBAR_AUTO);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pHtml, 1, wxEXPAND);
    SetSizer(pSizer);
    m_pHtml->SetPage(PlainPage(m_oRecord));
}

void CvhPanelRowContent::ShowRecord(const CTcpDataTreeItem& oRecord)
{
    if (&oRecord != &m_oRecord)
        m_oRecord.CopyFrom(&oRecord);
    m_pHtml->SetPage(PlainPage(m_oRecord));
}

std::string CvhPanelRowContent::GetGuid() const
{
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    return pRow ? pRow->GetChildText("guid") : std::string();
}

std::string CvhPanelRowContent::GetHeader() const
{
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    return pRow ? pRow->GetChildText("row_header") : std::string();
}
