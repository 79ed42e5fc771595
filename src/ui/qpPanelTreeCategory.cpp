/*
 * A category tree in two modes: in kModeList the selection drives what is listed and user
 * categories can be dragged, in kModeCheck each category has a box that writes into the edited
 * record's list of categories. Reload always rebuilds from scratch: a root item, the user's tree
 * filtered by the search text, then the built-in categories. m_sKeyToSelect carries the wanted
 * selection across refills, and m_bFilling keeps the selection changes made while filling from
 * counting as the user's. Commands change the store, then queue vhEVT_CATEGORY_RELOAD instead of
 * refilling at once. In list mode the expanded items and the selection are kept in wxConfig under
 * a path per safe.
 */
#include "ui/qpPanelTreeCategory.h"

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <unicode/uchar.h>

#include "store/vhBackup.h"
#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/qpTreeCategoryData.h"
#include "ui/vhDlgHistoryCategoryTree.h"
#include "ui/vhEvents.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhPageEvents.h"
#include "ui/vhRowTransfer.h"
#include "ui/vhTip.h"
#include "ui/vhTreeDataObject.h"
#include "ui/wxDropTargetCateg.h"

using Strata::CTcpDataTreeItem;

namespace {

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// Lower case in every script, whatever the locale of the process.
wxString LowerCase(const wxString& s)
{
    // Lower-cases one code point at a time with ICU's u_tolower, so "ÄB" becomes "äb" and the
    // length stays the same.
    wxString sOut;
    sOut.reserve(s.length());
    for (const wxUniChar c : s)
        sOut += wxUniChar(static_cast<wxUint32>(u_tolower(static_cast<UChar32>(c.GetValue()))));
    return sOut;
}

// The category of the key in the user's tree; the root for "0"; null elsewhere.
CTcpDataTreeItem* UserCategory(const std::string& sKey)
{
    CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    // The root key is checked first so that it yields the whole tree rather than a search result;
    // an empty key gives null.
    if (sKey == g_szCategoryRootKey)
        return pRoot;
    return sKey.empty() ? nullptr : FindCategoryIn(pRoot, sKey);
}

// The edited record's list of categories (created when missing).
CTcpDataTreeItem* RecordCategories(CTcpDataTreeItem* pRecord)
{
    CTcpDataTreeItem* pRow = pRecord ? pRecord->FindChild("Row") : nullptr;
    // Null without a record or without its Row child.
    return pRow ? pRow->GetChild("row_data_tree")->GetChild("categorys") : nullptr;
}

}  // namespace

CqpPanelTreeCategory::CqpPanelTreeCategory(wxWindow* pParent, EMode nMode,
                                           CTcpDataTreeItem* pRecord)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              "PanelTreeCategory"),
      m_nMode(nMode),
      m_pRecord(pRecord)
{
    // Taken once: ConfPath keeps using this safe's guid even if another safe is opened later.
    m_sDbguid = g_f_OpenSafeDbguid();

    m_pSearch = new wxSearchCtrl(this, ID_vhSEARCH_CATEGORY, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "SearchCategory");
    m_pSearch->ShowCancelButton(true);
    // Check boxes only in check mode.
    m_pTree = new CqpTreeCategory(this, nMode == kModeCheck);
    // Narrow enough for the three of them to fit a narrow pane.
    m_pAdd = new wxButton(this, ID_vhCATEGORY_ADD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT);
    m_pEdit = new wxButton(this, ID_vhCATEGORY_EDIT, wxEmptyString, wxDefaultPosition,
                           wxDefaultSize, wxBU_EXACTFIT);
    m_pDel = new wxButton(this, ID_vhCATEGORY_DEL, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT);

    m_pButtons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* p : {m_pAdd, m_pEdit, m_pDel})
        m_pButtons->Add(p, 1, wxEXPAND | wxRIGHT | wxTOP, 2);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pSearch, 0, wxEXPAND | wxBOTTOM, 2);
    pSizer->Add(m_pTree, 1, wxEXPAND);
    pSizer->Add(m_pButtons, 0, wxEXPAND);
    SetSizer(pSizer);

    m_pSearch->Bind(wxEVT_TEXT, &CqpPanelTreeCategory::OnSearchText, this);
    // Clear sends wxEVT_TEXT, so cancelling the search also refills the tree through OnSearchText.
    m_pSearch->Bind(wxEVT_SEARCH_CANCEL, [this](wxCommandEvent&) { m_pSearch->Clear(); });
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, &CqpPanelTreeCategory::OnSelChanged, this);
    m_pTree->Bind(wxEVT_TREE_ITEM_MENU, &CqpPanelTreeCategory::OnItemMenu, this);
    m_pTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CqpPanelTreeCategory::OnStateClick, this);
    for (int nId : {ID_vhCATEGORY_ADD, ID_vhCATEGORY_EDIT, ID_vhCATEGORY_DEL})
        Bind(wxEVT_BUTTON, &CqpPanelTreeCategory::OnCommand, this, nId);
    for (int nId : {ID_vhCATEGORY_ADD, ID_vhCATEGORY_EDIT, ID_vhCATEGORY_DEL,
                    ID_vhCOPY_ROWS_FROM_CATEGORY, ID_vhPASTE_ROWS_TO_CATEGORY,
                    ID_vhSAVE_ROWS_FROM_CATEGORY, ID_vhLOAD_ROWS_TO_CATEGORY, ID_vhSEND_BY_EMAIL,
                    ID_vhBACKUP_CATEGORY_TREE, ID_vhRESTORE_CATEGORY_TREE, ID_vhHISTORY_CATEGORY})
        Bind(wxEVT_MENU, &CqpPanelTreeCategory::OnCommand, this, nId);
    Bind(vhEVT_CATEGORY_RELOAD, &CqpPanelTreeCategory::OnReloadEvent, this);
    Bind(vhEVT_LANGUAGE_CHANGED, &CqpPanelTreeCategory::OnLanguageChanged, this);
    // Skip lets the default sizing go on after the buttons are arranged.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        ArrangeButtons();
        event.Skip();
    });

    // Check mode starts with an empty m_sKeyToSelect, which Reload treats as the root.
    if (m_nMode == kModeList) {
        m_pTree->Bind(wxEVT_TREE_BEGIN_DRAG, &CqpPanelTreeCategory::OnBeginDrag, this);
        m_pTree->Bind(wxEVT_TREE_END_DRAG, &CqpPanelTreeCategory::OnEndDrag, this);
        m_pTree->SetDropTarget(new wxDropTargetCateg(this));
        wxConfigBase* pConf = wxConfigBase::Get(false);
        // Without a config, or nothing stored, the root is selected.
        m_sKeyToSelect = pConf ? Utf8(pConf->Read(ConfPath() + "Selected", g_szCategoryRootKey))
                               : std::string(g_szCategoryRootKey);
    }
    // Relabel does the first fill.
    Relabel();
}

CqpPanelTreeCategory::~CqpPanelTreeCategory()
{
    // Saves expansion and selection while the tree still exists.
    RememberState();
}

wxString CqpPanelTreeCategory::ConfPath() const
{
    // Example: safe "X" stores its selection under
    // "/Persistent_Options/X/qpPanelTreeCategory/Selected".
    return "/Persistent_Options/" + wxString::FromUTF8(m_sDbguid) + "/qpPanelTreeCategory/";
}

bool CqpPanelTreeCategory::IsUserCategory(const std::string& sKey) const
{
    // False for the root and for built-in keys, since UserCategory searches only the user's tree.
    return sKey != g_szCategoryRootKey && UserCategory(sKey) != nullptr;
}

// --- filling -----------------------------------------------------------------------------

bool CqpPanelTreeCategory::Shows(const CTcpDataTreeItem* pCategory, const wxString& sSearch) const
{
    // A word of the title that starts with the search text.
    const wxString sTitle = LowerCase(wxString::FromUTF8(pCategory->GetText()));
    // sSearch is already lower-cased by Reload. Example: "ma" matches "Big Mail" (after a space)
    // but not "Email" (after "e"); a category is also shown when any descendant matches.
    for (size_t nPos = sTitle.find(sSearch); nPos != wxString::npos;
         nPos = sTitle.find(sSearch, nPos + 1)) {
        if (nPos == 0 || sTitle[nPos - 1] == ' ')
            return true;
    }
    for (const CTcpDataTreeItem* p = pCategory->GetFirstChild(); p; p = p->GetNext())
        if (Shows(p, sSearch))
            return true;
    return false;
}

void CqpPanelTreeCategory::Fill(const wxTreeItemId& parent, CTcpDataTreeItem* pFirst,
                                const wxString& sSearch, bool bOnlyFirst)
{
    wxConfigBase* pConf = wxConfigBase::Get(false);
    // Check states are read only in check mode.
    CTcpDataTreeItem* pChecks = m_nMode == kModeCheck ? RecordCategories(m_pRecord) : nullptr;
    // bOnlyFirst adds pFirst alone without its siblings, used for one built-in category at a time.
    for (CTcpDataTreeItem* p = pFirst; p; p = bOnlyFirst ? nullptr : p->GetNext()) {
        if (!sSearch.empty() && !Shows(p, sSearch))
            continue;
        const std::string sKey = p->GetName();
        const wxTreeItemId item =
            m_pTree->AddCategoryItem(parent, wxString::FromUTF8(p->GetText()), p, sKey);
        if (pChecks) {
            const CTcpDataTreeItem* pFiled = pChecks->FindChild(sKey);
            // Checked when the record lists the key and its "unchecked" attribute is not "1".
            m_pTree->SetChecked(item, pFiled && pFiled->GetAttr("unchecked") != "1");
        }
        // Depth first: children are added before the item is expanded.
        Fill(item, p->GetFirstChild(), sSearch, false);
        // A search opens every item it shows so that matches are visible; otherwise the remembered
        // state is used.
        if (!sSearch.empty()) {
            m_pTree->Expand(item);
        } else if (m_nMode == kModeList && pConf &&
                   pConf->ReadBool(ConfPath() + "Expanded_" + wxString::FromUTF8(sKey), false)) {
            m_pTree->Expand(item);
        }
        // The first item with the wanted key wins.
        if (!m_found.IsOk() && sKey == m_sKeyToSelect)
            m_found = item;
    }
}

void CqpPanelTreeCategory::Reload()
{
    // Empty on the first fill, so that fill never reports a selection change.
    const std::string sBefore = m_bFilledOnce ? GetSelectedKey() : std::string();
    // Expansion is saved before the items are deleted, but not after a filtered fill, whose open
    // items came from the search.
    if (m_nMode == kModeList && m_bFilledOnce && !m_bLastFillFiltered)
        StoreExpansion();

    m_bFilling = true;
    m_found = wxTreeItemId();
    m_pTree->Freeze();
    m_pTree->DeleteAllItems();

    CTcpDataTreeItem* pUser = nullptr;
    try {
        // On failure the root is added without data and only built-in categories follow.
        pUser = g_f_GetCategoryTree();
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
    const wxTreeItemId root = m_pTree->AddCategoryItem(
        wxTreeItemId(), g_f_Text("lbl-all-categorys"), pUser, g_szCategoryRootKey);
    const wxString sSearch = LowerCase(m_pSearch->GetValue());
    if (pUser)
        Fill(root, pUser->GetFirstChild(), sSearch, false);
    // Built-in categories are left out while a search is active.
    if (sSearch.empty()) {
        for (CTcpDataTreeItem* p = g_f_GetStaticCategories()->GetFirstChild(); p;
             p = p->GetNext()) {
            // The editor files records under the synchronised contacts at most.
            if (m_nMode == kModeList || std::string(p->GetName()) == g_szCategorySyncKey)
                Fill(root, p, sSearch, true);
        }
    }
    if (m_nMode == kModeCheck)
        m_pTree->ExpandAll();
    else
        m_pTree->Expand(root);

    const bool bRoot = m_sKeyToSelect.empty() || m_sKeyToSelect == g_szCategoryRootKey;
    // A wanted key that no longer exists, such as a deleted category, falls back to the root.
    const wxTreeItemId sel = bRoot || !m_found.IsOk() ? root : m_found;
    m_pTree->SelectItem(sel);
    m_pTree->EnsureVisible(sel);
    m_pTree->SetIcons(m_bShowSubCategory);
    m_pTree->Thaw();
    m_bFilling = false;
    m_bFilledOnce = true;
    m_bLastFillFiltered = !sSearch.empty();
    UpdateButtons();

    // In list mode a selection different from before is reported with a synthetic event, once
    // m_bFilling is off.
    if (m_nMode == kModeList && !sBefore.empty() && GetSelectedKey() != sBefore)
        ReportSelection();
}

void CqpPanelTreeCategory::RequestReload()
{
    // Queued, so the refill runs after the current handler has finished.
    wxQueueEvent(this, new wxCommandEvent(vhEVT_CATEGORY_RELOAD, GetId()));
}

void CqpPanelTreeCategory::OnReloadEvent(wxCommandEvent& event)
{
    Reload();
    // The editor's list of categories follows the tree it checks in.
    if (m_nMode == kModeCheck)
        event.Skip();
}

void CqpPanelTreeCategory::OnSearchText(wxCommandEvent& WXUNUSED(event))
{
    Reload();
}

void CqpPanelTreeCategory::SetShowSubCategory(bool bShow)
{
    m_bShowSubCategory = bShow;
    // Applied at once; later refills use the stored flag.
    m_pTree->SetIcons(bShow);
}

// --- selection ---------------------------------------------------------------------------

std::string CqpPanelTreeCategory::GetSelectedKey() const
{
    const std::string sKey = m_pTree->GetItemKey(m_pTree->GetSelection());
    // No selection counts as the root.
    return sKey.empty() ? std::string(g_szCategoryRootKey) : sKey;
}

void CqpPanelTreeCategory::SelectKeyQuietly(const std::string& sKey)
{
    wxTreeItemId item = m_pTree->FindItemByKey(sKey);
    if (!item.IsOk())
        item = m_pTree->GetRootItem();
    if (!item.IsOk())
        return;
    m_sKeyToSelect = m_pTree->GetItemKey(item);
    // m_bFilling makes OnSelChanged ignore this selection, so nothing is reported.
    m_bFilling = true;
    m_pTree->SelectItem(item);
    m_bFilling = false;
    m_pTree->SetIcons(m_bShowSubCategory);
    UpdateButtons();
}

void CqpPanelTreeCategory::SelectCategory(const std::string& sKey)
{
    const std::string sBefore = GetSelectedKey();
    m_sKeyToSelect = sKey;
    // ChangeValue sends no wxEVT_TEXT, so only the Reload below refills.
    m_pSearch->ChangeValue(wxEmptyString);
    Reload();
    // Reload reports a changed selection itself; the same one is shown again.
    if (GetSelectedKey() == sBefore && m_nMode == kModeList)
        ReportSelection();
}

void CqpPanelTreeCategory::ReportSelection()
{
    // Goes through the tree's handler, reaching OnSelChanged and, through its Skip, anyone else
    // listening.
    wxTreeEvent evt(wxEVT_TREE_SEL_CHANGED, m_pTree, m_pTree->GetSelection());
    m_pTree->GetEventHandler()->ProcessEvent(evt);
}

void CqpPanelTreeCategory::OnSelChanged(wxTreeEvent& event)
{
    if (m_bFilling)
        return;  // filling the tree is not a choice of the user
    if (m_nMode == kModeList) {
        m_pTree->SetIcons(m_bShowSubCategory);
        // Remembered so the next refill selects it again.
        m_sKeyToSelect = GetSelectedKey();
    }
    UpdateButtons();
    event.Skip();
}

void CqpPanelTreeCategory::OnStateClick(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    const std::string sKey = m_pTree->GetItemKey(item);
    CTcpDataTreeItem* pChecks = RecordCategories(m_pRecord);
    // The root and items without a key cannot be filed.
    if (!pChecks || sKey.empty() || sKey == g_szCategoryRootKey)
        return;
    const bool bChecked = !m_pTree->IsChecked(item);
    m_pTree->SetChecked(item, bChecked);
    if (bChecked) {
        // Checking writes a child named by the key with the item's title, marked "unchecked" 0;
        // unchecking removes that child.
        CTcpDataTreeItem* pFiled = pChecks->SetChildText(sKey, Utf8(m_pTree->GetItemText(item)));
        pFiled->SetAttr("unchecked", "0");
    } else if (CTcpDataTreeItem* pFiled = pChecks->FindChild(sKey)) {
        pFiled->Remove();
    }
    event.Skip();
}

void CqpPanelTreeCategory::UpdateButtons()
{
    const bool bUser = IsUserCategory(GetSelectedKey());
    // Only user categories can be renamed or deleted.
    m_pEdit->Enable(bUser);
    m_pDel->Enable(bUser);
}

// --- remembering -------------------------------------------------------------------------

void CqpPanelTreeCategory::StoreExpansion()
{
    wxConfigBase* pConf = wxConfigBase::Get(false);
    if (!pConf || m_sDbguid.empty())
        return;
    const wxString sPath = ConfPath();
    m_pTree->ForEachItem([&](const wxTreeItemId& item) {
        wxString sKey = wxString::FromUTF8(m_pTree->GetItemKey(item));
        sKey.Replace("/", "_");  // keys from a restored file may hold anything
        // Written for every item, collapsed ones too, so a stored true is overwritten.
        pConf->Write(sPath + "Expanded_" + sKey, m_pTree->IsExpanded(item));
    });
}

void CqpPanelTreeCategory::RememberState()
{
    // Only list mode, after at least one fill, with a known safe.
    if (m_nMode != kModeList || !m_bFilledOnce || m_sDbguid.empty())
        return;
    wxConfigBase* pConf = wxConfigBase::Get(false);
    if (!pConf)
        return;
    // Items opened by a search are not the user's choice.
    if (!m_bLastFillFiltered)
        StoreExpansion();
    pConf->Write(ConfPath() + "Selected", wxString::FromUTF8(GetSelectedKey()));
}

// --- commands ----------------------------------------------------------------------------

void CqpPanelTreeCategory::NewCategory()
{
    wxString sTitle =
        vhGetTextFromUser(wxEmptyString, g_f_Text("lbl-new-category"), wxEmptyString, this);
    // Trims trailing spaces only; a title of spaces is refused.
    sTitle.Trim(true);
    if (sTitle.empty())
        return;
    // Built-in categories hold no user categories: the new one goes to the top then.
    CTcpDataTreeItem* pParent = UserCategory(GetSelectedKey());
    // Also covers the root, which UserCategory returns itself, and built-in categories, which it
    // does not find.
    if (!pParent)
        pParent = g_f_GetCategoryTree();
    try {
        // The new key becomes the selection for the queued refill.
        if (CTcpDataTreeItem* pNew = ::CreateCategory(pParent, Utf8(sTitle)))
            m_sKeyToSelect = pNew->GetName();
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
    // Refilled even when creating failed.
    RequestReload();
}

void CqpPanelTreeCategory::RenameCategory()
{
    const std::string sKey = GetSelectedKey();
    if (!IsUserCategory(sKey))
        return;
    CTcpDataTreeItem* pCategory = UserCategory(sKey);
    wxString sTitle = vhGetTextFromUser(wxEmptyString, g_f_Text("msg-edit-category"),
                                        wxString::FromUTF8(pCategory->GetText()), this);
    sTitle.Trim(true);
    if (sTitle.empty())
        return;
    try {
        // False means nothing was renamed: no refill and no event.
        if (!::RenameCategory(pCategory, Utf8(sTitle)))
            return;
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return;
    }
    RequestReload();
    // Queued after the reload request, so it is handled after the tree has been refilled.
    wxQueueEvent(this, new wxCommandEvent(vhEVT_CATEGORY_TREE_CHANGED, GetId()));
}

void CqpPanelTreeCategory::DeleteCategory()
{
    const wxTreeItemId item = m_pTree->GetSelection();
    const std::string sKey = m_pTree->GetItemKey(item);
    if (!IsUserCategory(sKey))
        return;
    if (vhMessageBox(vhTextWith("msg-Check-del-category", m_pTree->GetItemText(item)),
                     g_f_Text("msg-del-category"), wxYES_NO | wxICON_QUESTION | wxCENTRE,
                     this) != wxYES)
        return;
    // The parent gets selected next; for a top-level category that is the root key.
    m_sKeyToSelect = m_pTree->GetItemKey(m_pTree->GetItemParent(item));
    try {
        ::DeleteCategory(UserCategory(sKey));
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
    RequestReload();
    wxQueueEvent(this, new wxCommandEvent(vhEVT_CATEGORY_TREE_CHANGED, GetId()));
}

bool CqpPanelTreeCategory::MoveCategory(const std::string& sKey, const std::string& sTargetKey,
                                        bool bInto)
{
    try {
        if (!::MoveCategory(sKey, sTargetKey, bInto))
            return false;
    } catch (const std::exception& e) {
        vhShowError(e, this);
        // Refills after a failure so the tree shows what the store holds.
        RequestReload();
        return false;
    }
    // The moved category stays selected at its new place.
    m_sKeyToSelect = sKey;
    RequestReload();
    wxQueueEvent(this, new wxCommandEvent(vhEVT_CATEGORY_TREE_CHANGED, GetId()));
    return true;
}

bool CqpPanelTreeCategory::DropRecords(const wxTreeItemId& target, CTcpDataTreeItem& oContainer,
                                       bool bRemove)
{
    const std::string sKey = m_pTree->GetItemKey(target);
    // The root stands for all records and nothing is ever filed in the trash.
    if (sKey.empty() || sKey == g_szCategoryRootKey || sKey == g_szCategoryTrashKey)
        return false;
    int nStored = 0;
    try {
        // The target's title is passed along with its key; bRemove is handed on unchanged.
        nStored =
            g_f_FileRowContainer(oContainer, sKey, Utf8(m_pTree->GetItemText(target)), bRemove);
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return false;
    }
    // Sent whenever filing did not throw, even when nothing was stored; the return value is true
    // only for at least one stored row.
    wxCommandEvent evt(vhEVT_ROWS_CHANGED, GetId());
    evt.SetEventObject(this);
    GetEventHandler()->ProcessEvent(evt);
    return nStored > 0;
}

void CqpPanelTreeCategory::BackupTree()
{
    wxString sPath = vhFileSelector("Backup Tree Category", g_pGlobals->m_sBackupsDir,
                                    g_f_BackupName() + ".vhtree",
                                    "Varnholt Tree Category files (*.vhtree)|*.vhtree",
                                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (sPath.empty())
        return;
    // "tree" becomes "tree.vhtree"; a name with any extension, like "tree.bak", is kept.
    if (wxFileName(sPath).GetExt().empty())
        sPath += ".vhtree";
    try {
        WriteCategoryTreeFile(Utf8(sPath));
    } catch (const std::exception& e) {
        vhShowError(g_f_Text("msg-Not-restore-tree_category"), e, this);
    }
}

void CqpPanelTreeCategory::RestoreTree()
{
    const wxString sPath = vhFileSelector("Restore Tree Category", g_pGlobals->m_sBackupsDir,
                                          wxEmptyString, "Tree Category files (*.vhtree)|*.vhtree",
                                          wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    if (sPath.empty())
        return;
    try {
        if (!RestoreCategoryTreeFile(Utf8(sPath)))
            return;  // an empty file has been refused with its own message
    } catch (const std::exception& e) {
        vhShowError(g_f_Text("msg-Not-restore-tree_category"), e, this);
        return;
    }
    RequestReload();
    wxQueueEvent(this, new wxCommandEvent(vhEVT_CATEGORY_TREE_CHANGED, GetId()));
}

void CqpPanelTreeCategory::ShowHistory()
{
    // A false result from the dialog means no change: no refill.
    if (!CvhDlgHistoryCategoryTree::Run(this))
        return;
    RequestReload();
    wxQueueEvent(this, new wxCommandEvent(vhEVT_CATEGORY_TREE_CHANGED, GetId()));
}

void CqpPanelTreeCategory::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
        case ID_vhCATEGORY_ADD:
            NewCategory();
            break;
        case ID_vhCATEGORY_EDIT:
            RenameCategory();
            break;
        case ID_vhCATEGORY_DEL:
            DeleteCategory();
            break;
        case ID_vhBACKUP_CATEGORY_TREE:
            BackupTree();
            break;
        case ID_vhRESTORE_CATEGORY_TREE:
            RestoreTree();
            break;
        case ID_vhHISTORY_CATEGORY:
            ShowHistory();
            break;
        // A category's records leave by the clipboard, a row file or e-mail (with the
        // sub-category box, those below it too); what comes in is filed under it. These
        // never reach the list's commands of the same ids.
        case ID_vhCOPY_ROWS_FROM_CATEGORY:
        case ID_vhSAVE_ROWS_FROM_CATEGORY:
        case ID_vhSEND_BY_EMAIL: {
            std::vector<std::string> guids;
            try {
                // With the sub-category flag set, records of categories below the selected one are
                // included.
                guids = g_f_CategoryRecordGuids(GetSelectedKey(), m_bShowSubCategory);
            } catch (const std::exception& e) {
                vhShowError(e, this);
                break;
            }
            // No records: nothing is copied, saved or sent.
            if (guids.empty())
                break;
            if (event.GetId() == ID_vhCOPY_ROWS_FROM_CATEGORY)
                vhRowTransfer::Copy(this, guids);
            else if (event.GetId() == ID_vhSAVE_ROWS_FROM_CATEGORY)
                vhRowTransfer::SaveToFile(this, guids);
            else
                vhRowTransfer::SendByEmail(this, guids);
            break;
        }
        case ID_vhPASTE_ROWS_TO_CATEGORY:
        case ID_vhLOAD_ROWS_TO_CATEGORY: {
            // Both return the number of rows stored; vhEVT_ROWS_CHANGED is sent only when it is
            // above zero.
            const int nStored = event.GetId() == ID_vhPASTE_ROWS_TO_CATEGORY
                                    ? vhRowTransfer::Paste(this, GetSelectedKey())
                                    : vhRowTransfer::LoadFromFile(this, GetSelectedKey());
            if (nStored > 0) {
                wxCommandEvent changed(vhEVT_ROWS_CHANGED, GetId());
                changed.SetEventObject(this);
                GetEventHandler()->ProcessEvent(changed);
            }
            break;
        }
        default:
            break;
    }
}

void CqpPanelTreeCategory::OnItemMenu(wxTreeEvent& event)
{
    // The commands act on the category the menu was opened on.
    if (event.GetItem().IsOk() && event.GetItem() != m_pTree->GetSelection())
        m_pTree->SelectItem(event.GetItem());
    const bool bUser = IsUserCategory(GetSelectedKey());
    bool bPaste = false;
    // The clipboard is opened only to test for the tree data format, then closed; Paste stays
    // disabled when it cannot be opened.
    if (wxTheClipboard->Open()) {
        bPaste = wxTheClipboard->IsSupported(CvhTreeDataObject::Format());
        wxTheClipboard->Close();
    }
    wxMenu oMenu;
    const auto add = [&oMenu](int nId, const char* szKey, bool bEnabled) {
        oMenu.Append(nId, g_f_Text(szKey));
        oMenu.Enable(nId, bEnabled);
    };
    // Always enabled: on a built-in category NewCategory files the new one at the top.
    add(ID_vhCATEGORY_ADD, "lbl-new-subcategory", true);
    add(ID_vhCATEGORY_EDIT, "lbl-edit-category", bUser);
    add(ID_vhCATEGORY_DEL, "lbl-del-category", bUser);
    oMenu.AppendSeparator();
    add(ID_vhCOPY_ROWS_FROM_CATEGORY, "lbl-Copy-Rows-From-Category", true);
    add(ID_vhPASTE_ROWS_TO_CATEGORY, "lbl-Paste-Rows-To-Category", bPaste);
    add(ID_vhSAVE_ROWS_FROM_CATEGORY, "lbl-Save-Rows-To-File-From-Category", true);
    add(ID_vhLOAD_ROWS_TO_CATEGORY, "lbl-Load-Rows-From-File-To-Category", true);
    add(ID_vhSEND_BY_EMAIL, "mnu-send-by-email", true);
    oMenu.AppendSeparator();
    add(ID_vhBACKUP_CATEGORY_TREE, "mnu-backup-category-tree", true);
    add(ID_vhRESTORE_CATEGORY_TREE, "mnu-restore-category-tree", true);
    oMenu.AppendSeparator();
    add(ID_vhHISTORY_CATEGORY, "lbl-History", true);
    PopupMenu(&oMenu);
}

void CqpPanelTreeCategory::OnBeginDrag(wxTreeEvent& event)
{
    const std::string sKey = m_pTree->GetItemKey(event.GetItem());
    if (!IsUserCategory(sKey))
        return;  // the root and the built-in categories stay where they are
    // Kept for OnEndDrag; a drag refused here leaves it empty and the drop is ignored.
    m_sDragKey = sKey;
    event.Allow();
}

void CqpPanelTreeCategory::OnEndDrag(wxTreeEvent& event)
{
    const std::string sKey = m_sDragKey;
    m_sDragKey.clear();
    const std::string sTarget = m_pTree->GetItemKey(event.GetItem());
    if (sKey.empty() || sTarget.empty())
        return;
    // Ctrl held at the drop moves into the target; otherwise bInto is false.
    const bool bInto = wxGetKeyState(WXK_CONTROL);
    // The tree is still finishing the drag: the move and the refill come after it.
    CallAfter([this, sKey, sTarget, bInto] { MoveCategory(sKey, sTarget, bInto); });
}

void CqpPanelTreeCategory::Relabel()
{
    m_pSearch->SetDescriptiveText(g_f_Text("lbl-search-category"));
    m_pSearch->SetToolTip(g_f_Text("lbl-search-category"));
    m_pAdd->SetLabel(g_f_Text("btn-add"));
    m_pEdit->SetLabel(g_f_Text("btn-edit"));
    m_pDel->SetLabel(g_f_Text("btn-del"));
    // The built-in tree is shared by every panel: rebuilt only when its titles are stale.
    const CTcpDataTreeItem* pTrash = g_f_GetStaticCategories()->FindChild(g_szCategoryTrashKey);
    if (!pTrash || pTrash->GetText() != g_f_TextUtf8("lbl-Deleted"))
        MakeStaticCategories();
    // Reload shows the new titles; ArrangeButtons then measures the new labels.
    Reload();
    ArrangeButtons();
    Layout();
}

void CqpPanelTreeCategory::ArrangeButtons()
{
    // Side by side when the labels fit the pane's width, else one above the other: the
    // labels of some languages are too long for one row of the narrow pane.
    int nWidth = 0;
    for (wxButton* p : {m_pAdd, m_pEdit, m_pDel})
        nWidth += p->GetBestSize().x + 2;
    // Example: best widths 60, 50 and 55 plus 2 each give 171; a pane 160 wide stacks the buttons.
    const int nOrient = nWidth <= GetClientSize().x ? wxHORIZONTAL : wxVERTICAL;
    // Only a change of orientation calls Layout.
    if (m_pButtons->GetOrientation() != nOrient) {
        m_pButtons->SetOrientation(nOrient);
        Layout();
    }
}

void CqpPanelTreeCategory::OnLanguageChanged(wxCommandEvent& event)
{
    Relabel();
    // Skip lets other handlers of the language change run too.
    event.Skip();
}
