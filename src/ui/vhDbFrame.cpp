/*
 * Builds the view of the open safe: a splitter with the category panel on the left and the content
 * panel, whose list shows the records, on the right. The constructor wires key handlers, list
 * events, menu commands and update-UI handlers, sets m_bReady only after all of them, runs the
 * first Search, restores tabs and starts a one-shot timer. SaveState writes the sub-category
 * option, the tabs and the persistent layouts once, guarded by m_bStateSaved, and the destructor
 * calls it. Cursor keys and Enter from anywhere in the view are steered to the list, and
 * characters typed in the list go to the search box.
 */
#include "ui/vhDbFrame.h"

#include <wx/config.h>
#include <wx/log.h>
#include <wx/persist.h>
#include <wx/sizer.h>

#include <algorithm>

#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowContainer.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhEvents.h"
#include "ui/vhIds.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhPanelContent.h"
#include "ui/vhPanelRowContent.h"
#include "wxExt/src/wxExtResources.h"
#include "zel-lib/src/zelDataModel.h"
#include "zel-lib/src/zelPersistentDataView.h"
#include "zel-lib/src/zelPersistentSplitter.h"

using Strata::CTcpDataTreeItem;

namespace {
const char* const kTrace = "vhDbFrame";
// Config path of the show-sub-category check box; read in the constructor with true as default and
// written by SaveState.
const char* const kShowSubCategoryKey = "/Persistent_Options/ShowSubCategory";

// Commands that are enabled by the list's selection and current row.
const int s_rowIds[] = {ID_vhROW_EDIT,         ID_vhROW_DEL,         ID_vhCOPY,
                        ID_vhSEND_BY_EMAIL,    ID_vhROW_OPEN_IN_TAB, ID_vhSELECT_ALL,
                        ID_vhSAVE_ROWS_TO_FILE, ID_vhEXPORT_VCARD};

// The keys forwarded to the list: Return and numpad Enter open the current record, Up and Down
// move the current row.
bool IsListKey(int nKey)
{
    return nKey == WXK_RETURN || nKey == WXK_UP || nKey == WXK_DOWN || nKey == WXK_NUMPAD_ENTER;
}
}  // namespace

CvhDbFrame::CvhDbFrame(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "DbFrame"),
      m_oTimer(this)
{
    // The guid is read once; the frame and its content panel stay bound to the safe open at
    // construction.
    m_sDbguid = g_f_OpenSafeDbguid();
    m_oCurrent.SetName("Record");

    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH, "SplitterV");
    m_pSplitter->SetMinimumPaneSize(100);
    m_pTreeCategory = new CqpPanelTreeCategory(m_pSplitter);
    m_pCategoryPanel = m_pTreeCategory;
    // The content panel loads records through this frame's LoadRecord, given a guid and a tree to
    // fill.
    m_pContent = new CvhPanelContent(m_pSplitter, m_sDbguid,
                                     [this](const std::string& sGuid, CTcpDataTreeItem& oRecord) {
                                         return LoadRecord(sGuid, oRecord);
                                     });
    m_pSplitter->SplitVertically(m_pCategoryPanel, m_pContent, 220);
    zelPersistentSplitter::RegisterAndRestore(m_pSplitter);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pSplitter, 1, wxEXPAND);
    SetSizer(pSizer);
    // m_pList aliases the content's list; BuildList and the bindings below use it.
    m_pList = m_pContent->m_pList;

    // Cursor keys and Enter typed anywhere in the view move in the list; typing in the
    // list goes to the search box.
    CvhPanelBtn* pBtn = m_pContent->m_pPanelBtn;
    ConnectKeys(pBtn->m_pSearch);
    ConnectKeys(m_pContent);
    ConnectKeys(m_pContent->m_pNotebook);
    ConnectKeys(pBtn);
    ConnectKeys(m_pContent->GetListTab());
    ConnectKeys(m_pContent->GetListTab()->GetInner());
    // Characters typed in the list itself go to OnHandlerGrid, which feeds the search box.
    m_pList->Bind(wxEVT_CHAR, &CvhDbFrame::OnHandlerGrid, this);

    BuildList();

    // Get(false) does not create a config object; without one the option falls back to true.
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
    for (int id : {ID_vhROW_NEW,
                   ID_vhROW_NEW_NOTE,
                   ID_vhROW_NEW_CONTACT,
                   ID_vhROW_NEW_URL,
                   ID_vhROW_NEW_CCARD,
                   ID_vhROW_EDIT,
                   ID_vhROW_CLONE,
                   ID_vhROW_DEL,
                   ID_vhROW_OPEN_IN_TAB,
                   ID_vhSELECT_ALL,
                   ID_vhCOPY,
                   ID_vhPASTE,
                   ID_vhSAVE_ROWS_TO_FILE,
                   ID_vhLOAD_ROWS_FROM_FILE,
                   ID_vhEXPORT_VCARD,
                   ID_vhIMPORT_VCARD,
                   ID_vhSEND_BY_EMAIL,
                   ID_vhHISTORY,
                   ID_vhOPTIONS_PROFILE,
                   ID_vhCHANGE_PASSWD,
                   ID_vhSHOW_BIRTHDAY,
                   ID_vhSYNC_USB,
                   ID_vhSYNC_WEB,
                   ID_vhSYNC_GOOGLE,
                   ID_vhSYNC_OUTLOOK,
                   ID_vhSYNC_CARDDAV})
        Bind(wxEVT_MENU, &CvhDbFrame::OnCommand, this, id);
    for (int id : s_rowIds)
        Bind(wxEVT_UPDATE_UI, &CvhDbFrame::OnUpdateRowCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &CvhDbFrame::OnUpdatePaste, this, ID_vhPASTE);
    Bind(wxEVT_TIMER, &CvhDbFrame::OnSafeTimer, this, m_oTimer.GetId());
    Bind(vhEVT_LANGUAGE_CHANGED, &CvhDbFrame::OnLanguageChanged, this);

    ConnectPages();

    // m_bReady is set only after every binding, just before the first Search fills the list.
    m_bReady = true;
    Search();
    m_pContent->RestoreTabs();
    // Tabs restored above also need the key handler; the list tab was connected earlier and is
    // skipped so it is not bound twice.
    for (size_t i = 0; i < m_pContent->m_pNotebook->GetPageCount(); ++i) {
        CvhPanelRowContent* pTab = m_pContent->GetTab(i);
        if (pTab != m_pContent->GetListTab()) {
            ConnectKeys(pTab);
            ConnectKeys(pTab->GetInner());
        }
    }
    // Fires OnSafeTimer once, a second after construction.
    m_oTimer.StartOnce(1000);
}

CvhDbFrame::~CvhDbFrame()
{
    SaveState();
}

// The first call stops the timer and writes the option, the tabs and the layouts; later calls, the
// destructor's included, only stop the timer.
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
    // Only windows the persistence manager still knows are saved, so a window that was never
    // registered is left out.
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
    // Each row type's icon is registered under its name, so the type column can show a bitmap per
    // row.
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

// --- the keyboard --------------------------------------------------------------------

void CvhDbFrame::MoveInList(int nKeyCode)
{
    // With an empty model no key does anything, not even Enter.
    const unsigned nCount = m_pModel->GetCount();
    if (nCount == 0)
        return;
    const int nRow = GetCurrentRow();
    // Enter becomes a synthetic ID_vhROW_EDIT menu event sent straight to OnCommand, and only when
    // there is a current row.
    if (nKeyCode == WXK_RETURN || nKeyCode == WXK_NUMPAD_ENTER) {
        if (nRow >= 0) {
            wxCommandEvent edit(wxEVT_MENU, ID_vhROW_EDIT);
            OnCommand(edit);
        }
        return;
    }
    // With no current row (-1) either arrow selects row 0; otherwise Up steps back and Down
    // forward, clamped to the ends, e.g. Up on row 0 stays 0 and selects nothing new, Down on the
    // last of 5 rows stays at 4.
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
    // Other keys, and any key from the list itself, pass on unchanged; the list moves its own
    // current row.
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
    // Ctrl+A, whether it arrives as code 1 or as 'A' with Ctrl held, selects all rows and is
    // consumed.
    if (nKey == 1 || (nKey == 'A' && event.ControlDown())) {
        m_pList->SelectAll();
        return;
    }
    // Tab and the list keys stay with the list so it keeps its own navigation.
    if (nKey == WXK_TAB || IsListKey(nKey)) {
        event.Skip();
        return;
    }
    wxSearchCtrl* pSearch = m_pContent->m_pPanelBtn->m_pSearch;
    const wxChar ch = event.GetUnicodeKey();
    // Backspace drops the last character of the search text and leaves an empty box empty;
    // ChangeValue sets the text without sending a text event.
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
    // Focus moves to the search box with the caret at the end, so further typing goes there
    // directly.
    pSearch->SetFocus();
    pSearch->SetInsertionPointEnd();
}

// --- language ------------------------------------------------------------------------

void CvhDbFrame::Relabel()
{
    const char* const keys[] = {"lbl-type", "lbl-header", "lbl-date-update"};
    // The three titles follow column indexes 0 to 2, the order BuildList appends them; the column
    // count bounds the loop when the list has fewer columns.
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
    // Skipping lets other handlers of the event run too.
    event.Skip();
}
