// Outlook exists on Windows only: here there is never one to attach to.
#ifndef _WIN32
#include "platform/vhOutlook.h"

std::unique_ptr<IvhOutlook> g_f_OutlookSystemConnect()
{
    throw CvhOutlookError("Outlook.Application is not available on this system");
}
#endif
