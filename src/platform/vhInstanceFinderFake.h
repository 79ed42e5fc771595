#pragma once
// A desktop for tests: the titles of the windows "other instances" show, and what was
// looked for and raised.
#include <set>
#include <string>
#include <vector>

#include "platform/vhInstanceFinder.h"

class CvhInstanceFinderFake : public CvhInstanceFinder {
public:
    bool FindAndRaise(const std::string& sTitle) override;

    std::set<std::string> m_titles;        // windows of other instances
    std::vector<std::string> m_searched;  // every title asked for
    std::vector<std::string> m_raised;    // the titles brought to the front
};
