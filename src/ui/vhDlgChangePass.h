#pragma once
// A new password and hint for the open safe; the old password is not asked for.
#include <wx/textctrl.h>

#include "ui/vhDialog.h"

class CvhDlgChangePass : public CvhDialog {
public:
    explicit CvhDlgChangePass(wxWindow* pParent);

    // Shows the dialog for the open safe; true when the password was changed. The safe
    // view calls it for the command "lbl-change-passwd", the profile dialog for its button.
    static bool Run(wxWindow* pParent);

    // "lbl-Save": checks the fields (a tip on the first that fails) and re-keys the safe;
    // true when the dialog may close.
    bool Save();

    wxTextCtrl* m_pPassword = nullptr;
    wxTextCtrl* m_pHint = nullptr;

private:
    bool Accept() override;
};
