#pragma once
// Asks for the password of another copy of the open safe (the one on a drive, the one at
// the web service) when that copy was keyed with another password than this one.
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "ui/vhDialog.h"

class wxTextCtrl;

class CvhDlgGetRemotePass : public CvhDialog {
public:
    // oInfo is the other copy's info item: its "k" and check value decide which password
    // passes, its "PasswdHint" is offered after the third wrong one.
    CvhDlgGetRemotePass(wxWindow* pParent, const Strata::CTcpDataTreeItem& oInfo);
    ~CvhDlgGetRemotePass() override;

    // Shows the dialog; true with *pPassword set to a password that passes the copy's
    // check, false when the user cancelled.
    static bool Ask(wxWindow* pParent, const Strata::CTcpDataTreeItem& oInfo,
                    std::string* pPassword);

    // After OK: the password that passed.
    const std::string& GetPassword() const { return m_sPassword; }

private:
    // OK: a password that passes ends the dialog. A wrong one keeps it open with a warning
    // tip at the field; every third one in a row shows the copy's hint instead.
    bool Accept() override;

    Strata::CTcpDataTreeItem m_oInfo;
    wxTextCtrl* m_pPassword = nullptr;  // "RemotePassword"
    std::string m_sPassword;
    int m_nFailures = 0;
};
