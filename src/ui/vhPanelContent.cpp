/*
 * Lays out the right side of the safe view: a splitter with the tool panel and record list above
 * and a book of record tabs below. Tab 0 is m_pListTab, which is found by identity, never closes
 * and never moves. Every other tab shows one record by guid, and FindTab keeps one tab per guid.
 * The guids of the record tabs and the selected index are stored in the config under a key per
 * safe, written once by SaveTabs and read back by RestoreTabs. The load function passed in fetches
 * records for RestoreTabs and ReloadTabs.
 */
#include "ui/vhPanelContent.h"

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "store/vhGlobals.h"
#include "ui/vhIds.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhPanelRowContent.h"
#include "ui/vhTabArt.h"
#include "zel-lib/src/zelPersistentSplitter.h"

using Strata::CTcpDataTreeItem;

namespace {
// A tab is titled with the record's row_header.
wxString Title(const CvhPanelRowContent* pTab)
{
    return wxString::FromUTF8(pTab->GetHeader());
}
}  // namespace

CvhPanelContent::CvhPanelContent(wxWindow* pParent, const std::string& sDbguid, LoadFn fnLoad)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PanelContent"),
      m_sDbguid(sDbguid),
      m_fnLoad(std::move(fnLoad))
{
    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH, "SplitterH");
    // Neither pane can be dragged below 100 pixels.
    m_pSplitter->SetMinimumPaneSize(100);

    auto* pTop = new wxPanel(m_pSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL, "PanelList");
    m_pPanelBtn = new CvhPanelBtn(pTop);
    m_pList = new wxDataViewCtrl(pTop, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_MULTIPLE,
                                 wxDefaultValidator, "MainList");
    auto* pTopSizer = new wxBoxSizer(wxVERTICAL);
    pTopSizer->Add(m_pPanelBtn, 0, wxEXPAND);
    pTopSizer->Add(m_pList, 1, wxEXPAND);
    pTop->SetSizer(pTopSizer);

    // Tabs can be moved and closed, but the two handlers bound below keep the list's tab in place
    // and open.
    m_pNotebook = new wxAuiNotebook(
        m_pSplitter, ID_vhNOTEBOOK, wxDefaultPosition, wxDefaultSize,
        wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ACTIVE_TAB);
    m_pNotebook->SetArtProvider(new CvhTabArt);
    // The list's tab starts selected and untitled, and shows an empty record until one is shown in
    // it.
    m_pListTab = new CvhPanelRowContent(m_pNotebook, "RowPanel_0");
    m_pNotebook->AddPage(m_pListTab, wxEmptyString, true);

    // The list starts 280 pixels tall.
    m_pSplitter->SplitHorizontally(pTop, m_pNotebook, 280);
    zelPersistentSplitter::RegisterAndRestore(m_pSplitter);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pSplitter, 1, wxEXPAND);
    SetSizer(pSizer);

    m_pNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &CvhPanelContent::OnPageClose, this);
    m_pNotebook->Bind(wxEVT_AUINOTEBOOK_DRAG_MOTION, &CvhPanelContent::OnTabDragMotion, this);
}

// Stores the tabs here only if SaveTabs has not already run.
CvhPanelContent::~CvhPanelContent()
{
    SaveTabs();
}

// For dbguid "abc" the guids go under ".../Tabs_abc" and the selected index under
// ".../Tabs_abc_sel".
wxString CvhPanelContent::TabsKey() const
{
    return "/Persistent_Options/vhPanelContent/Tabs_" + wxString::FromUTF8(m_sDbguid);
}

// Out-of-range indexes give null. The cast holds because this class only ever adds
// CvhPanelRowContent pages.
CvhPanelRowContent* CvhPanelContent::GetTab(size_t nIndex) const
{
    if (nIndex >= m_pNotebook->GetPageCount())
        return nullptr;
    return static_cast<CvhPanelRowContent*>(m_pNotebook->GetPage(nIndex));
}

// The list's tab is passed over, so the record selected in the list can still get a tab of its
// own. An empty guid matches nothing.
int CvhPanelContent::FindTab(const std::string& sGuid) const
{
    if (sGuid.empty())
        return -1;
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
        if (GetTab(i) != m_pListTab && GetTab(i)->GetGuid() == sGuid)
            return static_cast<int>(i);
    return -1;
}

void CvhPanelContent::ShowInTab(size_t nIndex, const CTcpDataTreeItem& oRecord)
{
    CvhPanelRowContent* pTab = GetTab(nIndex);
    if (!pTab)
        return;
    pTab->ShowRecord(oRecord);
    m_pNotebook->SetPageText(nIndex, Title(pTab));
}

// Example: with the search box focused, selecting tab 2 moves the focus into the book, and it is
// then put back on the search box.
void CvhPanelContent::SelectTab(size_t nIndex)
{
    // The book hands the keyboard to the page it selects; the user keeps typing where
    // they were (the search box above all). Within the book the focus follows the page:
    // giving it back to another page would select that one again.
    wxWindow* pFocus = wxWindow::FindFocus();
    if (m_pNotebook->GetSelection() != static_cast<int>(nIndex))
        m_pNotebook->SetSelection(nIndex);
    if (pFocus && wxWindow::FindFocus() != pFocus && !m_pNotebook->IsDescendant(pFocus))
        pFocus->SetFocus();
}

void CvhPanelContent::ShowInFirstTab(const CTcpDataTreeItem& oRecord)
{
    // Looked up by identity, so the list's tab is found wherever it is in the book; -1 means it is
    // gone and nothing happens.
    const int nIndex = m_pNotebook->GetPageIndex(m_pListTab);
    if (nIndex < 0)
        return;
    ShowInTab(static_cast<size_t>(nIndex), oRecord);
    SelectTab(static_cast<size_t>(nIndex));
}

CvhPanelRowContent* CvhPanelContent::OpenInNewTab(const CTcpDataTreeItem& oRecord)
{
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    // The guid is read from the record's Row/guid child.
    const std::string sGuid = pRow ? pRow->GetChildText("guid") : std::string();
    if (sGuid.empty())
        return nullptr;
    const int nOpen = FindTab(sGuid);
    // An already open tab is only selected; the tree passed in is not shown again.
    if (nOpen >= 0) {
        SelectTab(static_cast<size_t>(nOpen));
        return GetTab(static_cast<size_t>(nOpen));
    }
    const size_t nIndex = m_pNotebook->GetPageCount();
    // The name carries the page count at creation, e.g. with three pages the new tab is
    // "RowPanel_3".
    auto* pTab =
        new CvhPanelRowContent(m_pNotebook, wxString::Format("RowPanel_%u", unsigned(nIndex)));
    pTab->ShowRecord(oRecord);
    // Added unselected; SelectTab then selects it so the focus rule there applies.
    m_pNotebook->AddPage(pTab, Title(pTab), false);
    SelectTab(nIndex);
    return pTab;
}

void CvhPanelContent::RefreshTabs(const std::string& sGuid, const CTcpDataTreeItem& oRecord)
{
    if (sGuid.empty())
        return;
    // The list's tab is included, so both tab 0 and a record's own tab are updated.
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
        if (GetTab(i)->GetGuid() == sGuid)
            ShowInTab(i, oRecord);
}

void CvhPanelContent::ReloadTabs()
{
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i) {
        // Tabs with no guid, such as an empty list tab, are skipped.
        const std::string sGuid = GetTab(i)->GetGuid();
        if (sGuid.empty())
            continue;
        CTcpDataTreeItem oRecord;
        // The tree is shown whatever m_fnLoad returns.
        m_fnLoad(sGuid, oRecord);
        ShowInTab(i, oRecord);
    }
}

void CvhPanelContent::RestoreTabs()
{
    // Get(false) doesn't create a config, so with none set nothing is restored.
    wxConfigBase* pConf = wxConfigBase::Get(false);
    if (!pConf)
        return;
    const wxString sKey = TabsKey();
    const wxString sGuids = pConf->Read(sKey, wxEmptyString);
    // wxTOKEN_STRTOK drops empty tokens, so "" opens nothing and "a;;b" opens a and b.
    wxStringTokenizer oTokens(sGuids, ";", wxTOKEN_STRTOK);
    while (oTokens.HasMoreTokens()) {
        const std::string sGuid = oTokens.GetNextToken().ToStdString(wxConvUTF8);
        CTcpDataTreeItem oRecord;
        // A record deleted from the safe since opens no tab.
        if (m_fnLoad(sGuid, oRecord))
            OpenInNewTab(oRecord);
    }
    // The stored index counts the tabs as they were saved; an index past the current tabs leaves
    // the selection alone.
    const long nSel = pConf->ReadLong(sKey + "_sel", 0);
    if (nSel >= 0 && static_cast<size_t>(nSel) < m_pNotebook->GetPageCount())
        SelectTab(static_cast<size_t>(nSel));
}

void CvhPanelContent::SaveTabs()
{
    wxConfigBase* pConf = wxConfigBase::Get(false);
    // Nothing is written without a config or g_pGlobals. The flag is set before writing, so later
    // calls, the destructor's included, return at once.
    if (m_bTabsSaved || !pConf || !g_pGlobals)
        return;
    m_bTabsSaved = true;
    // Example: tabs [list, A, B] with B selected store "A;B" and index 2; no selection stores 0.
    wxString sGuids;
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i) {
        if (GetTab(i) == m_pListTab)
            continue;
        if (!sGuids.empty())
            sGuids += ";";
        sGuids += wxString::FromUTF8(GetTab(i)->GetGuid());
    }
    const wxString sKey = TabsKey();
    pConf->Write(sKey, sGuids);
    const int nSel = m_pNotebook->GetSelection();
    pConf->Write(sKey + "_sel", static_cast<long>(nSel < 0 ? 0 : nSel));
}

// Veto keeps the page; Skip lets the book close it.
void CvhPanelContent::OnPageClose(wxAuiNotebookEvent& event)
{
    // The list's tab always stays.
    if (event.GetSelection() >= 0 &&
        GetTab(static_cast<size_t>(event.GetSelection())) == m_pListTab)
        event.Veto();
    else
        event.Skip();
}

void CvhPanelContent::OnTabDragMotion(wxAuiNotebookEvent& event)
{
    // Record tabs change places by dragging; the list's tab stays first. The book moves a
    // tab when the pointer is over another one: neither may be the list's.
    auto* pTabs = wxDynamicCast(event.GetEventObject(), wxAuiTabCtrl);
    if (pTabs) {
        // The dragged tab is the one at the event's index in the tab control that sent it.
        wxWindow* pDragged = pTabs->GetWindowFromIdx(static_cast<size_t>(event.GetSelection()));
        wxWindow* pUnder = nullptr;
        // The tab under the pointer is found from the current mouse position, converted to the tab
        // control's coordinates.
        const wxPoint pt = pTabs->ScreenToClient(wxGetMousePosition());
        pTabs->TabHitTest(pt.x, pt.y, &pUnder);
        if (pDragged == m_pListTab || pUnder == m_pListTab)
            return;
    }
    event.Skip();
}
