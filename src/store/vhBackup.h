#pragma once
// Backups of whole safes: a ZIP archive (".vhbak") holding the safe's database file and
// its info file, each under its bare file name.
#include <wx/string.h>

#include <string>

#include "store/vhBackupRestore.h"

// sName when given; else the default name of a backup of the current safe: the local
// time as "%Y-%m-%d %H_%M " followed by the safe's name, in which characters that
// cannot stand in a file name are replaced by "_".
wxString g_f_BackupName(const wxString& sName = wxEmptyString);
// Writes a backup of the current safe (the database and info paths in g_pGlobals) to
// sPath, or to the backups directory under the default name with ".vhbak" - or, when a
// file of other content bears that name, with " (2).vhbak", " (3).vhbak" and so on; then
// removes older files of the same content from that folder. Returns the path written.
// The safe's write lock is held while its file is read (waiting up to the busy time-out
// for another writer), so the backup holds a committed state. Raises vhExStd "Can not
// create file  '<path>'" or "Can not load file  '<path>'", DBIpp::CEx when the lock
// cannot be had.
wxString g_f_MakeBackup(const wxString& sPath = wxEmptyString);
// Deletes the other files of sPath's folder that bear sPath's extension and whose content
// digest equals sPath's; nothing when sPath has no extension. With
// bArchive the digest covers the unpacked entries (names and bytes), so two backups of
// the same safe state match although their archive bytes differ. Only regular files of
// sPath's size are read.
void g_f_RemoveDuplicates(const wxString& sPath, bool bArchive);
// The content digest used there; empty when the file is not a regular file, cannot be
// read, or (with bArchive) is not an archive with entries.
std::string g_f_FileDigest(const wxString& sPath, bool bArchive);

// Folders on a removable flash drive keep all their files: the USB layer points this at
// its check. Null means no folder is exempt.
extern bool (*g_f_KeepDuplicatesIn)(const wxString& sPath);

// Writes a backup of the stored safe of that dbguid (open or not) to the backups folder
// under the default name, named after the safe's name in its info file (the dbguid when
// that does not read), as g_f_MakeBackup does; whichever of its two files is present goes
// in. Unlike g_f_MakeBackup it removes no other file (the backup about to replace the
// safe may be of the same content). Returns the path written. Made before a safe is
// replaced. Raises as g_f_MakeBackup, and "Can not load file  '<path>'" when neither file
// is there.
wxString g_f_BackupStoredSafe(const std::string& sDbguid);

// Used by the deletion of a safe: the backup of the given files (the info file alone when
// bAllowMissingDb and the database is missing).
wxString g_f_MakeBackupOf(const wxString& sDbPath, const wxString& sInfoPath,
                          const wxString& sTarget, bool bAllowMissingDb);
