#pragma once
// The desktop's finder on X11: the top-level windows are read from the window manager's
// client list, or from the window tree where no manager keeps one.
#include "platform/vhInstanceFinder.h"

class CvhInstanceFinderX11 : public CvhInstanceFinder {
public:
    bool FindAndRaise(const std::string& sTitle) override;
};
