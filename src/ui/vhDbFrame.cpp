#include "ui/vhDbFrame.h"

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/persist.h>
#include <wx/sizer.h>

#include <algorithm>

#include "store/vhBirthday.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhSearch.h"
#include "ui/VarnholtFrame.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDlgChangePass.h"
#include "ui/vhDlgHistoryAllRows.h"
#include "ui/vhDropTargetTabs.h"
#include "ui/vhDlgSafeProfile.h"
#include "ui/vhEvents.h"
#include "ui/vhIds.h"
#include "ui/vhListPageSource.h"
#include "ui/vhModal.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhPanelContent.h"
#include "ui/vhPageEvents.h"
#include "ui/vhPanelRowContent.h"
#include "ui/vhTip.h"
#include "ui/vhTreeDataObject.h"
#include "wxExt/src/wxExtResources.h"
#include "zel-lib/src/zelDataModel.h"
#include "zel-lib/src/zelPersistentDataView.h"
#include "zel-lib/src/zelPersistentSplitter.h"

using Strata::CTcpDataTreeItem;

namespace {
const char* const kTrace = "vhDbFrame";
const char* const kShowSubCategoryKey = "/Persistent_Options/ShowSubCategory";

// The model's columns: the three the list shows, then what the commands look up.
enum { kColType, kColHeader, kColUpdate, kColGuid, kColId };

// Commands that need a selection; the first group also a current row.
const int s_rowIds[] = {ID_vhROW_EDIT, ID_vhROW_DEL,         ID_vhCOPY,
                        ID_vhSEND_BY_EMAIL, ID_vhROW_OPEN_IN_TAB, ID_vhSELECT_ALL,
                        ID_vhSAVE_ROWS_TO_FILE};
const int s_selectionOnlyIds[] = {ID_vhCOPY, ID_vhSEND_BY_EMAIL, ID_vhSAVE_ROWS_TO_FILE,
                                  ID_vhROW_DEL};

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

bool IsListKey(int nKey)
{
    return nKey == WXK_RETURN || nKey == WXK_UP || nKey == WXK_DOWN || nKey == WXK_NUMPAD_ENTER;
}
}  // namespace

CvhDbFrame::CvhDbFrame(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "DbFrame"),
      m_oTimer(this)
{
    if (g_pGlobals && g_pGlobals->m_pCurSafeInfo)
        m_sDbguid = g_pGlobals->m_pCurSafeInfo->GetChildText("dbguid");
    m_oCurrent.SetName("Record");

    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH, "SplitterV");
    m_pSplitter->SetMinimumPaneSize(100);
    m_pTreeCategory = new CqpPanelTreeCategory(m_pSplitter);
    m_pCategoryPanel = m_pTreeCategory;
    m_pContent = new CvhPanelContent(
        m_pSplitter, m_sDbguid,
        [this](const std::string& sGuid, CTcpDataTreeItem& oRecord) {
            return LoadRecord(sGuid, oRecord);
        });
    m_pSplitter->SplitVertically(m_pCategoryPanel, m_pContent, 220);
    zelPersistentSplitter::RegisterAndRestore(m_pSplitter);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pSplitter, 1, wxEXPAND);
    SetSizer(pSizer);
    m_pList = m_pContent->m_pList;

    // Cursor keys and Enter typed anywhere in the view move in the list; typing in the
    // list goes to the search box.
    CvhPanelBtn* pBtn = m_pContent->m_pPanelBtn;
    ConnectKeys(pBtn->m_pSearch);
    ConnectKeys(m_pContent);
    ConnectKeys(m_pContent->m_pNotebook);
    ConnectKeys(pBtn);
    if (CvhPanelRowContent* pTab = m_pContent->GetTab(0)) {
        ConnectKeys(pTab);
        ConnectKeys(pTab->GetInner());
    }
    m_pList->Bind(wxEVT_CHAR, &CvhDbFrame::OnHandlerGrid, this);

    BuildList();

    wxConfigBase* pConf = wxConfigBase::Get(false);
    pBtn->m_pSubCategory->SetValue(pConf ? pConf->ReadBool(kShowSubCategoryKey, true) : true);

    m_pList->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &CvhDbFrame::OnSelectionChanged, this);
    m_pList->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &CvhDbFrame::OnItemActivated, this);
    m_pList->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &CvhDbFrame::OnContextMenu, this);
    m_pList->Bind(wxEVT_DATAVIEW_COLUMN_SORTED, &CvhDbFrame::OnSorted, this);
    pBtn->m_pSearch->Bind(wxEVT_SEARCH, &CvhDbFrame::OnSearchEvent, this);
    pBtn->m_pSearch->Bind(wxEVT_TEXT_ENTER, &CvhDbFrame::OnSearchEvent, this);
    pBtn->m_pSearch->Bind(wxEVT_SEARCH_CANCEL, &CvhDbFrame::OnSearchCancel, this);
    pBtn->m_pSubCategory->Bind(wxEVT_CHECKBOX, &CvhDbFrame::OnSubCategory, this);
    for (int id : {ID_vhROW_NEW, ID_vhROW_NEW_NOTE, ID_vhROW_NEW_CONTACT, ID_vhROW_NEW_URL,
                   ID_vhROW_NEW_CCARD, ID_vhROW_EDIT, ID_vhROW_CLONE, ID_vhROW_DEL,
                   ID_vhROW_OPEN_IN_TAB, ID_vhSELECT_ALL, ID_vhCOPY, ID_vhPASTE,
                   ID_vhSAVE_ROWS_TO_FILE, ID_vhLOAD_ROWS_FROM_FILE, ID_vhSEND_BY_EMAIL,
                   ID_vhHISTORY, ID_vhOPTIONS_PROFILE, ID_vhCHANGE_PASSWD, ID_vhSHOW_BIRTHDAY,
                   ID_vhSYNC_USB, ID_vhSYNC_WEB, ID_vhSYNC_GOOGLE, ID_vhSYNC_OUTLOOK})
        Bind(wxEVT_MENU, &CvhDbFrame::OnCommand, this, id);
    for (int id : s_rowIds)
        Bind(wxEVT_UPDATE_UI, &CvhDbFrame::OnUpdateRowCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &CvhDbFrame::OnUpdatePaste, this, ID_vhPASTE);
    Bind(wxEVT_TIMER, &CvhDbFrame::OnSafeTimer, this, m_oTimer.GetId());
    Bind(vhEVT_LANGUAGE_CHANGED, &CvhDbFrame::OnLanguageChanged, this);

    ConnectPages();

    m_bReady = true;
    Search();
    m_pContent->RestoreTabs();
    for (size_t i = 1; i < m_pContent->m_pNotebook->GetPageCount(); ++i) {
        ConnectKeys(m_pContent->GetTab(i));
        ConnectKeys(m_pContent->GetTab(i)->GetInner());
    }
    m_oTimer.StartOnce(1000);
}

CvhDbFrame::~CvhDbFrame()
{
    SaveState();
}

void CvhDbFrame::SaveState()
{
    m_oTimer.Stop();
    if (m_bStateSaved)
        return;
    m_bStateSaved = true;
    if (wxConfigBase* pConf = wxConfigBase::Get(false))
        pConf->Write(kShowSubCategoryKey, m_pContent->m_pPanelBtn->m_pSubCategory->GetValue());
    m_pContent->SaveTabs();
    // The windows stay registered: the manager stores them once more as they go.
    wxPersistenceManager& mgr = wxPersistenceManager::Get();
    for (wxWindow* pWindow : {static_cast<wxWindow*>(m_pList), static_cast<wxWindow*>(m_pSplitter),
                              static_cast<wxWindow*>(m_pContent->m_pSplitter)})
        if (mgr.Find(pWindow))
            mgr.Save(pWindow);
}

void CvhDbFrame::BuildList()
{
    m_pModel = new CzelDataModel;
    m_pModel->AddColumn("row_type_name", true);
    m_pModel->AddColumn("row_header");
    m_pModel->AddColumn("last_update");
    m_pModel->AddColumn("guid");
    m_pModel->AddColumn("id");
    size_t nTypes = 0;
    const SvhRowType* pTypes = RowTypes(&nTypes);
    for (size_t i = 0; i < nTypes; ++i)
        m_pModel->SetIcon(pTypes[i].szName, g_wxExt_GetBitmap(pTypes[i].szIcon));
    m_pList->AssociateModel(m_pModel);
    m_pModel->DecRef();  // the list keeps it

    const int nFlags = wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_SORTABLE;
    m_pList->AppendColumn(new wxDataViewColumn(g_f_Text("lbl-type"), new wxDataViewBitmapRenderer,
                                               kColType, 50, wxALIGN_CENTER, nFlags));
    m_pList->AppendTextColumn(g_f_Text("lbl-header"), kColHeader, wxDATAVIEW_CELL_INERT, 500,
                              wxALIGN_LEFT, nFlags);
    m_pList->AppendTextColumn(g_f_Text("lbl-date-update"), kColUpdate, wxDATAVIEW_CELL_INERT, 70,
                              wxALIGN_LEFT, nFlags);
    zelPersistentDataView::RegisterAndRestore(m_pList);
    // The list starts sorted by the last change, newest first; show it so.
    if (!m_pList->GetSortingColumn())
        m_pList->GetColumn(kColUpdate)->SetSortOrder(false);
}

void CvhDbFrame::ConnectKeys(wxWindow* pWindow)
{
    if (pWindow)
        pWindow->Bind(wxEVT_KEY_DOWN, &CvhDbFrame::OnChar, this);
}

wxWindow* CvhDbFrame::GetFocusControl() const
{
    return m_pContent->m_pPanelBtn->m_pSearch;
}

// --- the search and the current record ---------------------------------------------

void CvhDbFrame::TakeSortFromList()
{
    const wxDataViewColumn* pCol = m_pList->GetSortingColumn();
    if (!pCol)
        return;
    const std::string& sName = m_pModel->GetColumnName(pCol->GetModelColumn());
    if (sName.empty())
        return;
    m_sSortColumn = sName;
    m_sSortDirection = pCol->IsSortOrderAscending() ? "asc" : "desc";
}

void CvhDbFrame::Search()
{
    if (!m_bReady)
        return;
    TakeSortFromList();
    CvhPanelBtn* pBtn = m_pContent->m_pPanelBtn;
    SvhListSearchInput oInput;
    oInput.sText = Utf8(pBtn->m_pSearch->GetValue());
    oInput.sSelectedKey = m_sSelectedKey;
    oInput.bSubCategories = pBtn->m_pSubCategory->GetValue();
    oInput.sSortColumn = m_sSortColumn;
    oInput.sSortDirection = m_sSortDirection;
    const SvhListSearch oSearch = MakeListSearch(oInput);
    m_bTrash = oSearch.bTrash;
    // The root stands for no category: new records are filed under none.
    m_sCategoryKey = oSearch.sCategoryKey == "0" ? std::string() : oSearch.sCategoryKey;
    m_pModel->SetPageSource(std::make_unique<CvhListPageSource>(oSearch));
    m_pModel->LoadDataFromDb();
    if (m_pModel->GetCount() > 0) {
        SelectRow(0);
    } else {
        LoadRowFull(std::string());
        ShowCurrentInFirstTab();
    }
}

bool CvhDbFrame::LoadRecord(const std::string& sGuid, CTcpDataTreeItem& oRecord) const
{
    oRecord.Clear();
    oRecord.SetName("Record");
    if (sGuid.empty())
        return false;
    CTcpDataTreeItem oQuery;
    oQuery.SetName("Record");
    CTcpDataTreeItem* pKey = oQuery.AddChild("Row");
    pKey->SetAttr("table", "vh_row");
    pKey->SetAttr("guid", sGuid);
    CTcpDataTreeItem oResult;
    oResult.SetName("Result");
    if (!FzelLoadRowByGuid(oQuery, &oResult, nullptr))
        return false;
    const CTcpDataTreeItem* pFound = oResult.FindChild("Row");
    if (!pFound)
        return false;
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->CopyFrom(pFound);
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    pRow->UnpackChild("row_data", "row_data_tree");
    if (CTcpDataTreeItem* pPacked = pRow->FindChild("row_data"))
        pPacked->Remove();
    return true;
}

void CvhDbFrame::LoadRowFull(const std::string& sGuid)
{
    if (m_nSkipLoads > 0) {
        --m_nSkipLoads;
        return;
    }
    wxLogTrace(kTrace, "CvhDbFrame::LoadRowFull('%s')", wxString::FromUTF8(sGuid));
    m_oCurrent.Clear();
    m_oCurrent.SetName("Record");
    if (sGuid.empty())
        return;
    LoadRecord(sGuid, m_oCurrent);
    if (m_oCurrent.FindChild("Row"))
        m_oCurrent.SetChildText("SearchKey",
                                Utf8(m_pContent->m_pPanelBtn->m_pSearch->GetValue()));
}

void CvhDbFrame::ShowCurrentInFirstTab()
{
    m_pContent->ShowInFirstTab(m_oCurrent);
}

int CvhDbFrame::GetCurrentRow() const
{
    const wxDataViewItem item = m_pList->GetCurrentItem();
    if (!item.IsOk())
        return -1;
    const unsigned nRow = m_pModel->GetRow(item);
    return nRow < m_pModel->GetCount() ? static_cast<int>(nRow) : -1;
}

std::vector<unsigned> CvhDbFrame::GetSelectedRows() const
{
    wxDataViewItemArray items;
    m_pList->GetSelections(items);
    std::vector<unsigned> rows;
    for (const wxDataViewItem& item : items)
        rows.push_back(m_pModel->GetRow(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CvhDbFrame::SelectRow(unsigned nRow)
{
    if (nRow >= m_pModel->GetCount())
        return;
    const wxDataViewItem item = m_pModel->GetItem(nRow);
    m_pList->UnselectAll();
    m_pList->Select(item);
    m_pList->SetCurrentItem(item);
    m_pList->EnsureVisible(item);
    // Selecting from here raises no selection event: the row is shown as a click would.
    m_pModel->LoadRow(nRow);
    LoadRowFull(m_pModel->GetRowText(nRow, "guid"));
    ShowCurrentInFirstTab();
}

bool CvhDbFrame::SelectByGuid(const std::string& sGuid)
{
    const int nRow = m_pModel->FindRowIndex("guid", sGuid);
    if (nRow < 0)
        return false;
    SelectRow(static_cast<unsigned>(nRow));
    return true;
}

// --- events of the list --------------------------------------------------------------

void CvhDbFrame::OnSelectionChanged(wxDataViewEvent& event)
{
    const wxDataViewItem item = event.GetItem();
    if (!item.IsOk())
        return;
    const unsigned nRow = m_pModel->GetRow(item);
    m_pModel->LoadRow(nRow);
    LoadRowFull(m_pModel->GetRowText(nRow, "guid"));
    ShowCurrentInFirstTab();
}

void CvhDbFrame::OnItemActivated(wxDataViewEvent& WXUNUSED(event))
{
    wxCommandEvent edit(wxEVT_MENU, ID_vhROW_EDIT);
    OnCommand(edit);
}

void CvhDbFrame::OnContextMenu(wxDataViewEvent& event)
{
    // The menu's commands work on the row clicked, which the native list selects
    // without moving its keyboard row there.
    const wxDataViewItem item = event.GetItem();
    if (item.IsOk() && m_pList->GetCurrentItem() != item)
        m_pList->SetCurrentItem(item);
    wxMenu oMenu;
    auto add = [](wxMenu* pMenu, int nId, const char* szKey, const char* szIcon = nullptr) {
        auto* pItem = new wxMenuItem(pMenu, nId, g_f_Text(szKey));
        if (szIcon) {
            const wxBitmap bmp = g_wxExt_GetBitmap(szIcon);
            if (bmp.IsOk())
                pItem->SetBitmap(bmp);
        }
        pMenu->Append(pItem);
    };
    add(&oMenu, ID_vhROW_OPEN_IN_TAB, "mnu-open-row-in-new-tab");
    auto* pNew = new wxMenu;
    add(pNew, ID_vhROW_NEW_NOTE, "mnu-new-note", "NOTE");
    add(pNew, ID_vhROW_NEW_CONTACT, "mnu-new-contact", "CONTACT");
    add(pNew, ID_vhROW_NEW_URL, "mnu-new-url", "INTERNET");
    add(pNew, ID_vhROW_NEW_CCARD, "mnu-new-ccard", "VISA");
    oMenu.AppendSubMenu(pNew, g_f_Text("mnu-add-row"));
    add(&oMenu, ID_vhROW_EDIT, "mnu-edit-row");
    add(&oMenu, ID_vhROW_CLONE, "mnu-clone-row");
    add(&oMenu, ID_vhROW_DEL, "mnu-del-row");
    add(&oMenu, ID_vhCOPY, "mnu-copy");
    add(&oMenu, ID_vhPASTE, "mnu-paste");
    add(&oMenu, ID_vhSAVE_ROWS_TO_FILE, "lbl-Save-Sels-Rows-To-File");
    add(&oMenu, ID_vhLOAD_ROWS_FROM_FILE, "lbl-Load-Rows-From-File");
    add(&oMenu, ID_vhSEND_BY_EMAIL, "mnu-send-by-email");
    add(&oMenu, ID_vhSELECT_ALL, "mnu-select-all");
    add(&oMenu, ID_vhHISTORY, "lbl-History");
    m_pList->PopupMenu(&oMenu);
}

void CvhDbFrame::OnSorted(wxDataViewEvent& event)
{
    wxDataViewColumn* pCol = event.GetDataViewColumn();
    if (!pCol)
        pCol = m_pList->GetSortingColumn();
    // A click on a header sorts that column and ends here (the native list sorts it even
    // when the click itself is handled). The list sorts its own way, a new column
    // ascending; the last change keeps its own rule.
    if (pCol && m_pModel->GetColumnName(pCol->GetModelColumn()) == "last_update") {
        OnHeaderClick(pCol);
        return;
    }
    Search();
}

void CvhDbFrame::OnHeaderClick(wxDataViewColumn* pCol)
{
    // The last change is read newest first unless asked twice.
    const bool bAscending = m_sSortColumn == "last_update" && m_sSortDirection == "desc";
    m_sSortColumn = "last_update";
    m_sSortDirection = bAscending ? "asc" : "desc";
    for (unsigned i = 0; i < m_pList->GetColumnCount(); ++i)
        if (m_pList->GetColumn(i) != pCol)
            m_pList->GetColumn(i)->UnsetAsSortKey();
    pCol->SetSortOrder(bAscending);
    Search();
}

// --- the search box and the category -------------------------------------------------

void CvhDbFrame::OnSearchEvent(wxCommandEvent& event)
{
    // Enter raises both events, except in an empty box, where only the first comes; the
    // search button raises only the second. One search each time.
    if (event.GetEventType() == wxEVT_SEARCH && m_bEnterSearched)
        return;
    if (event.GetEventType() == wxEVT_TEXT_ENTER) {
        m_bEnterSearched = true;
        CallAfter([this] { m_bEnterSearched = false; });
    }
    OnFind();
}

void CvhDbFrame::OnSearchCancel(wxCommandEvent& WXUNUSED(event))
{
    m_pContent->m_pPanelBtn->m_pSearch->Clear();
}

void CvhDbFrame::OnFind()
{
    if (m_bBusy)
        return;
    m_bBusy = true;
    // A search runs over all categories.
    if (m_sSelectedKey != "0") {
        m_sSelectedKey = "0";
        m_pTreeCategory->SelectKeyQuietly("0");
    }
    Search();
    m_bBusy = false;
}

void CvhDbFrame::OnCategoryChanged()
{
    if (m_bBusy)
        return;
    m_bBusy = true;
    m_pContent->m_pPanelBtn->m_pSearch->ChangeValue(wxEmptyString);
    Search();
    m_bBusy = false;
}

void CvhDbFrame::OnSubCategory(wxCommandEvent& WXUNUSED(event))
{
    m_pTreeCategory->SetShowSubCategory(m_pContent->m_pPanelBtn->m_pSubCategory->GetValue());
    Search();
}

// --- commands ------------------------------------------------------------------------

int CvhDbFrame::RunEditor(CTcpDataTreeItem& WXUNUSED(oRecord))
{
    return wxID_CANCEL;
}

void CvhDbFrame::NewRecord(const std::string& sType)
{
    CTcpDataTreeItem oRecord;
    MakeNewRecord(oRecord, sType, m_sCategoryKey);
    if (RunEditor(oRecord) != ID_vhSAVE)
        return;
    // The new record comes first: newest change on top.
    for (unsigned i = 0; i < m_pList->GetColumnCount(); ++i) {
        wxDataViewColumn* pCol = m_pList->GetColumn(i);
        if (pCol->GetModelColumn() == kColUpdate)
            pCol->SetSortOrder(false);
        else
            pCol->UnsetAsSortKey();
    }
    m_sSortColumn = "last_update";
    m_sSortDirection = "desc";
    Search();
    SelectRow(0);
}

void CvhDbFrame::OnCommand(wxCommandEvent& event)
{
    const int nRow = GetCurrentRow();
    const std::string sGuid =
        nRow >= 0 ? (m_pModel->LoadRow(nRow), m_pModel->GetRowText(nRow, "guid")) : std::string();
    switch (event.GetId()) {
    case ID_vhROW_NEW:
    case ID_vhROW_NEW_NOTE:
        NewRecord("Note");
        break;
    case ID_vhROW_NEW_CONTACT:
        NewRecord("Contact");
        break;
    case ID_vhROW_NEW_URL:
        NewRecord("Url");
        break;
    case ID_vhROW_NEW_CCARD:
        NewRecord("Ccard");
        break;
    case ID_vhROW_EDIT:
        if (nRow < 0)
            break;
        LoadRowFull(sGuid);
        if (!m_oCurrent.FindChild("Row"))
            break;
        if (RunEditor(m_oCurrent) == ID_vhSAVE) {
            m_pModel->LoadDataFromDb();
            SelectByGuid(sGuid);
            m_pContent->RefreshTabs(sGuid, m_oCurrent);
        }
        break;
    case ID_vhROW_CLONE: {
        if (nRow < 0)
            break;
        LoadRowFull(sGuid);
        if (!m_oCurrent.FindChild("Row"))
            break;
        CTcpDataTreeItem oClone;
        CloneRecord(m_oCurrent, oClone);
        if (RunEditor(oClone) == ID_vhSAVE) {
            m_pModel->LoadDataFromDb();
            SelectByGuid(oClone.FindChild("Row")->GetChildText("guid"));
        }
        break;
    }
    case ID_vhROW_DEL:
        OnRowDel();
        break;
    case ID_vhROW_OPEN_IN_TAB:
        OnOpenRowInNewTab();
        break;
    case ID_vhSELECT_ALL:
        m_pList->SelectAll();
        break;
    case ID_vhOPTIONS_PROFILE:
        if (CvhDlgSafeProfile::Run(this)) {
            if (auto* pFrame = wxDynamicCast(wxGetTopLevelParent(this), VarnholtFrame))
                pFrame->LoadSafes(wxString::FromUTF8(m_sDbguid));
        }
        break;
    case ID_vhCHANGE_PASSWD:
        CvhDlgChangePass::Run(this);
        break;
    case ID_vhSHOW_BIRTHDAY:
        ShowBirthdayReminders(true);
        break;
    case ID_vhHISTORY:
        if (CvhDlgHistoryAllRows::Run(this))
            RefreshAfterStore();
        break;
    default:
        // Copy, paste, row files, e-mail, history and the synchronisations arrive with
        // their own windows.
        break;
    }
}

void CvhDbFrame::OnRowDel()
{
    const std::vector<unsigned> rows = GetSelectedRows();
    const int nCurrent = GetCurrentRow();
    if (rows.empty() || (rows.size() == 1 && nCurrent < 0))
        return;
    std::vector<std::string> guids;
    if (!m_pModel->GetColumnOfRows(rows, "guid", &guids))
        return;
    wxString sQuestion;
    if (rows.size() == 1) {
        m_pModel->LoadRow(rows[0]);
        sQuestion = vhTextWith("msg-Check-del",
                               wxString::FromUTF8(m_pModel->GetRowText(rows[0], "row_header")));
    } else {
        sQuestion = wxString::Format("Delete - '%d' rows?", static_cast<int>(rows.size()));
    }
    if (vhMessageBox(sQuestion, g_f_Text("lbl-del"), wxYES_NO | wxICON_QUESTION | wxCENTRE, this) !=
        wxYES)
        return;
    // One transaction for all of them: a thousand rows go at once, and a failure leaves
    // every one of them where it was.
    g_oDbh.Do("BEGIN;\n");
    bool bDone = true;
    try {
        for (const std::string& sGuid : guids) {
            if (sGuid.empty())
                continue;
            CTcpDataTreeItem oRow;
            oRow.SetName("Row");
            oRow.SetAttr("table", "vh_row");
            oRow.SetAttr("guid", sGuid);
            if (!MarkRowDeleted(oRow, true)) {
                bDone = false;
                break;
            }
        }
        g_oDbh.Do(bDone ? "COMMIT;\n" : "ROLLBACK;\n");
    } catch (...) {
        try {
            g_oDbh.Do("ROLLBACK;\n");
        } catch (const std::exception&) {
        }
        throw;
    }
    m_pModel->LoadDataFromDb();
    const unsigned nCount = m_pModel->GetCount();
    if (nCount == 0) {
        LoadRowFull(std::string());
        ShowCurrentInFirstTab();
        return;
    }
    const unsigned nNext =
        std::min(static_cast<unsigned>(std::max(0, nCurrent - 1)), nCount - 1);
    m_pModel->LoadRow(nNext);
    SelectByGuid(m_pModel->GetRowText(nNext, "guid"));
}

void CvhDbFrame::OnOpenRowInNewTab()
{
    const int nRow = GetCurrentRow();
    if (nRow < 0)
        return;
    m_pModel->LoadRow(nRow);
    LoadRowFull(m_pModel->GetRowText(nRow, "guid"));
    if (CvhPanelRowContent* pTab = m_pContent->OpenInNewTab(m_oCurrent)) {
        ConnectKeys(pTab);
        ConnectKeys(pTab->GetInner());
    }
}

void CvhDbFrame::OnUpdateRowCommand(wxUpdateUIEvent& event)
{
    wxDataViewItemArray items;
    const bool bSelection = m_pList->GetSelections(items) > 0;
    const bool bCurrent = GetCurrentRow() >= 0;
    if (!bSelection) {
        event.Enable(false);
        return;
    }
    if (bCurrent) {
        event.Enable(true);
        return;
    }
    const int nId = event.GetId();
    event.Enable(std::find(std::begin(s_selectionOnlyIds), std::end(s_selectionOnlyIds), nId) !=
                 std::end(s_selectionOnlyIds));
}

void CvhDbFrame::OnUpdatePaste(wxUpdateUIEvent& event)
{
    bool bData = false;
    if (wxTheClipboard->Open()) {
        bData = wxTheClipboard->IsSupported(wxDataFormat("Strata::CTcpDataTreeItem"));
        wxTheClipboard->Close();
    }
    event.Enable(bData);
}

void CvhDbFrame::OnSafeTimer(wxTimerEvent& WXUNUSED(event))
{
    m_oTimer.Stop();
    // The background status check starts here once it exists.
    if (g_f_BirthdayRemindOn())
        ShowBirthdayReminders(false);
}

// --- the keyboard --------------------------------------------------------------------

void CvhDbFrame::MoveInList(int nKeyCode)
{
    const unsigned nCount = m_pModel->GetCount();
    if (nCount == 0)
        return;
    const int nRow = GetCurrentRow();
    if (nKeyCode == WXK_RETURN || nKeyCode == WXK_NUMPAD_ENTER) {
        if (nRow >= 0) {
            wxCommandEvent edit(wxEVT_MENU, ID_vhROW_EDIT);
            OnCommand(edit);
        }
        return;
    }
    int nNext = nRow < 0 ? 0 : nRow + (nKeyCode == WXK_UP ? -1 : 1);
    nNext = std::max(0, std::min(nNext, static_cast<int>(nCount) - 1));
    if (nNext != nRow)
        SelectRow(static_cast<unsigned>(nNext));
}

void CvhDbFrame::OnChar(wxKeyEvent& event)
{
    const int nKey = event.GetKeyCode();
    wxWindow* pFrom = wxDynamicCast(event.GetEventObject(), wxWindow);
    wxLogTrace(kTrace, "CvhDbFrame::OnChar key ='%d',  Id ='%d'", nKey,
               pFrom ? pFrom->GetId() : wxID_ANY);
    if (!IsListKey(nKey) || pFrom == m_pList) {
        event.Skip();
        return;
    }
    // Enter in the search box runs the search; elsewhere it opens the current record.
    if ((nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER) &&
        pFrom == m_pContent->m_pPanelBtn->m_pSearch) {
        event.Skip();
        return;
    }
    MoveInList(nKey);
}

void CvhDbFrame::OnHandlerGrid(wxKeyEvent& event)
{
    const int nKey = event.GetKeyCode();
    wxLogTrace(kTrace, "CvhDbFrame::OnHandlerGrid key ='%d',  Id ='%d'", nKey, m_pList->GetId());
    if (nKey == 1 || (nKey == 'A' && event.ControlDown())) {
        m_pList->SelectAll();
        return;
    }
    if (nKey == WXK_TAB || IsListKey(nKey)) {
        event.Skip();
        return;
    }
    wxSearchCtrl* pSearch = m_pContent->m_pPanelBtn->m_pSearch;
    const wxChar ch = event.GetUnicodeKey();
    if (nKey == WXK_BACK) {
        const wxString s = pSearch->GetValue();
        pSearch->ChangeValue(s.Left(s.length() > 0 ? s.length() - 1 : 0));
    } else if (ch != WXK_NONE && ch >= 32 && !event.ControlDown() && !event.AltDown()) {
        pSearch->ChangeValue(pSearch->GetValue() + ch);
    } else {
        // Paging, Home, End and the like stay with the list.
        event.Skip();
        return;
    }
    pSearch->SetFocus();
    pSearch->SetInsertionPointEnd();
}

// --- language ------------------------------------------------------------------------

void CvhDbFrame::Relabel()
{
    const char* const keys[] = {"lbl-type", "lbl-header", "lbl-date-update"};
    for (unsigned i = 0; i < 3 && i < m_pList->GetColumnCount(); ++i)
        m_pList->GetColumn(i)->SetTitle(g_f_Text(keys[i]));
}

void CvhDbFrame::OnLanguageChanged(wxCommandEvent& event)
{
    // The event reaches the main window's children only: the view re-labels its own.
    Relabel();
    m_pContent->m_pPanelBtn->Relabel();
    m_pContent->m_pPanelBtn->Layout();
    m_pTreeCategory->Relabel();
    m_pContent->ReloadTabs();
    event.Skip();
}

// --- the category tree and the record pages --------------------------------------------

void CvhDbFrame::ConnectPages()
{
    m_pTreeCategory->SetShowSubCategory(m_pContent->m_pPanelBtn->m_pSubCategory->GetValue());
    m_sSelectedKey = m_pTreeCategory->GetSelectedKey();
    Bind(
        wxEVT_TREE_SEL_CHANGED,
        [this](wxTreeEvent& WXUNUSED(event)) {
            m_sSelectedKey = m_pTreeCategory->GetSelectedKey();
            OnCategoryChanged();
        },
        ID_vhCATEGORY_CHANGED);
    // A category link on a page.
    Bind(vhEVT_CATEGORY_SELECT, [this](wxCommandEvent& event) {
        m_pTreeCategory->SelectCategory(Utf8(event.GetString()));
    });
    // Pages show the paths of their categories.
    Bind(vhEVT_CATEGORY_TREE_CHANGED,
         [this](wxCommandEvent& WXUNUSED(event)) { m_pContent->ReloadTabs(); });
    Bind(vhEVT_ROWS_CHANGED, [this](wxCommandEvent& WXUNUSED(event)) { RefreshAfterStore(); });
    Bind(vhEVT_HISTORY_RESTORED, [this](wxCommandEvent& event) {
        if (event.GetInt() == 1)
            RefreshAfterStore();
    });
    Bind(vhEVT_ROW_EDIT, [this](wxCommandEvent& event) {
        const CTcpDataTreeItem* pRow = m_oCurrent.FindChild("Row");
        if (pRow && pRow->GetChildText("guid") == Utf8(event.GetString())) {
            wxCommandEvent edit(wxEVT_MENU, ID_vhROW_EDIT);
            OnCommand(edit);
        }
    });

    // Selected records leave the list as a row container; dropped on the tab book they
    // open in tabs of their own.
    m_pList->EnableDragSource(CvhTreeDataObject::Format());
    m_pList->Bind(wxEVT_DATAVIEW_ITEM_BEGIN_DRAG, [this](wxDataViewEvent& event) {
        std::vector<unsigned> rows = GetSelectedRows();
        if (rows.empty() && event.GetItem().IsOk())
            rows.push_back(m_pModel->GetRow(event.GetItem()));
        std::vector<std::string> guids;
        for (unsigned nRow : rows) {
            m_pModel->LoadRow(nRow);
            guids.push_back(m_pModel->GetRowText(nRow, "guid"));
        }
        CTcpDataTreeItem oContainer;
        CvhTreeDataObject::MakeRecordContainer(guids, oContainer);
        if (!oContainer.FindChild("vh_row")->GetFirstChild()) {
            event.Veto();
            return;
        }
        event.SetDataObject(new CvhTreeDataObject(oContainer));
    });
    m_pContent->m_pNotebook->SetDropTarget(new CvhDropTargetTabs(m_pContent->m_pNotebook));
}

void CvhDbFrame::RefreshAfterStore()
{
    const CTcpDataTreeItem* pRow = m_oCurrent.FindChild("Row");
    const std::string sGuid = pRow ? pRow->GetChildText("guid") : std::string();
    m_pContent->ReloadTabs();
    Search();
    if (!sGuid.empty())
        SelectByGuid(sGuid);
}
