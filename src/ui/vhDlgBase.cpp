/*
 * Builds the record editor around one record tree owned by the caller. A splitter holds the
 * category tree in check mode and a content panel chosen by type, and both work on that record.
 * The constructor notes whether the record is already stored and which categories it starts under.
 * Ticks in the panel's list are written to the record and reload the tree, and tree changes reload
 * the list. Save gathers the note and category changes into one change set and stores it as an
 * edit or as a new record.
 */
#include "ui/vhDlgBase.h"

#include <wx/splitter.h>
#include <wx/utils.h>

#include <stdexcept>

#include "store/vhCategories.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRecordEdit.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDlgPanelCcard.h"
#include "ui/vhDlgPanelContact.h"
#include "ui/vhDlgPanelNote.h"
#include "ui/vhDlgPanelUrl.h"
#include "ui/vhEvents.h"
#include "ui/vhModal.h"
#include "ui/vhPageEvents.h"
#include "zel-lib/src/zelPersistentSplitter.h"

using Strata::CTcpDataTreeItem;

namespace {
constexpr int kSash = 250;
constexpr int kMinPane = 100;

const std::string& CheckedType(const std::string& sType)
{
    // Called from the base-class initializer, so an unknown type throws before any window of the
    // dialog exists.
    if (!FindRowType(sType))
        throw vhExStd("Unknown Row Type ");
    return sType;
}
}  // namespace

CvhDlgBase::CvhDlgBase(wxWindow* pParent, const std::string& sType, CTcpDataTreeItem& oRecord)
    : CvhDialog(pParent, g_f_Text("lbl-" + wxString::FromUTF8(CheckedType(sType))),
                "qpDlgEdit" + wxString::FromUTF8(sType)),
      m_oRecord(oRecord),
      m_sType(sType)
{
    CTcpDataTreeItem* pRow = m_oRecord.GetChild("Row");
    CTcpDataTreeItem* pCats = pRow->GetChild("row_data_tree")->GetChild("categorys");
    // An empty "id" marks a record that was never stored; only a stored record has its starting
    // categories remembered.
    m_bStored = !pRow->GetChildText("id").empty();
    if (m_bStored)
        for (const CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext())
            m_vFiledAtStart.insert(p->GetName());

    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3D,
                                       "m_pSplitterVDlg_" + wxString::FromUTF8(sType));
    m_pSplitter->SetMinimumPaneSize(kMinPane);
    m_pTree = new CqpPanelTreeCategory(m_pSplitter, CqpPanelTreeCategory::kModeCheck, &m_oRecord);
    // Any type other than the three named here gets the card panel.
    if (sType == "Note")
        m_pPanel = new CvhDlgPanelNote(m_pSplitter, m_oRecord);
    else if (sType == "Contact")
        m_pPanel = new CvhDlgPanelContact(m_pSplitter, m_oRecord);
    else if (sType == "Url")
        m_pPanel = new CvhDlgPanelUrl(m_pSplitter, m_oRecord);
    else
        m_pPanel = new CvhDlgPanelCcard(m_pSplitter, m_oRecord);
    m_pSplitter->SplitVertically(m_pTree, m_pPanel, kSash);
    // The tree would ask for the height of all its categories; it scrolls instead.
    m_pSplitter->SetMinSize(wxSize(kWidth - 40, kHeight - 120));
    GetContentSizer()->Add(m_pSplitter, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    // The panel's controls must exist before the tree is reloaded and the list is filled from the
    // record.
    m_pPanel->Build();
    m_pTree->Reload();
    m_pPanel->LoadListCategory();
    AddButton(ID_SAVE, "lbl-Save");
    AddButton(ID_CLOSE, "lbl-Close");
    // Escape also ends through ID_CLOSE, so the caller sees ID_CLOSE and never wxID_CANCEL.
    SetEscapeId(ID_CLOSE);
    FinishLayout(wxSize(kWidth, kHeight));
    zelPersistentSplitter::RegisterAndRestore(m_pSplitter);

    // The editor uses its own ids, so the base's wxID_OK handler and Accept play no part here.
    Bind(wxEVT_BUTTON, &CvhDlgBase::OnOk, this, ID_SAVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(ID_CLOSE); }, ID_CLOSE);
    Bind(wxEVT_CHECKLISTBOX, &CvhDlgBase::OnListCategoryCheck, this,
         CvhDlgPanelContent::ID_LIST_CATEGORY);
    // A box checked in the tree, or the tree filled anew (a category added or renamed in
    // it): the list follows.
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [this](wxTreeEvent&) { OnCategoryChanged(); });
    Bind(vhEVT_CATEGORY_RELOAD, [this](wxCommandEvent&) { OnCategoryChanged(); });
}

void CvhDlgBase::OnCategoryChanged()
{
    m_pPanel->LoadListCategory();
}

void CvhDlgBase::OnListCategoryCheck(wxCommandEvent& WXUNUSED(event))
{
    // The list's ticks go into the record first; the tree is then reloaded so its boxes match.
    m_pPanel->ApplyListChecks();
    m_pTree->Reload();
}

void CvhDlgBase::OnOk(wxCommandEvent& WXUNUSED(event))
{
    if (Save())
        EndModal(ID_SAVE);
}

bool CvhDlgBase::Save()
{
    if (!m_pPanel->Validate())
        return false;
    wxBusyCursor oBusy;
    try {
        if (!m_pPanel->GetNoteBox())
            throw std::runtime_error("m_pTcNote == NULL");
        m_pPanel->ApplyListChecks();

        SvhRecordChanges oChanges;
        oChanges.vFields.emplace_back("note",
                                      m_pPanel->GetNoteBox()->GetValue().ToStdString(wxConvUTF8));
        // Checked boxes file the record; cleared ones, and categories taken out in the
        // tree, take it out. Keys the program files under itself stay as they are.
        std::set<std::string> stillFiled;
        // Example: a stored record starts under A and B, and the list shows A checked, B cleared
        // and a new C checked. A and C go to vFileUnder where g_f_FilingCategory accepts them, and
        // B goes to vUnfile. A checked key it rejects goes to neither list.
        for (const auto& c : m_pPanel->GetListedCategories()) {
            stillFiled.insert(c.first);
            if (c.second && g_f_FilingCategory(c.first))
                oChanges.vFileUnder.push_back(c.first);
            else if (!c.second && (!m_bStored || m_vFiledAtStart.count(c.first)))
                oChanges.vUnfile.push_back(c.first);
        }
        // A starting category missing from the list is unfiled only while GetCategoryPath still
        // finds a path for it.
        for (const std::string& sKey : m_vFiledAtStart)
            if (!stillFiled.count(sKey) && !GetCategoryPath(sKey, false).empty())
                oChanges.vUnfile.push_back(sKey);
        m_pPanel->Save(oChanges);

        CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
        if (m_bStored) {
            const std::string sGuid = pRow->GetChildText("guid");
            // The edit is addressed by the record's guid; the callback ignores its argument and
            // returns the prepared changes.
            g_f_EditRecord(sGuid, [&](const std::string&) { return oChanges; });
            CTcpDataTreeItem oStored;
            // If the reload fails, m_oRecord is left as it was.
            if (g_f_LoadRecord(sGuid, oStored))
                m_oRecord.CopyFrom(&oStored);
        } else {
            // Worked on a copy: a failed store leaves the record as the editor knows it.
            CTcpDataTreeItem oNew;
            oNew.CopyFrom(&m_oRecord);
            oNew.FindChild("Row")->SetChildText("row_type_name", m_sType);
            g_f_AddRecordFrom(oNew, oChanges);
            m_oRecord.CopyFrom(&oNew);
        }
    } catch (const std::exception& e) {
        // Both the missing note box and store failures end here, and the dialog stays open.
        vhShowError(e, this);
        return false;
    }
    return true;
}
