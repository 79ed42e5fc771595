#pragma once
// A safe carried on a drive: the portable installation the first sync makes there, the
// merge of the drive's copy with the open safe, and the safes a drive offers for restore.
//
// A drive is named by its root folder (as the drive lister gives it); everything of ours
// lives in its portable folder, root + "/Varnholt": the programs, "ini/", "lang/", and the
// safes' two files in "safes/" and "base/" as in a program folder. Nothing here opens a
// window: the dialogs and the command-line companion share it and ask the user themselves.
#include <wx/string.h>

#include <functional>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// The portable folder of the drive whose root is sRoot.
wxString g_f_Usb_PortableDir(const wxString& sRoot);

// Asks the user for the password of the drive's copy (its info item is given), which
// differs from the open safe's. False when the user declined; else *pPassword is one that
// passes the copy's check value.
using FvhAskCopyPassword =
    std::function<bool(const Strata::CTcpDataTreeItem& oCopyInfo, std::string* pPassword)>;

// What a sync run did with the drive.
enum class EvhUsbSync {
    kInstalled,  // the drive had no portable folder: the installation with this safe went there
    kCopied,     // the folder was there without this safe: its two files went there
    kMerged,     // the drive's copy and the open safe were merged record by record
};

// Syncs the open safe (g_pGlobals' current safe, its database on g_oDbh) with the drive at
// sRoot. Without a portable folder the drive gets the installation
// (g_f_Usb_MakeInstallation); a folder without this safe gets the safe's info file and
// database, each only where nothing bears its name; either way the log says
// "Safe -'<name>' Synchronized full copy". Otherwise the copy is merged: with the open
// safe's key when the copy's check value is the open safe's, else with the password
// fnAsk gives (a refusal ends the run with false), by the engine's table sync of vh_conf,
// vh_attach and vh_row with its summary and total lines (g_f_Sync_Copies).
// Returns false when a file could not be copied (the reason is logged), when the drive's
// info file names another safe, when the user declined, or when a table failed. Raises
// (vhExStd, DBIpp::CEx, the library's) when the copy's info file does not read or its
// database does not open. *pDone (optional) tells which way the run took.
bool g_f_Usb_Sync(const wxString& sRoot, const FvhAskCopyPassword& fnAsk,
                  EvhUsbSync* pDone = nullptr);

// Makes the portable installation on the drive at sRoot, which must have none: the
// program folder's programs that are there (Varnholt, varnholt-cli, update/vhUpdater),
// its "ini/" and "lang/" folders, and the open safe's two files, with empty "safes/" and
// "base/" for the rest. Everything goes into a folder of another name first, flushed, and
// is renamed to the portable folder when complete: a drive pulled out midway never holds
// half an installation under that name (the next run starts the installation again).
// Raises vhExStd ("Can not create file  '<path>'", "Can not load file  '<path>'") and
// DBIpp::CEx (the database copy).
void g_f_Usb_MakeInstallation(const wxString& sRoot);

// Copies the open safe's database to sTarget unless something bears that name (then
// false, nothing written). The copy is made through the engine's backup from the open
// connection, so it is one consistent state whatever was being written; it goes to a
// temporary name in the target's folder and is renamed into place once complete and
// flushed. Raises vhExStd or DBIpp::CEx when it cannot be made (the temporary file goes).
bool g_f_Usb_CopyOpenDatabase(const wxString& sTarget);

// The safes in the portable folder of the drive at sRoot, for a restore: clears pSafes and
// adds one child per readable info file of its "safes/" folder (hidden ones included),
// named by the file's name and holding a copy of the info item. Files that are not
// regular, do not read as info files, or name no plain dbguid (a dbguid becomes part of
// the paths the restore reads from and writes to) are passed over. A safe that is on this
// computer already (a file of that name in the safes folder, or either file of its dbguid)
// is marked with the number child "SafeExist" = 1. An empty list when there is no folder.
void g_f_Usb_ListSafes(const wxString& sRoot, Strata::CTcpDataTreeItem* pSafes);

// Restores the safe of that dbguid from the drive at sRoot onto this computer
// (g_f_RestoreSafeFiles on its two files there) and returns the dbguid. Raises vhExStd for a
// dbguid that is not plain, a safe already here, and whatever the restore refuses.
std::string g_f_Usb_RestoreSafe(const wxString& sRoot, const std::string& sDbguid);
