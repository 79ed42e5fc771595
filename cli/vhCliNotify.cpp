#include "vhCliNotify.h"

#include <iostream>

#include "store/vhNotify.h"

namespace {
int s_nMessages = 0;

void ShowMessage(const std::string& sText)
{
    ++s_nMessages;
    g_f_CliNote(sText);
}
}  // namespace

void g_f_CliInstallNotifier()
{
    g_f_ShowMessage = &ShowMessage;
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

int g_f_CliMessageCount()
{
    return s_nMessages;
}
