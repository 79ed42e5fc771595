// The main window's backup commands: saving the open safe to a backup file and restoring
// a safe from one.
#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <string>

#include "store/vhBackup.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "ui/VarnholtFrame.h"
#include "ui/vhModal.h"

namespace {
const char* const kBackupFilter = "Backup files (*.vhbak)|*.vhbak";
}  // namespace

void VarnholtFrame::OnMakeBackup(wxCommandEvent& WXUNUSED(event))
{
    if (!IsSafeOpen())
        return;
    wxString sPath =
        vhFileSelector("Save Backup file", g_pGlobals->m_sBackupsDir, g_f_BackupName() + ".vhbak",
                       kBackupFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (sPath.empty())
        return;
    // The dialog does not add the filter's extension to a name typed without one.
    if (wxFileName(sPath).GetExt().empty())
        sPath += ".vhbak";
    try {
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        g_f_MakeBackup(sPath);
    } catch (const std::exception& e) {
        vhShowError(g_f_Text("msg-Not-make-backup"), e, this);
    }
}

void VarnholtFrame::OnRestoreBackup(wxCommandEvent& WXUNUSED(event))
{
    // The restore may replace the files of the open safe.
    CloseSafe();
    const wxString sPath =
        vhFileSelector("Restore Backup file", g_pGlobals->m_sBackupsDir, wxEmptyString,
                       kBackupFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    if (sPath.empty())
        return;
    std::string sDbguid;
    try {
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        // A safe the backup replaces is kept in a backup of its own first: restoring the
        // wrong file, or an older one, must never cost the user the newer records.
        const std::string sId = g_f_BackupSafeId(sPath);
        if (wxFileName::FileExists(g_f_SafeInfoPath(sId)) ||
            wxFileName::FileExists(g_f_SafeDbPath(sId)))
            g_f_BackupStoredSafe(sId);
        // Checked and all or nothing: a backup that is refused leaves every file as it was.
        sDbguid = g_f_RestoreBackup(sPath);
    } catch (const std::exception& e) {
        vhShowError(g_f_Text("msg-Not-restore-backup"), e, this);
        return;
    }
    LoadSafes(wxString::FromUTF8(sDbguid));
}
