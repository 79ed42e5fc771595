#pragma once
// The password of a row file: chosen for a new file (typed twice, may stay empty for a
// file without one) or entered to read one. The fields are named "RowPassword" and
// "RowPasswordRepeat".
#include <wx/textctrl.h>

#include <string>

#include "ui/vhDialog.h"

class CvhDlgRowPassword : public CvhDialog {
public:
    // The password for a new row file into sPassword (empty: none); false when cancelled.
    static bool AskNew(wxWindow* pParent, std::string& sPassword);
    // The password of a row file being read; false when cancelled.
    static bool AskExisting(wxWindow* pParent, std::string& sPassword);

private:
    CvhDlgRowPassword(wxWindow* pParent, bool bNew);
    // The two fields of a new password must agree; a tip at the second says when not.
    bool Accept() override;
    // The typed password, taken out of the fields.
    std::string TakePassword();

    wxTextCtrl* m_pPassword = nullptr;
    wxTextCtrl* m_pRepeat = nullptr;  // only for a new password
};
