/*
 * Syncs a safe with its copy in another program folder. CvhCliSyncLog makes itself the sync
 * engine's target for its lifetime and puts the previous target back when it goes. Sync finds the
 * copy as safes/<dbguid>.dat and base/<dbguid>.base under the folder and refuses the safe's own
 * database file. It opens the safe and keeps its password, then checks the copy's password and
 * opens the copy with the key text derived from it. After g_f_Sync_Copies it prints the counters,
 * then raises if the run failed.
 */
#include "cli/vhCliSync.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliNotify.h"
#include "cli/vhCliSafe.h"
#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncCopy.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncProgress.h"

namespace {
void AddBlock(CvhCliJson& oJson, const std::string& sPrefix, const CvhSyncBlock& oBlock)
{
    oJson.AddNumber(sPrefix + "_sent_new", oBlock.m_nSentNew)
        .AddNumber(sPrefix + "_sent_updated", oBlock.m_nSentUpdated)
        .AddNumber(sPrefix + "_received_new", oBlock.m_nReceivedNew)
        .AddNumber(sPrefix + "_received_updated", oBlock.m_nReceivedUpdated);
}
}  // namespace

// The constructor keeps the target g_f_Sync_SetTarget returns and the destructor restores it, so
// logs that overlap must end in reverse order.
CvhCliSyncLog::CvhCliSyncLog() : m_pOld(g_f_Sync_SetTarget(this)) {}

CvhCliSyncLog::~CvhCliSyncLog()
{
    g_f_Sync_SetTarget(m_pOld);
}

void CvhCliSyncLog::SyncLog(const std::string& sText, bool bWithTime)
{
    // Lines without time are the summary, which the JSON object carries.
    if (bWithTime && sText.rfind("Safe -'", 0) != 0)
        g_f_CliNote(sText);
}

void g_f_CliAddSyncCounters(CvhCliJson& oJson)
{
    // Three blocks of four counters give the twelve fields.
    AddBlock(oJson, "rows", g_oSyncCounters.m_oRows);
    AddBlock(oJson, "attachs", g_oSyncCounters.m_oAttachs);
    AddBlock(oJson, "history_rows", g_oSyncCounters.m_oHistory);
}

CvhCliSyncCommands::CvhCliSyncCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliSyncCommands::Sync()
{
    namespace fs = std::filesystem;
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    const std::string sDbguid = oSafe.Dbguid();
    const fs::path folder = fs::absolute(fs::u8path(m_oArgs.Arg(1)));
    const fs::path info = folder / "safes" / fs::u8path(sDbguid + ".dat");
    const fs::path db = folder / "base" / fs::u8path(sDbguid + ".base");
    std::error_code ec;
    // The error_code overloads report failures through ec instead of throwing; a failed check
    // counts as no file.
    if (!fs::is_regular_file(info, ec) || !fs::is_regular_file(db, ec))
        throw CvhCliError("no copy of the safe " + g_f_SafeTitle(oSafe.Info()) + " in '" +
                          folder.u8string() + "' (safes/" + sDbguid + ".dat and base/" + sDbguid +
                          ".base)");
    const fs::path own =
        fs::u8path(g_pGlobals->m_sBaseDir.ToStdString(wxConvUTF8)) / fs::u8path(sDbguid + ".base");
    if (fs::equivalent(own, db, ec))
        throw CvhCliError("'" + folder.u8string() + "' holds this very safe, not a copy");

    std::string sPassword;
    // The wipe is set up before Open fills the password, so the password is wiped on every way
    // out.
    CvhWipeOnExit oWipe(sPassword);
    oSafe.Open(m_oInput, "Password", &sPassword);

    Strata::CTcpDataTreeItem oCopyInfo;
    oCopyInfo.SetName("Info");
    g_f_LoadSafeInfo(wxString::FromUTF8(info.u8string()), &oCopyInfo);
    std::string sCopyPassword;
    CvhWipeOnExit oWipeCopy(sCopyPassword);
    // Equal PasswdSha values mean the same password, so the copy's password is read only when they
    // differ.
    if (oCopyInfo.GetChildText("PasswdSha") != oSafe.Info().GetChildText("PasswdSha"))
        sCopyPassword = m_oInput.ReadPassword("Password of the copy: ", "password of the copy");
    else
        sCopyPassword = sPassword;
    if (!g_f_CheckSafePassword(oCopyInfo, sCopyPassword))
        throw CvhCliError(g_f_TextUtf8("msg-Incorrect-password") + " (the copy)");
    std::string sKeyText = g_f_Sync_CopyKeyText(oCopyInfo, sCopyPassword);
    CvhWipeOnExit oWipeKey(sKeyText);

    CvhSafeCopy oCopy(db.u8string(), sKeyText);
    // oLog is declared after oCopy, so it goes first and the engine's old target is back before
    // the copy closes.
    CvhCliSyncLog oLog;
    const bool bOk = g_f_Sync_Copies(oCopy.Dbh(), oSafe.Info().GetChildText("name"));

    CvhCliJson oJson;
    // The counters are printed even when the run failed, so the part merged before the failure is
    // reported.
    g_f_CliAddSyncCounters(oJson);
    oJson.Print();
    if (!bOk)
        throw CvhCliError("the sync did not complete; what was merged before the failure stays");
}
