/*
 * Logs every search and raises only titles listed in m_titles.
 */
#include "platform/vhInstanceFinderFake.h"

bool CvhInstanceFinderFake::FindAndRaise(const std::string& sTitle)
{
    m_searched.push_back(sTitle);
    if (!m_titles.count(sTitle))
        return false;
    m_raised.push_back(sTitle);
    return true;
}
