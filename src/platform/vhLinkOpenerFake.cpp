/*
 * Records each link, even an empty one, and always reports success.
 */
#include "platform/vhLinkOpenerFake.h"

bool CvhLinkOpenerFake::Open(const std::string& sLink)
{
    m_opened.push_back(sLink);
    return true;
}
