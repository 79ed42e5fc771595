#pragma once
// Restores a safe that an account keeps on the web service: the account's safes are listed
// on request, and the chosen one is downloaded and brought onto this computer.
#include <memory>
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "ui/vhDialog.h"
#include "ui/vhWebAccountFields.h"

class wxSimpleHtmlListBox;

class CvhDlgRestoreWeb : public CvhDialog {
public:
    explicit CvhDlgRestoreWeb(wxWindow* pParent);
    ~CvhDlgRestoreWeb() override;

    // After OK: the dbguid of the restored safe.
    const std::string& GetDbguid() const { return m_sDbguid; }

private:
    // lbl-get-safes: after the account checks lists the account's safes, "name [owner]",
    // those on this computer greyed.
    void GetSafes();
    // lbl-Restore: the checks (account, a safe chosen that is not on this computer), then
    // the download and restore;
    // a failure is shown and the dialog stays open.
    bool Accept() override;

    std::unique_ptr<CvhWebAccountFields> m_pFields;
    wxSimpleHtmlListBox* m_pSafes = nullptr;  // "WebSafes"
    Strata::CTcpDataTreeItem m_oSafes;
    std::string m_sDbguid;
};
