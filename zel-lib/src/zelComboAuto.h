#pragma once
// A text box with a drop-down list of values typed before (a suggestion combo). Its list
// joins the fixed entries its owner supplies ("AutoCompleteConst") with the entries the
// open safe remembers under the combo's list key ("AutoCompleteDb"). Typing shows the
// entries that begin with the text; an entry is chosen with the mouse or the keys, and
// remembered entries can be edited or deleted from inside the list. Choosing an entry
// sends zelEVT_COMBO_AUTO_SELECTED to the parent, carrying the combo's id and, as client
// data, the chosen entry (a Strata::CTcpDataTreeItem of the remembered list), so that the
// owner can fill the fields that depend on it.
//
// The owner's settings tree (children, all text): "Title" of the entry editor, "KeyName"
// (the field holding an entry's key, "name"), "KeyNameLbl", "ValName", "ValNameLbl" (the
// value field of key/value entries and its caption), "Cols" (one child per list column:
// child name = the field shown, text = caption, attribute "Width" in pixels). A column
// of the field "passwd" shows "******" for a value.
#include <wx/dataview.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <string>

#include "strata/TcpDataTreeItem.h"

class IzelComboHost;
class CzelAutoDataModel;
class CzelComboAutoPopup;

wxDECLARE_EVENT(zelEVT_COMBO_AUTO_SELECTED, wxCommandEvent);

class CzelComboAuto : public wxPanel {
public:
    enum { kIdText = 6001 };
    enum EPopup { kHidden, kShowing, kShown };
    static constexpr int kPopupWidth = 325;
    static constexpr int kPopupHeight = 300;

    // sKey: the list key ("ac_first_name" ...); oSettings is copied. The window is named
    // "ComboAuto_" + sKey, its text box "ComboAutoText". The host must outlive the combo.
    CzelComboAuto(wxWindow* pParent, wxWindowID nId, const std::string& sKey,
                  const Strata::CTcpDataTreeItem& oSettings, IzelComboHost& oHost);
    ~CzelComboAuto() override;

    // "CzelDlgSimple", "CzelDlgKeyVal", or empty: entries cannot be edited.
    void SetEditorClass(const std::string& sClass) { m_sEditorClass = sClass; }
    // The fixed entries: one child per entry, named by its key, with one child per field
    // (at least "name"). The owner fills it before LoadList.
    Strata::CTcpDataTreeItem& GetConstList() { return m_oConst; }
    const Strata::CTcpDataTreeItem& GetDbList() const { return m_oDb; }

    // Reads the remembered list (empty when none is kept) and merges the fixed entries
    // into it: each fixed entry is there, with the fixed values of the shown columns.
    // Errors of the host pass on.
    void LoadList();
    // Adds the box's text, cut of white space at its end, to the remembered list and keeps
    // the list, when it has at least three characters and is not listed yet; returns
    // whether it was added. Errors of the host pass on.
    bool RememberValue();

    // The box's text, set without filtering or opening the list.
    void SetValue(const wxString& sText);
    wxString GetValue() const;
    wxTextCtrl* GetTextCtrl() const { return m_pText; }

    void ShowPopup();
    void HidePopup();
    EPopup GetPopupState() const { return m_nPopup; }

    // Rebuilds the list's rows: the entries whose lower-cased name begins with the
    // lower-cased prefix (all of them for an empty one), the first that begins with the
    // box's text selected (else row 0). Nothing happens before the list exists.
    void FillList(const wxString& sPrefix);
    // The rows shown ("Result"), and the selected row (-1 for none).
    const Strata::CTcpDataTreeItem& GetRows() const { return m_oResult; }
    int GetSelectedRow() const;

    // A click on a cell of the list, by row and column name: "edit" opens the entry's
    // editor, "del" asks and deletes the entry (each only where the cell is not empty),
    // anywhere else chooses the row's entry.
    void ClickCell(unsigned nRow, const std::string& sColumn);
    // Chooses the row's entry, as a double click or Enter on the list does.
    void ActivateRow(unsigned nRow);

private:
    // LoadList, keeping the list as it is when it cannot be read.
    void RefreshList();
    void CreatePopup();
    void ChooseEntry(const wxString& sText, Strata::CTcpDataTreeItem* pEntry);
    Strata::CTcpDataTreeItem* EntryOfRow(unsigned nRow);
    void EditEntry(Strata::CTcpDataTreeItem* pEntry);
    void DeleteEntry(Strata::CTcpDataTreeItem* pEntry);
    void MoveSelection(int nStep);
    wxString Lower(const wxString& s) const;

    void OnButton(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnText(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnPopupKey(wxKeyEvent& event);
    void OnPopupChar(wxKeyEvent& event);
    void OnListMotion(wxMouseEvent& event);
    void OnListActivated(wxDataViewEvent& event);

    std::string m_sKey;
    IzelComboHost& m_oHost;
    Strata::CTcpDataTreeItem m_oSettings;
    Strata::CTcpDataTreeItem m_oConst;
    Strata::CTcpDataTreeItem m_oDb;
    Strata::CTcpDataTreeItem m_oResult;
    std::string m_sEditorClass;
    bool m_bTyping = false;
    EPopup m_nPopup = kHidden;

    wxTextCtrl* m_pText = nullptr;
    wxWindow* m_pButton = nullptr;
    CzelComboAutoPopup* m_pPopup = nullptr;
    wxDataViewCtrl* m_pList = nullptr;
    CzelAutoDataModel* m_pModel = nullptr;  // held by the list
};
