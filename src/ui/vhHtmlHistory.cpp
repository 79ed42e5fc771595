/*
 * Shows one history page and remembers its key, so that a rebuild, a restore link and the context
 * menu's clear command all act on that key. Rebuild turns the key into HTML through one of three
 * page builders and records the entry count. Restoring and clearing both ask the user first, then
 * tell the parent through a command event whose int is 1 on success and 0 otherwise.
 */
#include "ui/vhHtmlHistory.h"

#include "store/vhGlobals.h"
#include "store/vhHistory.h"
#include "store/vhHistoryHtml.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhPageEvents.h"

CvhHtmlHistory::CvhHtmlHistory(wxWindow* pParent, const wxString& sName)
    : CqpHtml(pParent, wxID_ANY, sName)
{
    Bind(wxEVT_MENU, &CvhHtmlHistory::OnClearHistory, this, ID_vhCLEAR_HISTORY);
}

int CvhHtmlHistory::ShowHistory(const std::string& sKey)
{
    m_sKey = sKey;
    return Rebuild();
}

int CvhHtmlHistory::Rebuild()
{
    // An empty key means there is no history: a blank page and a count of zero, and the store is
    // not asked.
    if (m_sKey.empty()) {
        SetPage("<html><body></body></html>");
        m_nCount = 0;
        return 0;
    }
    vhHistoryPage oPage;
    // The two fixed keys pick the all-records page and the category page; any other key is taken
    // as a record's guid.
    if (m_sKey == kHistoryKeyAllRows)
        oPage = g_f_HistoryPageAllRows();
    else if (m_sKey == kHistoryKeyCategories)
        oPage = g_f_HistoryPageCategories();
    else
        oPage = g_f_HistoryPageRecord(m_sKey);
    SetPage(wxString::FromUTF8(oPage.m_sHtml));
    m_nCount = oPage.m_nEntries;
    return m_nCount;
}

wxString CvhHtmlHistory::GetPageTitle() const
{
    return "History";
}

bool CvhHtmlHistory::HandleLink(const wxString& sLink)
{
    // Other links return false, so the base page can pass them on.
    if (!sLink.StartsWith("history_"))
        return false;
    // Declining still returns true: the link is consumed and nothing is restored.
    if (vhMessageBox(g_f_Text("lbl-Restore-old-value"), g_f_Text("lbl-Restore-row"),
                     wxYES_NO | wxICON_QUESTION | wxCENTRE, this) != wxYES)
        return true;
    const bool bRestored = g_f_RestoreHistory(sLink.ToStdString(wxConvUTF8));
    wxCommandEvent evt(vhEVT_HISTORY_RESTORED, GetId());
    evt.SetEventObject(this);
    evt.SetInt(bRestored ? 1 : 0);
    GetEventHandler()->ProcessEvent(evt);
    return true;
}

void CvhHtmlHistory::FillContextMenu(wxMenu& oMenu)
{
    CqpHtml::FillContextMenu(oMenu);
    oMenu.AppendSeparator();
    oMenu.Append(ID_vhCLEAR_HISTORY, g_f_Text("mnu-Clear-history"));
    oMenu.Enable(ID_vhCLEAR_HISTORY, !m_sKey.empty());
}

void CvhHtmlHistory::OnClearHistory(wxCommandEvent& WXUNUSED(event))
{
    ClearHistory();
}

bool CvhHtmlHistory::ClearHistory()
{
    if (m_sKey.empty())
        return false;
    const wxString sTitle = g_f_Text("mnu-Clear-history");
    if (vhMessageBox(sTitle + "?", sTitle, wxYES_NO | wxICON_QUESTION | wxCENTRE, this) != wxYES)
        return false;
    const bool bCleared = g_f_ClearHistory(m_sKey);
    // The page is rebuilt before the event goes out, so the parent sees the emptied page.
    Rebuild();
    wxCommandEvent evt(vhEVT_HISTORY_CLEARED, GetId());
    evt.SetEventObject(this);
    evt.SetInt(bCleared ? 1 : 0);
    GetEventHandler()->ProcessEvent(evt);
    return bCleared;
}
