/*
 * Supplies the shared frame and helpers of a record-type editor page. A category check list sits
 * above a notebook, and derived panels add pages, grids, caption/control rows, combos, a note box
 * and an attachments page to it. Controls are filled from the record's Row/row_data_tree fields as
 * they are created. Require and Remember serve a panel's Validate, and Put appends field/value
 * pairs in UTF-8 to SvhRecordChanges. The category list keeps each listed category's key in
 * m_vListedKeys by position, so LoadListCategory must run before ApplyListChecks or
 * GetListedCategories read the checks back.
 */
#include "ui/vhDlgPanelContent.h"

#include <wx/statbox.h>
#include <wx/stattext.h>

#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowContainer.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/qpPanelAttach.h"
#include "ui/vhComboHost.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"

using Strata::CTcpDataTreeItem;

namespace {
// The gap in pixels between grid cells and around grids, pages, the note box and the attachments
// panel.
constexpr int kGap = 5;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// Unlike Field, this walks the path without checking each level, so the record is expected to hold
// Row, row_data_tree and categorys.
CTcpDataTreeItem* Categories(CTcpDataTreeItem& oRecord)
{
    return oRecord.GetChild("Row")->GetChild("row_data_tree")->GetChild("categorys");
}
}  // namespace

CvhDlgPanelContent::CvhDlgPanelContent(wxWindow* pParent, CTcpDataTreeItem& oRecord,
                                       const std::string& sType)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              "DlgPanel" + wxString::FromUTF8(sType)),
      m_oRecord(oRecord),
      m_sType(sType)
{
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    auto* pGroup = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-categorys-check"));
    m_pListCategory =
        new wxCheckListBox(pGroup->GetStaticBox(), ID_LIST_CATEGORY, wxDefaultPosition,
                           wxSize(-1, 56), 0, nullptr, 0, wxDefaultValidator, "ListCategory");
    pGroup->Add(m_pListCategory, 1, wxEXPAND | wxALL, 2);
    pTop->Add(pGroup, 0, wxEXPAND | wxBOTTOM, kGap);
    m_pBook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "EditBook");
    pTop->Add(m_pBook, 1, wxEXPAND);
    SetSizer(pTop);
}

// --- categories ----------------------------------------------------------------------

void CvhDlgPanelContent::LoadListCategory()
{
    // The list and the key vector are emptied together, so index i in one always matches index i
    // in the other.
    m_pListCategory->Clear();
    m_vListedKeys.clear();
    CTcpDataTreeItem* pCats = Categories(m_oRecord);
    for (const CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext()) {
        const std::string sPath = GetCategoryPath(p->GetName(), false);
        // A category with no path gets no entry, so list positions can differ from the order of
        // the children.
        if (sPath.empty())
            continue;
        const int n = m_pListCategory->Append(wxString::FromUTF8(sPath));
        // An entry is checked unless its category carries unchecked set to 1; a missing attribute
        // counts as checked.
        m_pListCategory->Check(static_cast<unsigned>(n), p->GetAttr("unchecked") != "1");
        m_vListedKeys.push_back(p->GetName());
    }
}

void CvhDlgPanelContent::ApplyListChecks()
{
    CTcpDataTreeItem* pCats = Categories(m_oRecord);
    // A key whose child has gone since loading is passed over. Each value written is 0 or 1, so a
    // reload shows the same checks.
    for (size_t i = 0; i < m_vListedKeys.size(); ++i)
        if (CTcpDataTreeItem* p = pCats->FindChild(m_vListedKeys[i]))
            p->SetAttr("unchecked",
                       m_pListCategory->IsChecked(static_cast<unsigned>(i)) ? "0" : "1");
}

std::vector<std::pair<std::string, bool>> CvhDlgPanelContent::GetListedCategories() const
{
    // Pairs each listed key with its check state in list order, without touching the record.
    std::vector<std::pair<std::string, bool>> v;
    for (size_t i = 0; i < m_vListedKeys.size(); ++i)
        v.emplace_back(m_vListedKeys[i], m_pListCategory->IsChecked(static_cast<unsigned>(i)));
    return v;
}

// --- reading the record ----------------------------------------------------------------

std::string CvhDlgPanelContent::Field(const std::string& sName) const
{
    // A missing Row or row_data_tree gives an empty string.
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    const CTcpDataTreeItem* pFields = pRow ? pRow->FindChild("row_data_tree") : nullptr;
    return pFields ? pFields->GetChildText(sName) : std::string();
}

std::string CvhDlgPanelContent::Header() const
{
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    // The header is the text of Row/row_header, or empty when there is no Row.
    return pRow ? pRow->GetChildText("row_header") : std::string();
}

wxString CvhDlgPanelContent::Caption(const std::string& sField) const
{
    // Looks the field up in this type's table. A label key is translated through g_f_Text,
    // otherwise the fixed caption is used; an unknown type or field shows the field's own name.
    if (const SvhRowType* t = FindRowType(m_sType)) {
        for (size_t i = 0; i < t->nFields; ++i) {
            const SvhRowField& f = t->pFields[i];
            if (sField == f.szName)
                return f.szLabelKey ? g_f_Text(f.szLabelKey) : wxString(f.szCaption);
        }
    }
    return wxString::FromUTF8(sField);
}

// --- building ---------------------------------------------------------------------------

wxPanel* CvhDlgPanelContent::AddPage(const char* szLabelKey)
{
    // Each page gets a vertical sizer, which the helpers below append to; its window name is Page_
    // followed by the label key.
    auto* pPage = new wxPanel(m_pBook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                              wxString("Page_") + szLabelKey);
    pPage->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pBook->AddPage(pPage, g_f_Text(szLabelKey));
    return pPage;
}

void CvhDlgPanelContent::AddAttachPage()
{
    wxPanel* pPage = AddPage("lbl-Attach");
    // Files hang on a stored record: a new one or a copy not yet saved shows an empty page,
    // and the files are added once it has been saved.
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    // A record counts as stored when its Row has a non-empty id, and only then is its guid passed.
    const bool bStored = pRow && !pRow->GetChildText("id").empty();
    auto* pAttach = new CqpPanelAttach(pPage, g_f_OpenSafeDbguid(),
                                       bStored ? pRow->GetChildText("guid") : std::string());
    // Laid out at its own size at once, not squeezed into a panel's first default size.
    wxSize oSize = pAttach->GetBestSize();
    // The size is raised to at least 400 by 250, so a best size of 300 by 500 becomes 400 by 500.
    oSize.IncTo(wxSize(400, 250));
    pAttach->SetSize(oSize);
    pPage->GetSizer()->Add(pAttach, 1, wxEXPAND | wxALL, kGap);
}

wxFlexGridSizer* CvhDlgPanelContent::AddGrid(wxPanel* pPage, int nPairs)
{
    // Two columns per pair, caption then control, and only the control columns grow, equally:
    // nPairs of 2 gives four columns, with 1 and 3 growable.
    auto* pGrid = new wxFlexGridSizer(nPairs * 2, kGap, kGap);
    for (int i = 0; i < nPairs; ++i)
        pGrid->AddGrowableCol(static_cast<size_t>(i * 2 + 1), 1);
    pPage->GetSizer()->Add(pGrid, 0, wxEXPAND | wxALL, kGap);
    return pGrid;
}

void CvhDlgPanelContent::AddRow(wxPanel* pPage, wxFlexGridSizer* pGrid, const wxString& sCaption,
                                wxWindow* pControl)
{
    pGrid->Add(new wxStaticText(pPage, wxID_ANY, sCaption), 0, wxALIGN_CENTER_VERTICAL);
    pGrid->Add(pControl, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
}

wxTextCtrl* CvhDlgPanelContent::AddBox(wxPanel* pPage, wxFlexGridSizer* pGrid,
                                       const std::string& sField, const wxString& sCaption)
{
    // The box starts with the record's value of sField, and its window is named after the field.
    auto* pBox =
        new wxTextCtrl(pPage, wxID_ANY, wxString::FromUTF8(Field(sField)), wxDefaultPosition,
                       wxSize(120, -1), 0, wxDefaultValidator, wxString::FromUTF8(sField));
    AddRow(pPage, pGrid, sCaption, pBox);
    return pBox;
}

wxTextCtrl* CvhDlgPanelContent::AddHeaderBox(wxPanel* pPage, wxFlexGridSizer* pGrid)
{
    auto* pBox = new wxTextCtrl(pPage, wxID_ANY, wxString::FromUTF8(Header()), wxDefaultPosition,
                                wxSize(120, -1), 0, wxDefaultValidator, "row_header");
    pBox->SetHint(wxString::Format("<%s>", g_f_Text("lbl-header")));
    AddRow(pPage, pGrid, g_f_Text("lbl-header"), pBox);
    return pBox;
}

CzelComboAuto* CvhDlgPanelContent::MakeCombo(wxWindow* pParent, const std::string& sListKey,
                                             const wxString& sCaption, bool bKeyVal,
                                             const FixedEntries& fixed)
{
    // The combo is set up through a settings tree: one name column titled with the caption, plus a
    // port column and value key when bKeyVal is set.
    CTcpDataTreeItem oSettings;
    oSettings.SetName("Settings");
    oSettings.SetChildText("Title", Utf8(sCaption));
    oSettings.SetChildText("KeyName", "name");
    oSettings.SetChildText("KeyNameLbl", Utf8(sCaption));
    CTcpDataTreeItem* pCols = oSettings.AddChild("Cols");
    pCols->AddChild("name", Utf8(sCaption))->SetAttr("Width", "180");
    if (bKeyVal) {
        oSettings.SetChildText("ValName", "port");
        oSettings.SetChildText("ValNameLbl", Utf8(g_f_Text("lbl-port")));
        pCols->AddChild("port", Utf8(g_f_Text("lbl-port")))->SetAttr("Width", "40");
    }
    auto* pCombo = new CzelComboAuto(pParent, ID_COMBO, sListKey, oSettings, vhComboHost());
    // The key/value editor class goes with the port column, and the simple one is used otherwise.
    pCombo->SetEditorClass(bKeyVal ? "CzelDlgKeyVal" : "CzelDlgSimple");
    // Fixed entries go into the combo's constant list before LoadList, each as a child named after
    // its first part; the second part is stored as port only with bKeyVal.
    for (const auto& f : fixed) {
        CTcpDataTreeItem* pEntry = pCombo->GetConstList().AddChild(f.first);
        pEntry->SetChildText("name", f.first);
        if (bKeyVal)
            pEntry->SetChildText("port", f.second);
    }
    pCombo->LoadList();
    return pCombo;
}

CzelComboAuto* CvhDlgPanelContent::AddCombo(wxPanel* pPage, wxFlexGridSizer* pGrid,
                                            const std::string& sListKey, const std::string& sField,
                                            const wxString& sCaption, bool bKeyVal,
                                            const FixedEntries& fixed)
{
    CzelComboAuto* pCombo = MakeCombo(pPage, sListKey, sCaption, bKeyVal, fixed);
    // The value comes from field sField, which can differ from sListKey, the key of the combo's
    // list.
    pCombo->SetValue(wxString::FromUTF8(Field(sField)));
    AddRow(pPage, pGrid, sCaption, pCombo);
    return pCombo;
}

void CvhDlgPanelContent::AddNoteBox(wxPanel* pPage, const char* szHintKey)
{
    m_pTcNote =
        new wxTextCtrl(pPage, wxID_ANY, wxString::FromUTF8(Field("note")), wxDefaultPosition,
                       wxSize(-1, 60), wxTE_MULTILINE, wxDefaultValidator, "note");
    m_pTcNote->SetHint(wxString::Format("<%s>", g_f_Text(szHintKey)));
    // Proportion 1 lets the note take the page's spare height; m_pTcNote holds the last note box
    // added.
    pPage->GetSizer()->Add(m_pTcNote, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
}

// --- checking and writing -------------------------------------------------------------

bool CvhDlgPanelContent::Require(wxWindow* pBox, const wxString& sText, const wxString& sCaption)
{
    wxString s = sText;
    // Blanks at both ends are trimmed before the check, so a value of only spaces counts as empty
    // and shows the warning tip at pBox.
    s.Trim(true).Trim(false);
    if (!s.empty())
        return true;
    vhShowTip(pBox, g_f_Text("msg-attention"), vhTextWith("msg-Fill-field", sCaption),
              wxICON_WARNING);
    return false;
}

void CvhDlgPanelContent::Remember(const std::vector<CzelComboAuto*>& combos)
{
    // Pointers are not checked for null, so every combo passed in must exist.
    for (CzelComboAuto* p : combos)
        p->RememberValue();
}

void CvhDlgPanelContent::Put(SvhRecordChanges& oChanges, const std::string& sField,
                             const wxString& sValue)
{
    // Fields are appended in call order with no check for a name already present, so putting the
    // same field twice gives two entries.
    oChanges.vFields.emplace_back(sField, Utf8(sValue));
}
