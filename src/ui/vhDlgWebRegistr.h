#pragma once
// Registers an account on the web service: name, e-mail and password, checked here before
// the service is asked.
#include "ui/vhDialog.h"
#include "ui/vhWebAccountFields.h"

#include <memory>

class wxTextCtrl;

class CvhDlgWebRegistr : public CvhDialog {
public:
    explicit CvhDlgWebRegistr(wxWindow* pParent);
    ~CvhDlgWebRegistr() override;

private:
    // The checks (name, e-mail, a password of at least vhWeb::kMinAccountPasswd characters), then
    // RegNewUser: lbl-Registration-ok and the dialog ends, or the service's message (plain
    // text) and it stays; msg-bad-connection when the service cannot be reached.
    bool Accept() override;

    wxTextCtrl* m_pName = nullptr;  // "Name"
    std::unique_ptr<CvhWebAccountFields> m_pFields;
};
