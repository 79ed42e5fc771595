#pragma once
// A sync dialog for tests: its run is whatever the test says.
#include <functional>

#include "ui/vhDlgSyncBase.h"

namespace vhtest {

class CDlgSyncProbe : public CvhDlgSyncBase {
public:
    CDlgSyncProbe(wxWindow* pParent, const wxString& sKind)
        : CvhDlgSyncBase(pParent, "Sync Probe", "DlgSyncProbe", sKind)
    {
        GetSyncButton()->SetLabel("Sync " + sKind);
        Log("------------------------- Probe Sync -------------------------", false);
        FinishLayout();
    }
    std::function<bool()> m_fnRun = [] { return true; };

private:
    bool RunSync() override { return m_fnRun(); }
};

}  // namespace vhtest
