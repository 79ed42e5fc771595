#pragma once
// The base of the record editors' type panels. Top to bottom: the group "the record is
// filed under" with its check list of categories (id 6169), and a book with the type's
// pages. A type panel creates its controls and fills them from the record (Build), checks
// its required box (Validate) and writes its controls into the changes the dialog stores
// (Save); every type has a notes box.
#include <wx/checklst.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "store/vhRecordEdit.h"

namespace Strata {
class CTcpDataTreeItem;
}
class CzelComboAuto;

class CvhDlgPanelContent : public wxPanel {
public:
    enum { ID_LIST_CATEGORY = 6169, ID_COMBO = 6193 };

    // oRecord: the record being edited (with "Row"/row_data_tree); it must outlive the
    // panel, which reads it and changes only its categories' check marks.
    CvhDlgPanelContent(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord,
                       const std::string& sType);

    // Creates the controls and fills them from the record.
    virtual void Build() = 0;
    // Whether the required box (a contact's first name, the others' header) holds more
    // than blanks. If not, a tip at it names it and the result is false; if so, the typed
    // values of the panel's suggestion combos are remembered in their lists.
    virtual bool Validate() = 0;
    // Writes the header box and the type's fields into the changes.
    virtual void Save(SvhRecordChanges& oChanges) = 0;

    // Fills the category list from the record: each category it is filed under that
    // exists, by its path, checked unless its mark "unchecked" is "1".
    void LoadListCategory();
    // Copies the list's check marks into the record's marks ("0" checked, "1" not).
    void ApplyListChecks();
    // The keys of the listed categories and whether each is checked, in list order.
    std::vector<std::pair<std::string, bool>> GetListedCategories() const;

    // A suggestion combo (id 6193) for the list key, captioned sCaption in its list and
    // editor, with its fixed entries (name and port) and its remembered list loaded;
    // bKeyVal for the key/value list of protocols and their ports. Database errors pass on.
    using FixedEntries = std::vector<std::pair<std::string, std::string>>;
    static CzelComboAuto* MakeCombo(wxWindow* pParent, const std::string& sListKey,
                                    const wxString& sCaption, bool bKeyVal = false,
                                    const FixedEntries& fixed = {});

    wxTextCtrl* GetNoteBox() const { return m_pTcNote; }
    wxNotebook* GetBook() const { return m_pBook; }

protected:
    // A field of the record ("" when missing), and the header in "Row".
    std::string Field(const std::string& sName) const;
    std::string Header() const;

    // A page of the book, captioned by the text key, with a vertical sizer.
    wxPanel* AddPage(const char* szLabelKey);
    // The attachments page of the record: its files once it is stored, else empty.
    void AddAttachPage();
    // A grid of caption/control pairs (nPairs per row) in the page's sizer.
    static wxFlexGridSizer* AddGrid(wxPanel* pPage, int nPairs);
    // A caption and a control in the grid.
    static void AddRow(wxPanel* pPage, wxFlexGridSizer* pGrid, const wxString& sCaption,
                       wxWindow* pControl);
    // A one-line box named by its field and filled from it.
    wxTextCtrl* AddBox(wxPanel* pPage, wxFlexGridSizer* pGrid, const std::string& sField,
                       const wxString& sCaption);
    // The header box (empty-text hint "<header>"), filled from the record's header.
    wxTextCtrl* AddHeaderBox(wxPanel* pPage, wxFlexGridSizer* pGrid);
    // MakeCombo in the grid, filled from the field.
    CzelComboAuto* AddCombo(wxPanel* pPage, wxFlexGridSizer* pGrid, const std::string& sListKey,
                            const std::string& sField, const wxString& sCaption,
                            bool bKeyVal = false, const FixedEntries& fixed = {});
    // The notes box with the hint "<" + the text of the key + ">", filled from "note".
    void AddNoteBox(wxPanel* pPage, const char* szHintKey = "lbl-Notes");

    // The required box check of Validate: the tip names the caption of the key.
    bool Require(wxWindow* pBox, const wxString& sText, const wxString& sCaption);
    // Remembers the typed values of the combos.
    static void Remember(const std::vector<CzelComboAuto*>& combos);
    static void Put(SvhRecordChanges& oChanges, const std::string& sField, const wxString& sValue);

    // The field's caption: its text key, or the fixed caption of the field table.
    wxString Caption(const std::string& sField) const;

    Strata::CTcpDataTreeItem& m_oRecord;
    std::string m_sType;
    wxTextCtrl* m_pTcNote = nullptr;

private:
    wxCheckListBox* m_pListCategory = nullptr;
    std::vector<std::string> m_vListedKeys;
    wxNotebook* m_pBook = nullptr;
};
