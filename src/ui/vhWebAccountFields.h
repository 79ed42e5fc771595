#pragma once
// The account fields the web dialogs share: the e-mail and password boxes, their checks
// before a call (a tip at the field that needs attention), and the password reminder.
#include <wx/string.h>

class wxSizer;
class wxTextCtrl;
class wxWindow;

class CvhWebAccountFields {
public:
    // Adds the labelled boxes "Email" and "Passwd" to pSizer, children of pParent. With
    // bSavedAccounts the e-mail box is the suggestion combo of the safe's saved web
    // accounts (vh_conf "ac_web_account"); choosing one fills the password too.
    CvhWebAccountFields(wxWindow* pParent, wxSizer* pSizer, bool bSavedAccounts = false);

    // Checks the fields in order: e-mail empty (msg-Fill-field), not an e-mail address
    // (msg-need-check-email), password empty (msg-Fill-field); nMinPasswd > 0 also refuses
    // a shorter password (msg-Check-passwd). A refusal shows a tip at the field and is false.
    bool Check(int nMinPasswd = 0) const;
    // Only the e-mail checks (for the reminder).
    bool CheckEmail() const;

    std::string Email() const;
    std::string Passwd() const;
    wxTextCtrl* EmailBox() const { return m_pEmail; }
    wxTextCtrl* PasswdBox() const { return m_pPasswd; }

private:
    wxTextCtrl* m_pEmail = nullptr;
    wxTextCtrl* m_pPasswd = nullptr;
};

// The link lbl-Passwd-remind: after the e-mail check asks the service to mail the account's
// password; shows lbl-Passwd-send, the service's message (as plain text), or
// msg-bad-connection when it cannot be reached.
void vhRemindWebPassword(wxWindow* pParent, const CvhWebAccountFields& oFields);
// Shows a transport failure of an account call as the dialogs do.
void vhShowBadConnection(wxWindow* pParent);
