#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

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
