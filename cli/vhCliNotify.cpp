#include "cli/vhCliNotify.h"

#include <iostream>

#include "store/vhNotify.h"

void g_f_CliInstallNotifier()
{
    g_f_ShowMessage = &g_f_CliNote;
}

void g_f_CliNote(const std::string& sText)
{
    // Scripts read errors line by line; a database error carries its statement on a
    // line of its own.
    std::string s = sText;
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    std::cerr << "varnholt-cli: " << s << std::endl;
}
