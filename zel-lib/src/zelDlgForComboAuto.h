#pragma once
// The base of a suggestion list's entry editors: a dialog titled by the owner's settings,
// whose OK button first checks the input and only then stores it into the entry. A failed
// check points at its box with a balloon tip; an exception while checking or storing is
// shown to the user; in both cases the dialog stays open and the entry is unchanged.
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "strata/TcpDataTreeItem.h"

class IzelComboHost;

class CzelDlgForComboAuto : public wxDialog {
public:
    // How the dialog ends when the entry was stored.
    enum { kIdSave = 5100 };

    // Makes the editor of that class name ("CzelDlgSimple", "CzelDlgKeyVal"); null for
    // any other name.
    static CzelDlgForComboAuto* Create(const std::string& sClass, wxWindow* pParent,
                                       const Strata::CTcpDataTreeItem& oSettings,
                                       IzelComboHost& oHost);

    // Fills the boxes from the entry, which the dialog changes on OK and must outlive it.
    virtual void Init(Strata::CTcpDataTreeItem* pEntry) = 0;

protected:
    CzelDlgForComboAuto(wxWindow* pParent, const Strata::CTcpDataTreeItem& oSettings,
                        IzelComboHost& oHost);

    // A captioned box in the dialog's grid, named sName.
    wxTextCtrl* AddBox(const wxString& sCaption, const wxString& sName);
    // Lays the buttons out under the boxes; called once the boxes are in.
    void Finish();
    // The box's text must not be empty once white space is cut from its end; else a tip
    // names the field (sField). Returns the cut text in *psOut.
    bool CheckBox(wxTextCtrl* pBox, const std::string& sField, std::string* psOut);
    virtual bool Check() = 0;
    virtual void Store() = 0;

    const Strata::CTcpDataTreeItem& m_oSettings;
    IzelComboHost& m_oHost;
    Strata::CTcpDataTreeItem* m_pEntry = nullptr;

private:
    void OnOk(wxCommandEvent& event);

    wxFlexGridSizer* m_pGrid = nullptr;
};
