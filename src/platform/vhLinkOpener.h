#pragma once
// Opening a link with the desktop's default application: the web browser for web
// addresses, the mail program for "mailto:", the telephony program for "callto:".
#include <memory>
#include <string>

class CvhLinkOpener {
public:
    virtual ~CvhLinkOpener() = default;
    // Hands the link (UTF-8) to the desktop; false when nothing could take it.
    virtual bool Open(const std::string& sLink) = 0;

    // The opener the program uses: the desktop's own unless one was installed.
    static CvhLinkOpener& Get();
    // Installs another opener (tests install a fake); null goes back to the desktop's.
    static void Install(std::unique_ptr<CvhLinkOpener> pOpener);
};
