/*
 * Fails without recording when m_bAvailable is false; otherwise it stores a copy of the message.
 */
#include "platform/vhMailSenderFake.h"

bool CvhMailSenderFake::Send(const SvhMail& oMail)
{
    if (!m_bAvailable)
        return false;
    m_sent.push_back(oMail);
    return true;
}
