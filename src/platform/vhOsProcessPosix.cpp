#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/vhOsProcess.h"

bool g_f_OsNoCoreDumps()
{
    bool bOk = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    struct rlimit oLimit = {0, 0};
    bOk = setrlimit(RLIMIT_CORE, &oLimit) == 0 && bOk;
    return bOk;
}

void g_f_OsWipe(std::string& s)
{
    // The buffer holds capacity() characters and the terminating zero.
    explicit_bzero(&s[0], s.capacity());
    s.clear();
}

void g_f_OsWipe(wxString& s)
{
    for (wxString::iterator it = s.begin(); it != s.end(); ++it)
        *it = wxT('\0');
    // A narrow copy the string may have cached for c_str() goes with the clear.
    s.clear();
    s.Shrink();
}

bool g_f_OsStartProgram(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& s : args)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The C library reports a program that cannot be run as the result of the spawn.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int nStatus = 0;
        while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
