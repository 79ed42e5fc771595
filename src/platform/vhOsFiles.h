#pragma once
// The few file-system services of the operating system that the store needs beyond what
// the toolkit offers: owner-only file modes, flushing a folder, a rename that never
// replaces, and advisory locks that die with their process.
//
// Paths are the toolkit's strings. Nothing here raises; each call tells by its result.
#include <wx/string.h>

// From now on every file and folder this process creates is readable and writable by its
// owner only, whatever mode the creating call asks for (the umask 077 on POSIX systems).
void g_f_OsOwnerOnlyFiles();

// Flushes the entries of a folder to disk, so that a rename or removal in it survives a
// power loss. False when the folder cannot be opened or flushed.
bool g_f_OsSyncFolder(const wxString& sDir);

// Renames sFrom to sTo (both in one folder) unless something named sTo exists; the check
// and the rename are one step, so no other process can slip a file in between. False,
// changing nothing, when sTo exists or the rename fails.
bool g_f_OsRenameNoReplace(const wxString& sFrom, const wxString& sTo);

// An exclusive advisory lock on a file, held until Unlock, destruction, or the end of the
// process (a killed process never leaves a lock behind). Locks of two objects exclude
// each other also within one process.
class CvhOsFileLock {
public:
    CvhOsFileLock() = default;
    ~CvhOsFileLock();
    CvhOsFileLock(const CvhOsFileLock&) = delete;
    CvhOsFileLock& operator=(const CvhOsFileLock&) = delete;

    // Takes the lock of sPath. With bCreate a missing file is created (owner-only) first;
    // with bWait it waits for another holder to let go. False when the file is missing
    // (without bCreate), cannot be opened, or (without bWait) is held by another.
    bool Lock(const wxString& sPath, bool bCreate, bool bWait);
    // Lets go; nothing happens when no lock is held.
    void Unlock();
    bool IsLocked() const { return m_nFd >= 0; }

private:
    int m_nFd = -1;
};
