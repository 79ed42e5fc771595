/*
 * Connect asks the installed factory when one is set, otherwise the system's connector. A null
 * result from either becomes a CvhOutlookError naming Outlook.Application.
 */
#include "platform/vhOutlook.h"

#include <utility>

// The system's Outlook: over automation on Windows (vhOutlookMsw.cpp), none elsewhere
// (vhOutlookNone.cpp).
std::unique_ptr<IvhOutlook> g_f_OutlookSystemConnect();

namespace {
std::function<std::unique_ptr<IvhOutlook>()>& Installed()
{
    static std::function<std::unique_ptr<IvhOutlook>()> s_fn;
    return s_fn;
}
}  // namespace

std::unique_ptr<IvhOutlook> IvhOutlook::Connect()
{
    // The installed factory's own exceptions pass through to the caller unchanged.
    std::unique_ptr<IvhOutlook> p = Installed() ? Installed()() : g_f_OutlookSystemConnect();
    if (!p)
        throw CvhOutlookError("Outlook.Application");
    return p;
}

void IvhOutlook::Install(std::function<std::unique_ptr<IvhOutlook>()> fnConnect)
{
    Installed() = std::move(fnConnect);
}
