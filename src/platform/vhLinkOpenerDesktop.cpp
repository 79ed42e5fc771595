#include "platform/vhLinkOpenerDesktop.h"

#include <wx/utils.h>

bool CvhLinkOpenerDesktop::Open(const std::string& sLink)
{
    if (sLink.empty())
        return false;
    // The launcher passes the link as one argument, never through a shell.
    return wxLaunchDefaultBrowser(wxString::FromUTF8(sLink), wxBROWSER_NOBUSYCURSOR);
}
