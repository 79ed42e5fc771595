// The safe view's commands, its context menu, and what it hears from the category tree,
// the record pages and records dragged from its list.
#include <wx/clipbrd.h>
#include <wx/menu.h>

#include <algorithm>

#include "store/vhBirthday.h"
#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhRowContainer.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgBase.h"
#include "ui/vhDlgChangePass.h"
#include "ui/vhDlgHistoryAllRows.h"
#include "ui/vhDlgSafeProfile.h"
#include "ui/vhDlgSyncBase.h"
#include "ui/vhDlgSyncCardDav.h"
#include "ui/vhDlgSyncGoogle.h"
#include "ui/vhDlgSyncOutlook.h"
#include "ui/vhDlgSyncUsb.h"
#include "ui/vhDlgSyncWeb.h"
#include "ui/vhDropTargetTabs.h"
#include "ui/vhEvents.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhPageEvents.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhPanelContent.h"
#include "ui/vhPanelRowContent.h"
#include "ui/vhRowTransfer.h"
#include "ui/vhSafeThreadGetStatus.h"
#include "ui/vhTip.h"
#include "ui/vhTreeDataObject.h"
#include "ui/vhVCardTransfer.h"
#include "wxExt/src/wxExtResources.h"
#include "zel-lib/src/zelDataModel.h"

using Strata::CTcpDataTreeItem;

namespace {
// Commands that need a selection; the first group also a current row.
const int s_selectionOnlyIds[] = {ID_vhCOPY, ID_vhSEND_BY_EMAIL, ID_vhSAVE_ROWS_TO_FILE,
                                  ID_vhROW_DEL, ID_vhEXPORT_VCARD};

// Turns a wxString into a std::string in UTF-8, the form the store's keys and guids take here.
std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}
}  // namespace

// The editor gets the record's type from the "row_type_name" text of its "Row" child, or an empty
// type when the record has no "Row". Any std::exception thrown while building or showing the
// dialog is shown to the user and returned as wxID_CANCEL, so callers treat it as nothing saved.
int CvhDbFrame::RunEditor(CTcpDataTreeItem& oRecord)
{
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    try {
        CvhDlgBase dlg(this, pRow ? pRow->GetChildText("row_type_name") : std::string(), oRecord);
        return dlg.ShowModal();
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return wxID_CANCEL;
    }
}

// The new record is filed under m_sCategoryKey, which Search leaves empty while the tree's root is
// selected. Only ID_vhSAVE from the editor goes on; any other result drops the record.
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
    // Search refills the list from the current search box and category, and SelectRow(0) then
    // loads and shows the first row.
    Search();
    SelectRow(0);
}

void CvhDbFrame::OnCommand(wxCommandEvent& event)
{
    const int nRow = GetCurrentRow();
    // The current row's guid is read once, before the switch, and is empty when no row is current.
    // The row is loaded into the model before its text is read, the order kept at every read of
    // row text in this view.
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
            // LoadRowFull refills m_oCurrent. A record that could not be read has no "Row" child,
            // and the edit stops there.
            LoadRowFull(sGuid);
            if (!m_oCurrent.FindChild("Row"))
                break;
            // After a save the model is reloaded and the row is found again by guid. SelectByGuid
            // reloads m_oCurrent from the safe, so RefreshTabs then gets the stored version for
            // every tab that shows this guid.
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
            // The clone is edited as a record of its own. After a save, its guid (not the
            // source's) picks the row to select.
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
            // The profile dialog returns true when it changed something. The main window then
            // hears vhEVT_SAFES_CHANGED with this safe's dbguid in UTF-8, sent through
            // ProcessWindowEvent so it can travel up the parent chain.
            if (CvhDlgSafeProfile::Run(this)) {
                wxCommandEvent changed(vhEVT_SAFES_CHANGED, GetId());
                changed.SetEventObject(this);
                changed.SetString(wxString::FromUTF8(m_sDbguid));
                ProcessWindowEvent(changed);
            }
            break;
        case ID_vhCHANGE_PASSWD:
            CvhDlgChangePass::Run(this);
            break;
        case ID_vhSHOW_BIRTHDAY:
            ShowBirthdayReminders(true);
            break;
        case ID_vhHISTORY:
            // The list is refreshed only when the history dialog reports a change.
            if (CvhDlgHistoryAllRows::Run(this))
                RefreshAfterStore();
            break;
        case ID_vhSYNC_USB: {
            // The views reload on the dialog's vhEVT_SYNC_FINISHED.
            CvhDlgSyncUsb dlg(this);
            dlg.ShowModal();
            break;
        }
        case ID_vhSYNC_WEB: {
            CvhDlgSyncWeb dlg(this);
            dlg.ShowModal();
            break;
        }
        // Records by the clipboard, row files and e-mail: the selected ones go out, and
        // what comes in is filed also under the selected category.
        case ID_vhCOPY:
        case ID_vhSAVE_ROWS_TO_FILE:
        case ID_vhEXPORT_VCARD:
        case ID_vhSEND_BY_EMAIL: {
            std::vector<std::string> guids;
            // GetSelectedRows returns ascending row numbers, so the guids go out in list order.
            // Nothing happens when the lookup fails or nothing is selected.
            if (!m_pModel->GetColumnOfRows(GetSelectedRows(), "guid", &guids) || guids.empty())
                break;
            if (event.GetId() == ID_vhCOPY)
                vhRowTransfer::Copy(this, guids);
            else if (event.GetId() == ID_vhSAVE_ROWS_TO_FILE)
                vhRowTransfer::SaveToFile(this, guids);
            else if (event.GetId() == ID_vhEXPORT_VCARD)
                vhVCardTransfer::ExportToFile(this, guids);
            else
                vhRowTransfer::SendByEmail(this, guids);
            break;
        }
        case ID_vhPASTE:
            // Pasted records are filed under the tree's selected key as it stands. The list is
            // refreshed only when at least one record came in.
            if (vhRowTransfer::Paste(this, m_sSelectedKey) > 0)
                RefreshAfterStore();
            break;
        case ID_vhLOAD_ROWS_FROM_FILE:
            if (vhRowTransfer::LoadFromFile(this, m_sSelectedKey) > 0)
                RefreshAfterStore();
            break;
        case ID_vhSYNC_OUTLOOK: {
            // The views reload on the dialog's vhEVT_SYNC_FINISHED.
            CvhDlgSyncOutlook dlg(this);
            dlg.ShowModal();
            break;
        }
        case ID_vhSYNC_GOOGLE:
            CvhDlgSyncGoogle::Run(this);
            break;
        case ID_vhSYNC_CARDDAV:
            CvhDlgSyncCardDav::Run(this);
            break;
        case ID_vhIMPORT_VCARD:
            if (vhVCardTransfer::ImportFromFile(this, m_sSelectedKey) > 0)
                RefreshAfterStore();
            break;
        default:
            // The synchronisations arrive with their own windows.
            break;
    }
}

void CvhDbFrame::OnRowDel()
{
    // Nothing is deleted when the selection is empty, or when it holds a single row and no row is
    // current.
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
        // For a single record the question names its header; the row is loaded first so its text
        // can be read.
        sQuestion = vhTextWith("msg-Check-del",
                               wxString::FromUTF8(m_pModel->GetRowText(rows[0], "row_header")));
    } else {
        sQuestion = wxString::Format("Delete - '%d' rows?", static_cast<int>(rows.size()));
    }
    if (vhMessageBox(sQuestion, g_f_Text("lbl-del"), wxYES_NO | wxICON_QUESTION | wxCENTRE, this) !=
        wxYES)
        return;
    // All of them or none: a failure leaves every one of them where it was.
    try {
        // When trashing fails, the error is shown and the list is reloaded all the same, so it
        // shows what the safe holds.
        g_f_TrashRecords(guids);
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
    m_pModel->LoadDataFromDb();
    const unsigned nCount = m_pModel->GetCount();
    // An empty list leaves an empty current record, shown in tab 0.
    if (nCount == 0) {
        LoadRowFull(std::string());
        ShowCurrentInFirstTab();
        return;
    }
    // The selection lands one row above the old current row, clamped to the list. Example: current
    // row 5 and 3 rows left gives min(4, 2) = 2. With no current row, max(0, -2) gives row 0.
    const unsigned nNext = std::min(static_cast<unsigned>(std::max(0, nCurrent - 1)), nCount - 1);
    m_pModel->LoadRow(nNext);
    SelectByGuid(m_pModel->GetRowText(nNext, "guid"));
}

void CvhDbFrame::OnOpenRowInNewTab()
{
    // With no current row the command does nothing.
    const int nRow = GetCurrentRow();
    if (nRow < 0)
        return;
    m_pModel->LoadRow(nRow);
    LoadRowFull(m_pModel->GetRowText(nRow, "guid"));
    // The tab gets m_oCurrent, the record just reloaded. Both the new tab and its inner window go
    // through ConnectKeys, as the view's other windows do.
    if (CvhPanelRowContent* pTab = m_pContent->OpenInNewTab(m_oCurrent)) {
        ConnectKeys(pTab);
        ConnectKeys(pTab->GetInner());
    }
}

void CvhDbFrame::OnUpdateRowCommand(wxUpdateUIEvent& event)
{
    wxDataViewItemArray items;
    // The rule runs in three steps. With no selection, every row command is disabled. With a
    // current row, all are enabled. With a selection but no current row, only the ids in
    // s_selectionOnlyIds are enabled: for example Copy stays on while Edit goes off.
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
    // When the clipboard cannot be opened, Paste stays disabled. The clipboard is closed right
    // after the check so other programs can use it.
    if (wxTheClipboard->Open()) {
        // Paste is offered only for the clipboard format registered under the record tree's name.
        bData = wxTheClipboard->IsSupported(wxDataFormat("Strata::CTcpDataTreeItem"));
        wxTheClipboard->Close();
    }
    event.Enable(bData);
}

void CvhDbFrame::OnContextMenu(wxDataViewEvent& event)
{
    // The menu's commands work on the row clicked, which the native list selects
    // without moving its keyboard row there.
    const wxDataViewItem item = event.GetItem();
    if (item.IsOk() && m_pList->GetCurrentItem() != item)
        m_pList->SetCurrentItem(item);
    wxMenu oMenu;
    // A menu item gets an icon only when its bitmap loads; otherwise it shows just its text.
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
    // After AppendSubMenu, the submenu belongs to oMenu and goes with it.
    oMenu.AppendSubMenu(pNew, g_f_Text("mnu-add-row"));
    add(&oMenu, ID_vhROW_EDIT, "mnu-edit-row");
    add(&oMenu, ID_vhROW_CLONE, "mnu-clone-row");
    add(&oMenu, ID_vhROW_DEL, "mnu-del-row");
    add(&oMenu, ID_vhCOPY, "mnu-copy");
    add(&oMenu, ID_vhPASTE, "mnu-paste");
    add(&oMenu, ID_vhSAVE_ROWS_TO_FILE, "lbl-Save-Sels-Rows-To-File");
    add(&oMenu, ID_vhLOAD_ROWS_FROM_FILE, "lbl-Load-Rows-From-File");
    add(&oMenu, ID_vhEXPORT_VCARD, "lbl-Export-VCard");
    add(&oMenu, ID_vhIMPORT_VCARD, "lbl-Import-VCard");
    add(&oMenu, ID_vhSEND_BY_EMAIL, "mnu-send-by-email");
    add(&oMenu, ID_vhSELECT_ALL, "mnu-select-all");
    add(&oMenu, ID_vhHISTORY, "lbl-History");
    m_pList->PopupMenu(&oMenu);
}

void CvhDbFrame::OnSafeTimer(wxTimerEvent& WXUNUSED(event))
{
    // Stopping first makes each start of the timer fire once. The status check runs only while a
    // safe is open.
    m_oTimer.Stop();
    if (g_pGlobals->m_pCurSafeInfo)
        vhStartStatusCheck(g_pGlobals->m_pCurSafeInfo->GetChildText("dbguid"));
    if (g_f_BirthdayRemindOn())
        ShowBirthdayReminders(false);
}

// --- the category tree and the record pages --------------------------------------------

void CvhDbFrame::ConnectPages()
{
    // Before any event is bound, the tree takes the sub-category box's state and the view takes
    // the tree's selected key, so the first Search sees both.
    m_pTreeCategory->SetShowSubCategory(m_pContent->m_pPanelBtn->m_pSubCategory->GetValue());
    m_sSelectedKey = m_pTreeCategory->GetSelectedKey();
    Bind(
        wxEVT_TREE_SEL_CHANGED,
        [this](wxTreeEvent& WXUNUSED(event)) {
            // The key is read from the tree before OnCategoryChanged, which clears the search box
            // and searches with it.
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
    Bind(vhEVT_SYNC_FINISHED, [this](wxCommandEvent& WXUNUSED(event)) {
        m_pTreeCategory->Reload();
        RefreshAfterStore();
    });
    Bind(vhEVT_HISTORY_RESTORED, [this](wxCommandEvent& event) {
        // Only a restore that reports 1 in its int refreshes the list.
        if (event.GetInt() == 1)
            RefreshAfterStore();
    });
    // The history pages name their entries; the list shows the records anew all the same.
    Bind(vhEVT_HISTORY_CLEARED, [this](wxCommandEvent& WXUNUSED(event)) { RefreshAfterStore(); });
    Bind(vhEVT_ROW_EDIT, [this](wxCommandEvent& event) {
        const CTcpDataTreeItem* pRow = m_oCurrent.FindChild("Row");
        // A page's edit request is acted on only when it names the record now loaded, because
        // ID_vhROW_EDIT edits the current row.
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
        // When nothing is selected, the dragged row alone is taken.
        if (rows.empty() && event.GetItem().IsOk())
            rows.push_back(m_pModel->GetRow(event.GetItem()));
        std::vector<std::string> guids;
        for (unsigned nRow : rows) {
            m_pModel->LoadRow(nRow);
            guids.push_back(m_pModel->GetRowText(nRow, "guid"));
        }
        CTcpDataTreeItem oContainer;
        try {
            // If building the container throws, the drag is vetoed and the error shown.
            g_f_MakeRowContainer(guids, oContainer);
        } catch (const std::exception& e) {
            event.Veto();
            vhShowError(e, this);
            return;
        }
        // A container whose "vh_row" has no child holds no record, so the drag is vetoed.
        if (!oContainer.FindChild("vh_row")->GetFirstChild()) {
            event.Veto();
            return;
        }
        // The event takes the new data object.
        event.SetDataObject(new CvhTreeDataObject(oContainer));
    });
    // Records dropped on the tab book are handled by its drop target, which opens them in tabs.
    m_pContent->m_pNotebook->SetDropTarget(new CvhDropTargetTabs(m_pContent->m_pNotebook));
}

void CvhDbFrame::RefreshAfterStore()
{
    const CTcpDataTreeItem* pRow = m_oCurrent.FindChild("Row");
    // The guid is taken first, because Search selects row 0 and reloads m_oCurrent, which would
    // lose the record the user was on.
    const std::string sGuid = pRow ? pRow->GetChildText("guid") : std::string();
    m_pContent->ReloadTabs();
    Search();
    // With no record before, the selection Search made stays; a guid no longer in the list leaves
    // row 0 selected.
    if (!sGuid.empty())
        SelectByGuid(sGuid);
}
