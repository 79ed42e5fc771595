#pragma once
// The safe registry: the info files in the safes directory, one per safe, named by the
// safe's dbguid with ".dat". An info file is a tree-data document whose root (the info
// item: "dbguid", "ldbguid", "name", "owner", "email", "email2", "PasswdHint", "k",
// "PasswdSha", and whatever else it carries) is compressed and scrambled with the
// safe-info key.
#include <wx/string.h>

#include <string>
#include <vector>

namespace Strata {
class CTcpDataTreeItem;
}

// Reads an info file into pInfo. Raises (vhExStd or the library's exceptions) when the
// file cannot be read, is not an info file, is damaged, is scrambled with another key, or
// names its database with anything but a plain file name.
void g_f_LoadSafeInfo(const wxString& sPath, Strata::CTcpDataTreeItem* pInfo);
// The bytes of the info file of an item.
std::string g_f_SafeInfoBytes(const Strata::CTcpDataTreeItem& oInfo);
// Writes the item as the info file sPath: a crash leaves the old file or the new one.
void g_f_WriteSafeInfo(const Strata::CTcpDataTreeItem& oInfo, const wxString& sPath);
// Writes the item to the safes directory under its "dbguid" with ".dat".
void g_f_SaveSafeInfoItem(const Strata::CTcpDataTreeItem& oInfo);
// The same for the open safe's info item.
void g_f_SaveSafeInfo();

// Whether a dbguid can name the safe's files: a plain file name without any path.
bool g_f_IsPlainSafeId(const std::string& sDbguid);
wxString g_f_SafeInfoPath(const std::string& sDbguid);
wxString g_f_SafeDbPath(const std::string& sDbguid);
// The text a safe is listed with: name + " [" + owner + "]" (UTF-8).
std::string g_f_SafeTitle(const Strata::CTcpDataTreeItem& oInfo);

// The listing that the login panel, the manage dialog and the command-line companion
// share. It first finishes a restore that a killed program left half-done. Clears pSafes
// (named "Safes") and adds one child per readable info file of the safes directory, in
// the order of the directory listing: a copy of the info item named by the file's name.
// Only regular files are read. Files that are not info files (a file far larger than an
// info file, or one that unpacks to far more, is none), or are damaged or scrambled with
// another key, are passed over and their names (with the reason) go to pSkipped.
// *pSelected is the position of the first child whose "dbguid" is sSelectGuid, or 0.
// Returns false, leaving everything untouched, when the safes directory does not exist.
bool g_f_LoadSafeList(Strata::CTcpDataTreeItem* pSafes, const std::string& sSelectGuid,
                      int* pSelected, std::vector<std::string>* pSkipped = nullptr);

// Renames a listed safe: "name" and "owner" of the item, written to its info file (the
// one named by its dbguid). The item changes only when the file was written.
void g_f_RenameSafe(Strata::CTcpDataTreeItem* pInfo, const std::string& sName,
                    const std::string& sOwner);
// Deletes a listed safe (sFileName: its info file's name): a backup of it goes to the
// backups directory first, then its info file and its database are removed. A failed
// backup removes nothing. No safe may be open. Returns the backup's path.
wxString g_f_DeleteSafe(const std::string& sFileName, const Strata::CTcpDataTreeItem& oInfo);
