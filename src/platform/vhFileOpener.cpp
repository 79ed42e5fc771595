/*
 * Keeps one opener for the whole process, made lazily as the desktop one when none is installed;
 * Install replaces it and destroys the previous one.
 */
#include "platform/vhFileOpener.h"

#include "platform/vhFileOpenerDesktop.h"

namespace {
std::unique_ptr<CvhFileOpener>& Current()
{
    static std::unique_ptr<CvhFileOpener> s_pOpener;
    return s_pOpener;
}
}  // namespace

CvhFileOpener& CvhFileOpener::Get()
{
    std::unique_ptr<CvhFileOpener>& p = Current();
    if (!p)
        p = std::make_unique<CvhFileOpenerDesktop>();
    return *p;
}

void CvhFileOpener::Install(std::unique_ptr<CvhFileOpener> pOpener)
{
    Current() = std::move(pOpener);
}
