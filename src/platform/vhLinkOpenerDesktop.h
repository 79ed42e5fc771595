#pragma once
// The desktop's opener: the toolkit's launcher, which on Linux asks xdg-open.
#include "platform/vhLinkOpener.h"

class CvhLinkOpenerDesktop : public CvhLinkOpener {
public:
    bool Open(const std::string& sLink) override;
};
