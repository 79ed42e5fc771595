/*
 * Runs the drive commands. Each one takes the drive's root from --drive through DriveRoot, calls
 * the drive sync layer and prints JSON objects one per line. Sync opens the safe before the run,
 * and the sync layer calls its callback for the copy's password only when it needs one.
 */
#include "cli/vhCliUsbCommands.h"

#include <wx/filefn.h>

#include <filesystem>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "cli/vhCliSync.h"
#include "platform/vhUsbDrives.h"
#include "store/vhGlobals.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncUsb.h"

CvhCliUsbCommands::CvhCliUsbCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

std::string CvhCliUsbCommands::DriveRoot() const
{
    // An empty value, or no --drive option at all, is a usage error; a folder that does not exist
    // is an ordinary error below.
    const std::string sDrive = m_oArgs.Value("drive");
    if (sDrive.empty())
        throw CvhCliError("--drive DIR is required", CvhCliError::kUsage);
    // A relative path resolves against the current directory; u8path reads the argument as UTF-8
    // and u8string returns it as UTF-8 for wxString::FromUTF8.
    const std::filesystem::path root = std::filesystem::absolute(std::filesystem::u8path(sDrive));
    std::error_code ec;
    // With the error_code overload, an unreadable path counts as "not a directory" instead of
    // throwing filesystem_error.
    if (!std::filesystem::is_directory(root, ec))
        throw CvhCliError("no folder '" + sDrive + "' to take for a drive");
    return root.u8string();
}

void CvhCliUsbCommands::Drives()
{
    for (const SvhUsbDrive& d : CvhUsbDrives::Get().List()) {
        CvhCliJson oJson;
        oJson.Add("name", d.sName.ToStdString(wxConvUTF8))
            .Add("root", d.sRoot.ToStdString(wxConvUTF8))
            .AddBool("usb", g_f_IsUsbDisk(d.sRoot));
        oJson.Print();
    }
}

void CvhCliUsbCommands::Sync()
{
    const wxString sRoot = wxString::FromUTF8(DriveRoot());
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    // The safe stays open through the whole run, because oSafe lives until the method returns.
    oSafe.Open(m_oInput);
    // oLog is created before g_f_Usb_Sync and lives until the method ends, so it spans the whole
    // run.
    CvhCliSyncLog oLog;
    EvhUsbSync eDone = EvhUsbSync::kMerged;
    const bool bOk = g_f_Usb_Sync(
        sRoot,
        [this](const Strata::CTcpDataTreeItem& oCopyInfo, std::string* pPassword) {
            *pPassword = m_oInput.ReadPassword("Password of the copy: ", "password of the copy");
            // A wrong password throws from inside the callback, so the sync stops before it uses
            // the copy.
            if (!g_f_CheckSafePassword(oCopyInfo, *pPassword))
                throw CvhCliError(g_f_TextUtf8("msg-Incorrect-password") + " (the copy)");
            return true;
        },
        &eDone);
    if (!bOk)
        throw CvhCliError("the sync did not complete; what was merged before the failure stays");
    // Any outcome other than installed or copied prints as "merged", including the kMerged that
    // eDone starts with.
    const char* szDone = eDone == EvhUsbSync::kInstalled ? "installed"
                         : eDone == EvhUsbSync::kCopied  ? "copied"
                                                         : "merged";
    CvhCliJson oJson;
    oJson.Add("done", szDone);
    g_f_CliAddSyncCounters(oJson);
    oJson.Print();
}

void CvhCliUsbCommands::Safes()
{
    Strata::CTcpDataTreeItem oSafes;
    g_f_Usb_ListSafes(wxString::FromUTF8(DriveRoot()), &oSafes);
    for (const Strata::CTcpDataTreeItem* p = oSafes.GetFirstChild(); p; p = p->GetNext()) {
        CvhCliJson oJson;
        oJson.Add("file", p->GetName())
            .Add("dbguid", p->GetChildText("dbguid"))
            .Add("name", p->GetChildText("name"))
            .Add("owner", p->GetChildText("owner"))
            .AddBool("on_computer", p->GetChildInt("SafeExist") == 1);
        oJson.Print();
    }
}

void CvhCliUsbCommands::Restore()
{
    const std::string sDbguid =
        g_f_Usb_RestoreSafe(wxString::FromUTF8(DriveRoot()), m_oArgs.Arg(0));
    CvhCliJson oJson;
    oJson.Add("dbguid", sDbguid);
    oJson.Print();
}
