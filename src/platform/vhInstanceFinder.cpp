/*
 * Holds the process-wide finder in a function-local static. Get creates the X11 finder the first
 * time the slot is empty, and Install replaces whatever is there.
 */
#include "platform/vhInstanceFinder.h"

#include "platform/vhInstanceFinderX11.h"

namespace {
std::unique_ptr<CvhInstanceFinder>& Current()
{
    static std::unique_ptr<CvhInstanceFinder> s_pFinder;
    return s_pFinder;
}
}  // namespace

CvhInstanceFinder& CvhInstanceFinder::Get()
{
    std::unique_ptr<CvhInstanceFinder>& p = Current();
    if (!p)
        p = std::make_unique<CvhInstanceFinderX11>();
    return *p;
}

void CvhInstanceFinder::Install(std::unique_ptr<CvhInstanceFinder> pFinder)
{
    Current() = std::move(pFinder);
}
