#pragma once
// The CardDAV contacts sync dialog: the server (or address book) address, the user, the
// password (a saved account fills all three) and the sync options; the run itself is
// CvhSyncCardDav on the worker thread.
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncContacts.h"
#include "ui/vhDlgSyncBase.h"

class CzelComboAuto;
class wxTextCtrl;
class CvhPanelSyncSelCat;

class CvhDlgSyncCardDav : public CvhDlgSyncBase {
public:
    explicit CvhDlgSyncCardDav(wxWindow* pParent);

    // Shows the dialog for the open safe (the command "mnu-Sync-carddav").
    static void Run(wxWindow* pParent);

protected:
    // The address must be an http(s) address, the user and the password not empty (a tip on
    // the field otherwise). Takes the fields for the run, which reads no window.
    bool CheckBeforeSync() override;
    bool RunSync() override;

private:
    // A saved account was chosen: its address and password go into their boxes.
    void FillFrom(const Strata::CTcpDataTreeItem& oEntry);

    wxTextCtrl* m_pUrl = nullptr;
    CzelComboAuto* m_pUser = nullptr;
    wxTextCtrl* m_pPasswd = nullptr;
    CvhPanelSyncSelCat* m_pOptions = nullptr;
    // Taken from the fields by CheckBeforeSync for the run.
    std::string m_sUrl;
    std::string m_sUser;
    std::string m_sPasswd;
    CvhContactSyncOptions m_oOptions;
};
