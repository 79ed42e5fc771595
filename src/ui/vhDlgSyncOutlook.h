#pragma once
// The sync with the Outlook on this computer: the options of a contact sync, and a run on
// the user-interface thread (Outlook's objects stay on the thread that made them), which
// cannot be cancelled.
#include "ui/vhDlgSyncBase.h"

class CvhPanelSyncSelCat;

class CvhDlgSyncOutlook : public CvhDlgSyncBase {
public:
    explicit CvhDlgSyncOutlook(wxWindow* pParent);

private:
    // g_f_Outlook_Sync with the panel's options, for the open safe.
    bool RunSync() override;

    CvhPanelSyncSelCat* m_pOptions = nullptr;
};
