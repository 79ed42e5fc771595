/*
 * Keeps one count per key in a single map, with account keys ("a:" plus the lowercased e-mail) and
 * address keys ("i:" plus the address) side by side. Allowed only reads the counts, Failed sweeps
 * and then counts both keys, and Succeeded drops the account's entry. Each takes the one mutex and
 * reads the clock once.
 */
#include "service/vhLoginLimiter.h"

#include <cctype>

namespace {
// Entries kept before expired ones are swept out: bounds the memory a flood of made-up
// names can take.
constexpr size_t kSweepAt = 10000;

std::string AccountKey(const std::string& sEmail)
{
    std::string s = "a:";
    for (unsigned char c : sEmail)
        s += static_cast<char>(std::tolower(c));
    return s;
}
}  // namespace

bool CvhLoginLimiter::Blocked(const std::string& sKey, Clock::time_point tNow)
{
    auto it = m_mEntries.find(sKey);
    if (it == m_mEntries.end())
        return false;
    if (tNow - it->second.tFirst >= m_oWindow) {
        m_mEntries.erase(it);
        return false;
    }
    return it->second.nCount >= m_nMax;
}

void CvhLoginLimiter::Count(const std::string& sKey, Clock::time_point tNow)
{
    SEntry& e = m_mEntries[sKey];
    // A fresh entry (count 0), or one past its window, restarts now. With a window of 300 s,
    // failures at 0 s and at 301 s each count as 1, not as 2 together.
    if (e.nCount == 0 || tNow - e.tFirst >= m_oWindow) {
        e.nCount = 0;
        e.tFirst = tNow;
    }
    ++e.nCount;
}

void CvhLoginLimiter::Prune(Clock::time_point tNow)
{
    if (m_mEntries.size() < kSweepAt)
        return;
    for (auto it = m_mEntries.begin(); it != m_mEntries.end();)
        it = tNow - it->second.tFirst >= m_oWindow ? m_mEntries.erase(it) : std::next(it);
}

bool CvhLoginLimiter::Allowed(const std::string& sEmail, const std::string& sAddress)
{
    std::lock_guard<std::mutex> oLock(m_oLock);
    const Clock::time_point tNow = Now();
    // Both keys are checked before combining, so an expired entry is erased even when the other
    // key blocks.
    const bool bAccount = Blocked(AccountKey(sEmail), tNow);
    const bool bAddress = Blocked("i:" + sAddress, tNow);
    return !bAccount && !bAddress;
}

void CvhLoginLimiter::Failed(const std::string& sEmail, const std::string& sAddress)
{
    std::lock_guard<std::mutex> oLock(m_oLock);
    const Clock::time_point tNow = Now();
    Prune(tNow);
    Count(AccountKey(sEmail), tNow);
    Count("i:" + sAddress, tNow);
}

void CvhLoginLimiter::Succeeded(const std::string& sEmail)
{
    std::lock_guard<std::mutex> oLock(m_oLock);
    m_mEntries.erase(AccountKey(sEmail));
}
