#pragma once
// "Another instance shows this safe": one safe may be open in only one running instance,
// and that instance's window carries a title made from the safe. Finding it means looking
// at the top-level windows of every process on the desktop.
#include <memory>
#include <string>

class CvhInstanceFinder {
public:
    virtual ~CvhInstanceFinder() = default;
    // Looks for a top-level window of any process whose title is exactly sTitle (UTF-8);
    // when there is one, brings it to the front and returns true.
    virtual bool FindAndRaise(const std::string& sTitle) = 0;

    // The finder the program uses: the desktop's own unless one was installed.
    static CvhInstanceFinder& Get();
    // Installs another finder (tests install a fake); null goes back to the desktop's.
    static void Install(std::unique_ptr<CvhInstanceFinder> pFinder);
};
