/*
 * Collects notifier messages in one function-local vector that all holders share: a new holder
 * moves the enclosing holder's messages aside and starts with the vector empty, and its destructor
 * moves them back, dropping its own.
 */
#include "store/vhHeldMessages.h"

namespace {
std::vector<std::string>& Held()
{
    static std::vector<std::string> s_held;
    return s_held;
}

void Hold(const std::string& sText)
{
    Held().push_back(sText);
}
}  // namespace

CvhHeldMessages::CvhHeldMessages() : m_vOuter(std::move(Held())), m_oGuard(&Hold)
{
    // A moved-from vector is only left valid, not surely empty, so it is cleared explicitly.
    Held().clear();
}

CvhHeldMessages::~CvhHeldMessages()
{
    Held() = std::move(m_vOuter);
}

bool CvhHeldMessages::Empty() const
{
    return Held().empty();
}

std::string CvhHeldMessages::Text(const std::string& sFallback) const
{
    std::string s;
    for (const std::string& sMessage : Held()) {
        if (sMessage.empty())
            continue;
        if (!s.empty())
            s += "; ";
        s += sMessage;
    }
    return s.empty() ? sFallback : s;
}
