#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/vhOsFiles.h"

void g_f_OsOwnerOnlyFiles()
{
    umask(077);
}

bool g_f_OsSyncFolder(const wxString& sDir)
{
    const int nFd = open(sDir.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0)
        return false;
    const bool bOk = fsync(nFd) == 0;
    close(nFd);
    return bOk;
}

bool g_f_OsRenameNoReplace(const wxString& sFrom, const wxString& sTo)
{
    // A hard link fails when the name is taken; the old name then goes.
    if (link(sFrom.fn_str(), sTo.fn_str()) == 0) {
        unlink(sFrom.fn_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // File systems without hard links: check, then rename. Only there can a file that
    // appears in between be replaced.
    struct stat st;
    if (lstat(sTo.fn_str(), &st) == 0 || errno != ENOENT)
        return false;
    return rename(sFrom.fn_str(), sTo.fn_str()) == 0;
}

CvhOsFileLock::~CvhOsFileLock()
{
    Unlock();
}

bool CvhOsFileLock::Lock(const wxString& sPath, bool bCreate, bool bWait)
{
    Unlock();
    // Read-only is enough for a lock, and opens folders too.
    const int nFlags = O_RDONLY | O_CLOEXEC | (bCreate ? O_CREAT : 0);
    const int nFd = open(sPath.fn_str(), nFlags, 0600);
    if (nFd < 0)
        return false;
    int nRc;
    do {
        nRc = flock(nFd, LOCK_EX | (bWait ? 0 : LOCK_NB));
    } while (nRc != 0 && errno == EINTR);
    if (nRc != 0) {
        close(nFd);
        return false;
    }
    m_nFd = nFd;
    return true;
}

void CvhOsFileLock::Unlock()
{
    if (m_nFd < 0)
        return;
    flock(m_nFd, LOCK_UN);
    close(m_nFd);
    m_nFd = -1;
}
