#pragma once
// The Google contacts sync dialog: the account (a saved one can be chosen), its password
// and the sync options; the run itself is CvhSyncGoogle on the worker thread.
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncContacts.h"
#include "ui/vhDlgSyncBase.h"

class CzelComboAuto;
class wxTextCtrl;
class CvhPanelSyncSelCat;

class CvhDlgSyncGoogle : public CvhDlgSyncBase {
public:
    explicit CvhDlgSyncGoogle(wxWindow* pParent);

    // Shows the dialog for the open safe (the command "mnu-Sync-google").
    static void Run(wxWindow* pParent);

protected:
    // The account must be an e-mail address and the password not empty (a tip on the field
    // otherwise). Takes the fields for the run, which reads no window.
    bool CheckBeforeSync() override;
    bool RunSync() override;

private:
    // A saved account was chosen: its password goes into the password box.
    void OnAccountChosen();

    CzelComboAuto* m_pAccount = nullptr;
    wxTextCtrl* m_pPasswd = nullptr;
    CvhPanelSyncSelCat* m_pOptions = nullptr;
    Strata::CTcpDataTreeItem m_oAccounts;
    // The lower bound of the contacts asked for: fixed when the dialog opens.
    std::string m_sUpdatedMin;
    // Taken from the fields by CheckBeforeSync for the run.
    std::string m_sAccount;
    std::string m_sPasswd;
    CvhContactSyncOptions m_oOptions;
};
