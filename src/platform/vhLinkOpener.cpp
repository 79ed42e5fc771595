/*
 * Keeps the one link opener in a function-local static. Get creates the desktop opener whenever
 * the slot is empty, so after Install(nullptr) the next Get restores it.
 */
#include "platform/vhLinkOpener.h"

#include "platform/vhLinkOpenerDesktop.h"

namespace {
std::unique_ptr<CvhLinkOpener>& Current()
{
    static std::unique_ptr<CvhLinkOpener> s_pOpener;
    return s_pOpener;
}
}  // namespace

CvhLinkOpener& CvhLinkOpener::Get()
{
    std::unique_ptr<CvhLinkOpener>& p = Current();
    if (!p)
        p = std::make_unique<CvhLinkOpenerDesktop>();
    return *p;
}

void CvhLinkOpener::Install(std::unique_ptr<CvhLinkOpener> pOpener)
{
    Current() = std::move(pOpener);
}
