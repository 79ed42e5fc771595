#pragma once
// The desktop's mail program, reached through xdg-email: "xdg-email --subject S --body B
// --attach F [TO]", each value one argument of its own, started without a shell.
#include <string>
#include <vector>

#include "platform/vhMailSender.h"

class CvhMailSenderXdg : public CvhMailSender {
public:
    bool Send(const SvhMail& oMail) override;

    // The command line for a message (exposed for tests).
    static std::vector<std::string> Arguments(const SvhMail& oMail);
};
