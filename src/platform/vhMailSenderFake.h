#pragma once
// A mail program for tests: remembers every message it was handed.
#include <vector>

#include "platform/vhMailSender.h"

class CvhMailSenderFake : public CvhMailSender {
public:
    bool Send(const SvhMail& oMail) override;

    std::vector<SvhMail> m_sent;
    // What Send answers; false plays a system without a mail program.
    bool m_bAvailable = true;
};
