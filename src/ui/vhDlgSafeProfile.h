#pragma once
// The open safe's profile: its name, owner and e-mail addresses, and the way to a new
// password.
#include <wx/button.h>
#include <wx/textctrl.h>

#include "ui/vhDialog.h"

class CvhDlgSafeProfile : public CvhDialog {
public:
    explicit CvhDlgSafeProfile(wxWindow* pParent);

    // Shows the dialog for the open safe; true when the profile was saved, after which
    // the login panel's list is to be reloaded. The safe view calls it for the command
    // "mnu-Options-profile".
    static bool Run(wxWindow* pParent);

    // "lbl-Save": stores the fields into the open safe's info item and writes its info
    // file; true when the dialog may close.
    bool Save();

    wxTextCtrl* m_pSafeId = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pOwner = nullptr;
    wxTextCtrl* m_pEmail = nullptr;
    wxTextCtrl* m_pEmail2 = nullptr;
    wxButton* m_pChangePass = nullptr;

private:
    bool Accept() override;
    void OnChangePass(wxCommandEvent& event);
};
