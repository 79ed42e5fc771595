/*
 * Holds the installed mail sender in a function-local static, filled with the xdg-email sender on
 * the first Get. It also provides g_f_SendMail, which rewrites the subject and body before handing
 * the message to that sender.
 */
#include "platform/vhMailSender.h"

#include <algorithm>

#include "platform/vhMailSenderXdg.h"

namespace {
std::unique_ptr<CvhMailSender>& Current()
{
    static std::unique_ptr<CvhMailSender> s_pSender;
    return s_pSender;
}
}  // namespace

CvhMailSender& CvhMailSender::Get()
{
    std::unique_ptr<CvhMailSender>& p = Current();
    if (!p)
        p = std::make_unique<CvhMailSenderXdg>();
    return *p;
}

void CvhMailSender::Install(std::unique_ptr<CvhMailSender> pSender)
{
    Current() = std::move(pSender);
}

bool g_f_SendMail(const std::string& sTo, const std::string& sSubject, const std::string& sBody,
                  const std::string& sAttachment)
{
    SvhMail oMail{sTo, sSubject, sBody, sAttachment};
    // Only the subject and body are rewritten, while the recipient and attachment path pass
    // unchanged; for example, a subject Bob's list becomes Bob"s list.
    std::replace(oMail.sSubject.begin(), oMail.sSubject.end(), '\'', '"');
    std::replace(oMail.sBody.begin(), oMail.sBody.end(), '\'', '"');
    return CvhMailSender::Get().Send(oMail);
}
