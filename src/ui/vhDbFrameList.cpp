// The safe view's list: the search, the sorting, the selection and the current record.
#include <wx/log.h>

#include <algorithm>
#include <memory>

#include "store/vhRecords.h"
#include "store/vhSearch.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDbFrame.h"
#include "ui/vhIds.h"
#include "ui/vhListPageSource.h"
#include "ui/vhModal.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhPanelContent.h"
#include "zel-lib/src/zelDataModel.h"

using Strata::CTcpDataTreeItem;

namespace {
const char* const kTrace = "vhDbFrame";

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}
}  // namespace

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

bool CvhDbFrame::LoadRecord(const std::string& sGuid, CTcpDataTreeItem& oRecord)
{
    try {
        return g_f_LoadRecord(sGuid, oRecord);
    } catch (const std::exception& e) {
        oRecord.Clear();
        oRecord.SetName("Record");
        vhShowError(e, this);
        return false;
    }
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
        m_oCurrent.SetChildText("SearchKey", Utf8(m_pContent->m_pPanelBtn->m_pSearch->GetValue()));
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
    ShowRow(nRow);
}

void CvhDbFrame::ShowRow(unsigned nRow)
{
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
    // The event names the first selected row; the commands act on the current row, and
    // the list's tab shows what they act on.
    wxDataViewItem item = m_pList->GetCurrentItem();
    if (!item.IsOk())
        item = event.GetItem();
    if (!item.IsOk())
        return;
    ShowRow(m_pModel->GetRow(item));
}

void CvhDbFrame::OnItemActivated(wxDataViewEvent& WXUNUSED(event))
{
    wxCommandEvent edit(wxEVT_MENU, ID_vhROW_EDIT);
    OnCommand(edit);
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
