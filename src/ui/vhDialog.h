#pragma once
// The base of the program's own dialogs. A dialog on it is its fields and nothing else:
// it puts them into the content sizer, names its buttons by text key and says what OK
// does; the base lays out the button row, keeps the dialog's geometry under its window
// name, and shows it through the modal seam (vhShowModal), so tests can answer it.
//
//     CvhDlgNote::CvhDlgNote(wxWindow* pParent)
//         : CvhDialog(pParent, g_f_Text("lbl-Note"), "DlgNote")
//     {
//         GetContentSizer()->Add(m_pName = new wxTextCtrl(this, wxID_ANY), 0, wxEXPAND);
//         AddButton(wxID_OK, "lbl-Save");
//         AddButton(wxID_CANCEL, "lbl-Close");
//         FinishLayout();
//     }
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

class CvhDialog : public wxDialog {
public:
    // Shows the dialog modally through vhShowModal and returns the id it ended with. With
    // the seam in test mode the queued driver runs inside the modal loop, and without one
    // the dialog is not shown and answers wxID_CANCEL.
    int ShowModal() override;

protected:
    // sName is the window name: tests find the dialog by it and its geometry is stored
    // under it (conf.ini, "Persistent_Options/Frame/<name>"). nStyle as for wxDialog.
    CvhDialog(wxWindow* pParent, const wxString& sTitle, const wxString& sName,
              long nStyle = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // The vertical sizer the dialog's fields go into; the button row sits below it.
    wxBoxSizer* GetContentSizer() const { return m_pContent; }

    // Adds a button to the row, labelled with g_f_Text(szTextKey); without a key wxID_OK
    // reads "btn-ok" and wxID_CANCEL "btn-cancel". Buttons go to the right end in the order
    // they are added, with bLeft to the left end. wxID_OK is the default button and runs
    // Accept; wxID_CANCEL (and Escape) ends the dialog with wxID_CANCEL. Other ids are the
    // dialog's to bind.
    wxButton* AddButton(int nId, const char* szTextKey = nullptr, bool bLeft = false);

    // Called once the fields and buttons are in. The dialog takes the size of its content,
    // which is also its minimum, or oSize where that is larger; then the geometry stored
    // under its name, or, with none stored, a place in the middle of its parent.
    void FinishLayout(const wxSize& oSize = wxDefaultSize);

    // OK was pressed: check the fields and apply them. False keeps the dialog open (the
    // dialog has told the user why); true ends it with wxID_OK. The default accepts.
    virtual bool Accept() { return true; }

private:
    void OnOk(wxCommandEvent& event);

    wxBoxSizer* m_pContent = nullptr;
    wxBoxSizer* m_pButtons = nullptr;
    // Where the next left-end button goes: after the ones already there.
    size_t m_nLeftButtons = 0;
};
