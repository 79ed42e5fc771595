/*
 * Builds and syncs a portable copy of the open safe on a removable drive. g_f_Usb_Sync takes one
 * of three paths. With no portable folder it assembles a full installation under a side name,
 * flushes it, and renames it into place. With the folder present but a safe file missing, it
 * copies only the absent files. Otherwise it loads the drive's info file, checks that it names the
 * same dbguid, gets a key, and hands the drive's database to g_f_Sync_Copies. Every path needs an
 * open safe in g_pGlobals, with its connection on g_oDbh; the listing and restore functions read
 * the drive's "safes/" and "base/" folders the other way round.
 */
#include "sync/vhSyncUsb.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <vector>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "platform/vhOsFiles.h"
#include "platform/vhOsProcess.h"
#include "store/vhAtomicFile.h"
#include "store/vhBackupRestore.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncCopy.h"
#include "sync/vhSyncProgress.h"

using Strata::CTcpDataTreeItem;

namespace {
// The installation is put together under this name beside the portable folder.
const char* const kStagingName = "Varnholt.partial";

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

wxString Join(const wxString& sDir, const wxString& sName)
{
    // A slash is added only when sDir lacks one: "E:/" and "a" give "E:/a", and "dir" and "a" give
    // "dir/a".
    return sDir.EndsWith("/") ? sDir + sName : sDir + "/" + sName;
}

void MakeDir(const wxString& sDir)
{
    // An existing folder is accepted as it is; wxPATH_MKDIR_FULL also creates any missing parents.
    if (!wxDirExists(sDir) && !wxFileName::Mkdir(sDir, 0777, wxPATH_MKDIR_FULL))
        throw vhExStd("Can not create file  '" + Utf8(sDir) + "'");
}

// The programs of the program folder that travel, where they are there.
std::vector<wxString> ProgramFiles()
{
#ifdef __WINDOWS__
    const wxString sExt = ".exe";
#else
    const wxString sExt;
#endif
    // The names are relative to the program folder, so "update/..." ends up in a sub-folder of the
    // target, which CopyFlushed creates.
    return {"Varnholt" + sExt, "varnholt-cli" + sExt, "update/vhUpdater" + sExt};
}

// Copies a file (with its mode: programs stay runnable) and flushes it to the drive.
void CopyFlushed(const wxString& sFrom, const wxString& sTo)
{
    if (!wxFileExists(sFrom))
        throw vhExStd("Can not load file  '" + Utf8(sFrom) + "'");
    // The parent is made first so that nested names such as "update/vhUpdater" can be copied.
    MakeDir(wxFileName(sTo).GetPath());
    // false means no overwrite: a target that already exists makes the copy fail instead of being
    // replaced.
    if (!wxCopyFile(sFrom, sTo, false))
        throw vhExStd("Can not create file  '" + Utf8(sTo) + "'");
    wxFile oFile(sTo, wxFile::read);
    if (!oFile.IsOpened() || !oFile.Flush())
        throw vhExStd("Can not write file  '" + Utf8(sTo) + "'");
}

// A whole folder with its sub-folders; temporary files of writes under way stay behind.
void CopyFolder(const wxString& sFrom, const wxString& sTo)
{
    MakeDir(sTo);
    wxDir oDir(sFrom);
    if (!oDir.IsOpened())
        return;  // a folder the program has not made yet travels as an empty one
    wxString sEntry;
    std::vector<wxString> files, dirs;
    // Both lists are filled before any copying, so this enumeration finishes before the recursion
    // opens other folders; hidden entries are included.
    for (bool b = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); b;
         b = oDir.GetNext(&sEntry))
        if (!CvhAtomicFile::IsTempName(sEntry))
            files.push_back(sEntry);
    // Sub-folders are taken unfiltered; the temporary-name filter applies again to the files
    // inside each one.
    for (bool b = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_DIRS | wxDIR_HIDDEN); b;
         b = oDir.GetNext(&sEntry))
        dirs.push_back(sEntry);
    for (const wxString& s : files)
        CopyFlushed(Join(sFrom, s), Join(sTo, s));
    for (const wxString& s : dirs)
        CopyFolder(Join(sFrom, s), Join(sTo, s));
    // The folder is synced last, after all its files and sub-folders are written, so its entries
    // are on the drive too.
    g_f_OsSyncFolder(sTo);
}

// Writes the file sFrom to sTarget through a temporary file, unless something bears the
// target's name; false then.
bool CopyIfAbsent(const wxString& sFrom, const wxString& sTarget)
{
    // A folder of that name also counts as taken, not only a file.
    if (wxFileExists(sTarget) || wxDirExists(sTarget))
        return false;
    wxFile oIn(sFrom, wxFile::read);
    if (!oIn.IsOpened())
        throw vhExStd("Can not load file  '" + Utf8(sFrom) + "'");
    // The data goes to a temporary file first and reaches sTarget only through CommitIfAbsent, so
    // a failed read never leaves a partial target.
    CvhAtomicFile oOut(sTarget);
    std::vector<char> buf(1 << 16);
    while (true) {
        // Read returns wxInvalidOffset on error and 0 at end of file; anything else is the count
        // of bytes read into the 64 KiB buffer.
        const ssize_t n = oIn.Read(buf.data(), buf.size());
        if (n == wxInvalidOffset)
            throw vhExStd("Can not load file  '" + Utf8(sFrom) + "'");
        if (n == 0)
            break;
        oOut.Write(buf.data(), static_cast<size_t>(n));
    }
    // The result is what CommitIfAbsent reports at the moment of commit.
    return oOut.CommitIfAbsent(sTarget);
}

const CTcpDataTreeItem& OpenSafeInfo()
{
    // Open means all three: globals exist, the info item is loaded, and the database path is set;
    // otherwise every caller gets "No safe is open".
    if (!g_pGlobals || !g_pGlobals->m_pCurSafeInfo || g_pGlobals->m_sCurSafeDbPath.empty())
        throw vhExStd("No safe is open");
    return *g_pGlobals->m_pCurSafeInfo;
}

std::string FullCopyLine(const CTcpDataTreeItem& oInfo)
{
    // The installation path and the copy path log this same line.
    return "Safe -'" + oInfo.GetChildText("name") + "' Synchronized full copy";
}

// Removes a folder an earlier installation left half-made.
void RemoveStaging(const wxString& sDir)
{
    // A staging folder left by an interrupted run is removed recursively; if that fails, the
    // installation cannot proceed and stops with an error.
    if (wxDirExists(sDir) && !wxFileName::Rmdir(sDir, wxPATH_RMDIR_RECURSIVE))
        throw vhExStd("Can not create file  '" + Utf8(sDir) + "'");
}
}  // namespace

wxString g_f_Usb_PortableDir(const wxString& sRoot)
{
    return Join(sRoot, "Varnholt");
}

bool g_f_Usb_CopyOpenDatabase(const wxString& sTarget)
{
    // Called only for its check, which throws when no safe is open; the returned item is not used.
    OpenSafeInfo();
    if (wxFileExists(sTarget) || wxDirExists(sTarget))
        return false;
    // The copy relies on the sqlite3 driver's own database copy, so any other driver, or a
    // disconnected one, is treated as no open safe.
    auto* pSource = dynamic_cast<DBIpp::CDBDpp_sqlite3*>(g_oDbh.Driver());
    if (!pSource || !pSource->IsConnected())
        throw vhExStd("No safe is open");
    CvhAtomicFile oFile(sTarget);
    {
        // The temporary file becomes the copy on a connection of its own, keyed as the
        // open safe is, so that the pages are written as they are on the computer.
        DBIpp::CDBDpp_sqlite3 oDriver;
        DBIpp::CDbh oCopy;
        oCopy.Connect(&oDriver, "localhost", Utf8(oFile.GetTempPath()), "", "", 0);
        // The guard closes the copy's connection on every exit, including throws from g_f_ApplyKey
        // or CopyDatabaseTo, and always before the commit after this block.
        struct Disconnect {
            DBIpp::CDbh& o;
            ~Disconnect() { o.Disconnect(); }
        } oClose{oCopy};
        g_f_ApplyKey(oCopy, "KEY", g_pGlobals->sPassK);
        // Nothing is worth a rollback journal in a file that is not in place yet.
        oCopy.Do("PRAGMA journal_mode = MEMORY;\n");
        pSource->CopyDatabaseTo(oDriver);
    }
    // This runs only after the block, so the new file is closed before it is renamed into place.
    return oFile.CommitIfAbsent(sTarget);
}

void g_f_Usb_MakeInstallation(const wxString& sRoot)
{
    // Silences wx's own error messages for the whole installation.
    wxLogNull oNoLog;  // failures are raised to the caller, who logs them
    OpenSafeInfo();
    const wxString sPortable = g_f_Usb_PortableDir(sRoot);
    // A file that bears the portable folder's name also blocks the installation.
    if (wxDirExists(sPortable) || wxFileExists(sPortable))
        throw vhExStd("Can not create file  '" + Utf8(sPortable) + "'");
    const wxString sStaging = Join(sRoot, kStagingName);
    // Starting from an empty staging folder keeps leftovers of an earlier attempt out of the new
    // installation.
    RemoveStaging(sStaging);
    MakeDir(sStaging);

    const CvhGlobals& g = *g_pGlobals;
    // A program that is missing from the program folder is skipped, not treated as an error.
    for (const wxString& sProgram : ProgramFiles()) {
        const wxString sFrom = Join(g.m_sAppDir, sProgram);
        if (wxFileExists(sFrom))
            CopyFlushed(sFrom, Join(sStaging, sProgram));
    }
    CopyFolder(g.m_sIniDir, Join(sStaging, "ini"));
    CopyFolder(g.m_sLangDir, Join(sStaging, "lang"));
    const wxString sSafes = Join(sStaging, "safes");
    const wxString sBase = Join(sStaging, "base");
    MakeDir(sSafes);
    MakeDir(sBase);
    // The result is ignored: the staging folder is brand new, so nothing can bear these names yet.
    CopyIfAbsent(g.m_sCurSafeInfoPath,
                 Join(sSafes, wxFileName(g.m_sCurSafeInfoPath).GetFullName()));
    g_f_Usb_CopyOpenDatabase(Join(sBase, wxFileName(g.m_sCurSafeDbPath).GetFullName()));
    // These three folders had entries added directly here; "ini" and "lang" were already synced by
    // CopyFolder.
    for (const wxString& sDir : {sStaging, sSafes, sBase})
        g_f_OsSyncFolder(sDir);

    // The rename is the point where the installation becomes visible; false means an existing
    // portable folder is not overwritten.
    if (!wxRenameFile(sStaging, sPortable, false))
        throw vhExStd("Can not create file  '" + Utf8(sPortable) + "'");
    // Syncing the root makes the rename itself durable on the drive.
    g_f_OsSyncFolder(sRoot);
}

bool g_f_Usb_Sync(const wxString& sRoot, const FvhAskCopyPassword& fnAsk, EvhUsbSync* pDone)
{
    const CTcpDataTreeItem& oInfo = OpenSafeInfo();
    const CvhGlobals& g = *g_pGlobals;
    const wxString sPortable = g_f_Usb_PortableDir(sRoot);
    const wxString sInfoCopy =
        Join(Join(sPortable, "safes"), wxFileName(g.m_sCurSafeInfoPath).GetFullName());
    const wxString sDbCopy =
        Join(Join(sPortable, "base"), wxFileName(g.m_sCurSafeDbPath).GetFullName());

    // Whole files go only where the drive has none; what fails to go ends the run.
    try {
        // No portable folder at all leads to the full installation, and the run ends there as
        // kInstalled.
        if (!wxDirExists(sPortable)) {
            g_f_Usb_MakeInstallation(sRoot);
            g_f_Sync_Log(FullCopyLine(oInfo));
            if (pDone)
                *pDone = EvhUsbSync::kInstalled;
            return true;
        }
        // Only a copied database sets this flag. When just the info file was missing, it is copied
        // and the run goes on to the merge.
        bool bCopied = false;
        if (!wxFileExists(sInfoCopy)) {
            MakeDir(wxFileName(sInfoCopy).GetPath());
            // Here false means something took the name after the check above; it becomes an error
            // that is logged below.
            if (!CopyIfAbsent(g.m_sCurSafeInfoPath, sInfoCopy))
                throw vhExStd("Can not create file  '" + Utf8(sInfoCopy) + "'");
        }
        if (!wxFileExists(sDbCopy)) {
            MakeDir(wxFileName(sDbCopy).GetPath());
            if (!g_f_Usb_CopyOpenDatabase(sDbCopy))
                throw vhExStd("Can not create file  '" + Utf8(sDbCopy) + "'");
            bCopied = true;
        }
        if (bCopied) {
            g_f_Sync_Log(FullCopyLine(oInfo));
            if (pDone)
                *pDone = EvhUsbSync::kCopied;
            return true;
        }
    } catch (const std::exception& e) {
        // Failures while copying become a logged false; failures in the merge below propagate to
        // the caller.
        g_f_Sync_Log(e.what());
        return false;
    }

    CTcpDataTreeItem oCopyInfo;
    oCopyInfo.SetName("Info");
    g_f_LoadSafeInfo(sInfoCopy, &oCopyInfo);
    // A drive file named after this safe but holding another safe's dbguid is refused before any
    // key is used.
    if (oCopyInfo.GetChildText("dbguid") != oInfo.GetChildText("dbguid")) {
        g_f_Sync_Log("'" + Utf8(sInfoCopy) + "' belongs to another safe");
        return false;
    }
    std::string sKeyText;
    CvhWipeOnExit oWipeKey(sKeyText);
    // Equal check values mean the same password, so the open safe's key is reused and the user is
    // not asked.
    if (oCopyInfo.GetChildText("PasswdSha") == oInfo.GetChildText("PasswdSha")) {
        sKeyText = g.sPassK;
    } else {
        std::string sPassword;
        CvhWipeOnExit oWipe(sPassword);
        // A missing callback and a refusal both end the run with false, and nothing is logged.
        if (!fnAsk || !fnAsk(oCopyInfo, &sPassword))
            return false;
        sKeyText = g_f_Sync_CopyKeyText(oCopyInfo, sPassword);
    }
    CvhSafeCopy oCopy(Utf8(sDbCopy), sKeyText);
    // The result is set before the merge, so kMerged is reported even when g_f_Sync_Copies returns
    // false.
    if (pDone)
        *pDone = EvhUsbSync::kMerged;
    return g_f_Sync_Copies(oCopy.Dbh(), oInfo.GetChildText("name"));
}

void g_f_Usb_ListSafes(const wxString& sRoot, CTcpDataTreeItem* pSafes)
{
    wxLogNull oNoLog;
    // Clearing and naming happen first, so a drive without the folder yields an empty "Safes"
    // item.
    pSafes->Clear();
    pSafes->SetName("Safes");
    const wxString sDir = Join(g_f_Usb_PortableDir(sRoot), "safes");
    wxDir oDir;
    if (!wxDirExists(sDir) || !oDir.Open(sDir))
        return;
    wxString sEntry;
    for (bool b = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); b;
         b = oDir.GetNext(&sEntry)) {
        const wxString sPath = Join(sDir, sEntry);
        // Only regular files: a FIFO would wait for a writer forever.
        if (CvhAtomicFile::IsTempName(sEntry) || !wxFileExists(sPath))
            continue;
        CTcpDataTreeItem oInfo;
        try {
            // It refuses an info file whose dbguid is not a plain file name.
            g_f_LoadSafeInfo(sPath, &oInfo);
        } catch (const std::exception&) {
            continue;
        }
        const std::string sDbguid = oInfo.GetChildText("dbguid");
        // CopyFrom may carry the info item's own name, so the child is renamed to the file name
        // afterwards.
        CTcpDataTreeItem* pChild = pSafes->AddChild(Utf8(sEntry));
        pChild->CopyFrom(&oInfo);
        pChild->SetName(Utf8(sEntry));
        // Any one of three files on this computer marks the safe as present: a same-named info
        // file, or either file of its dbguid.
        const bool bHere = wxFileExists(Join(g_pGlobals->m_sSafesDir, sEntry)) ||
                           wxFileExists(g_f_SafeInfoPath(sDbguid)) ||
                           wxFileExists(g_f_SafeDbPath(sDbguid));
        if (bHere)
            pChild->SetChildInt("SafeExist", 1);
    }
}

std::string g_f_Usb_RestoreSafe(const wxString& sRoot, const std::string& sDbguid)
{
    // The id becomes part of the paths below, so a non-plain id is refused before any path is
    // formed.
    if (!g_f_IsPlainSafeId(sDbguid))
        throw vhExStd("Bad safe id '" + sDbguid + "'");
    const wxString sPortable = g_f_Usb_PortableDir(sRoot);
    const wxString sName = wxString::FromUTF8(sDbguid);
    // The drive's files are named dbguid + ".dat" and dbguid + ".base".
    const wxString sInfo = Join(Join(sPortable, "safes"), sName + ".dat");
    const wxString sDb = Join(Join(sPortable, "base"), sName + ".base");
    // The info file must be the safe asked for: it decides where the files go.
    CTcpDataTreeItem oInfo;
    g_f_LoadSafeInfo(sInfo, &oInfo);
    // Only an info file whose dbguid equals the requested one is handed to the restore.
    if (oInfo.GetChildText("dbguid") != sDbguid)
        throw vhExStd("'" + Utf8(sInfo) + "' belongs to another safe");
    return g_f_RestoreSafeFiles(sInfo, sDb);
}
