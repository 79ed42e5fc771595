#pragma once
// Restoring a safe from a backup archive, all or nothing even across a crash.
//
// A backup is accepted only when it holds exactly one database and one info file of one
// plain dbguid (never the template's name), whose info file reads and names that dbguid,
// whose entries are of sane size, and whose database looks like (and, when the key can be
// had, opens as) an encrypted safe. Both files are unpacked beside their targets and
// checked before anything is replaced. Then a small journal (base/vh-restore.journal)
// names the pair, and the two renames follow, the replaced safe's engine journals removed
// first (replayed onto the restored file they would damage it). A restore killed after
// the journal was written is finished by the next program that starts or lists the safes;
// one killed before leaves only temporary files, which the next start removes.
#include <wx/string.h>

#include <string>

// Restores the safe of the backup sPath into the program's folders, replacing a present
// safe of that dbguid, and returns the dbguid. When sPassword is given, the restored
// database must also open with it. Restores of one program folder take turns. Raises
// vhExStd ("Can not open file  '<path>'" for what is not a readable archive, "Bad file
// name ..." for an entry named with a path, other texts naming the backup for the rest);
// a refused backup changes no file.
std::string g_f_RestoreBackup(const wxString& sPath, const std::string& sPassword = std::string());

// Restores a safe from its two files kept elsewhere (the info file sInfoPath and the
// database sDbPath, as a drive's portable folder holds them) and returns its dbguid, which
// the info file names. Only a safe that is not on this computer is restored: neither of
// its files may be here. Both files are first copied beside their targets under temporary
// names and checked as a backup's are (the info file reads, names a plain dbguid other
// than the template's and holds its key part; the database is whole pages and encrypted);
// only then are they moved into place together, with the restore journal, so that a copy
// cut short leaves no file under the safe's names. Raises vhExStd ("Can not load file
// '<path>'" for a missing or unreadable source, "Not a copy of a safe: ..." for a refused
// one, "The safe '<dbguid>' is on this computer already"); a refused copy changes nothing.
std::string g_f_RestoreSafeFiles(const wxString& sInfoPath, const wxString& sDbPath);

// The dbguid of the safe the backup sPath holds, from its checked catalogue; changes no
// file. Raises as g_f_RestoreBackup for what is not a backup of a safe (a backup that
// passes here may still be refused by the restore, which reads the files themselves).
std::string g_f_BackupSafeId(const wxString& sPath);

// Finishes a restore that a killed program left half-done. Does nothing when there is none
// or when another program is restoring at this moment (then false). Errors are kept
// quiet: the journal stays for the next try.
bool g_f_FinishInterruptedRestore();

// The start-up care of the program folder (g_pGlobals must exist): finishes an
// interrupted restore, then removes the temporary files that killed writes left in the
// program's folders. Skipped while another program is restoring.
void g_f_TidyProgramFolders();
