#pragma once
// The sync with the web service: the account (e-mail and password), the two direction
// boxes, and a run on the worker thread that keeps the open safe in step with its copy on
// the service (or uploads it when the service has none and sending is on).
#include <wx/thread.h>

#include <memory>

#include "sync/vhSyncWeb.h"
#include "ui/vhDlgSyncBase.h"
#include "ui/vhWebAccountFields.h"

class CvhPanelSyncSelCat;

class CvhDlgSyncWeb : public CvhDlgSyncBase {
public:
    explicit CvhDlgSyncWeb(wxWindow* pParent);
    ~CvhDlgSyncWeb() override;

    // Also stops a transfer under way.
    void SetCanceled(bool bCanceled) override;

private:
    // The account checks; the fields and directions are taken for the run here, on the
    // user-interface thread.
    bool CheckBeforeSync() override;
    // g_f_Web_Sync on the worker; the service's password of the safe, when it differs, is
    // asked with CvhDlgGetRemotePass on the user-interface thread while the worker waits.
    // A password confirmed once serves the dialog's later runs.
    bool RunSync() override;
    bool AskRemote(const std::string& sShaRemote, const std::string& sHint, std::string* pPassword);

    std::unique_ptr<CvhWebAccountFields> m_pFields;
    CvhPanelSyncSelCat* m_pOptions = nullptr;
    CvhWebClient m_oClient;
    SvhWebSafeAuth m_oAuth;
    SvhWebSyncOptions m_oRun;
    bool m_bConfirmed = false;  // m_oAuth holds the service's password of the safe
};
