/*
 * POSIX side of the updater's system services: each function wraps one or a few system calls and
 * turns the result into a bool without raising. Waiting polls the process with signal 0. Keeping
 * the old program uses a hard link, with a byte copy as fallback. Replacing is a single rename.
 * Starting forks and detaches the child, and a close-on-exec pipe tells whether exec worked.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "vhUpdaterOs.h"

bool g_f_UpdOs_ChangeDir(const std::string& sDir)
{
    return chdir(sDir.c_str()) == 0;
}

bool g_f_UpdOs_WaitForExit(long nPid, int nSeconds)
{
    // The deadline is on the steady clock, so changes to wall-clock time do not affect it; with
    // nSeconds of 0 the process is still checked once before giving up.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    for (;;) {
        // EPERM: it exists but belongs to someone else, so it still runs.
        if (kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool g_f_UpdOs_SyncFile(const std::string& sPath)
{
    const int fd = open(sPath.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool bOk = fsync(fd) == 0;
    close(fd);
    return bOk;
}

bool g_f_UpdOs_CopyMode(const std::string& sFrom, const std::string& sTo)
{
    struct stat st;
    // Only the permission, setuid, setgid and sticky bits (07777) are passed on; the file-type
    // bits of st_mode are masked off.
    return stat(sFrom.c_str(), &st) == 0 && chmod(sTo.c_str(), st.st_mode & 07777) == 0;
}

bool g_f_UpdOs_KeepOld(const std::string& sInstalled, const std::string& sOld)
{
    // A stale sOld is unlinked first because link fails when the target name exists; a failure
    // here is ignored, as there may be none.
    unlink(sOld.c_str());
    if (link(sInstalled.c_str(), sOld.c_str()) == 0)
        return true;
    // A file system without hard links: a copy does as well.
    FILE* pIn = std::fopen(sInstalled.c_str(), "rb");
    FILE* pOut = pIn ? std::fopen(sOld.c_str(), "wb") : nullptr;
    bool bOk = pIn && pOut;
    char buf[4096];
    size_t n;
    while (bOk && (n = std::fread(buf, 1, sizeof buf, pIn)) > 0)
        bOk = std::fwrite(buf, 1, n, pOut) == n;
    bOk = bOk && !std::ferror(pIn);
    if (pOut)
        bOk = std::fclose(pOut) == 0 && bOk;
    if (pIn)
        std::fclose(pIn);
    // The copy gets the installed file's run bits, so it can still be started if it is later
    // renamed back into place.
    return bOk && g_f_UpdOs_CopyMode(sInstalled, sOld);
}

bool g_f_UpdOs_ReplaceFile(const std::string& sFrom, const std::string& sTo)
{
    return rename(sFrom.c_str(), sTo.c_str()) == 0;
}

bool g_f_UpdOs_RemoveFile(const std::string& sPath)
{
    return unlink(sPath.c_str()) == 0;
}

bool g_f_UpdOs_StartProgram(const std::string& sPath)
{
    // The child reports a failed exec through a pipe that a successful exec closes.
    int fds[2];
    // With O_CLOEXEC a successful execv closes the child's write end, so the parent's read then
    // sees end of file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The program outlives the updater: its own session, no ties to our terminal.
        setsid();
        char* argv[] = {const_cast<char*>(sPath.c_str()), nullptr};
        execv(argv[0], argv);
        const int nErr = errno;
        (void)!write(fds[1], &nErr, sizeof nErr);
        _exit(127);
    }
    close(fds[1]);
    int nErr = 0;
    ssize_t n;
    // The read blocks until the child either execs (end of file, n == 0) or writes its errno (n >
    // 0); EINTR is retried.
    while ((n = read(fds[0], &nErr, sizeof nErr)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    // A child whose exec failed exits at once with 127 and is reaped here; a started program is
    // never waited for.
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        return false;
    }
    return true;
}
