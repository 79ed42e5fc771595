#pragma once
// A desktop for tests: remembers every link it was asked to open.
#include <string>
#include <vector>

#include "platform/vhLinkOpener.h"

class CvhLinkOpenerFake : public CvhLinkOpener {
public:
    bool Open(const std::string& sLink) override;

    std::vector<std::string> m_opened;
};
