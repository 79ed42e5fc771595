#pragma once
// Failed logins counted per account and per address: after too many within a window, both
// are refused until the window has passed, right password or not. Guessing passwords
// through the service is thus slow whether one account is tried from many addresses or
// many accounts from one. Safe from any thread.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

class CvhLoginLimiter {
public:
    using Clock = std::chrono::steady_clock;

    CvhLoginLimiter(int nMaxFailures, int nWindowSeconds)
        : m_nMax(nMaxFailures), m_oWindow(std::chrono::seconds(nWindowSeconds))
    {
    }

    // Whether a login of the account (its e-mail, any case) from the address may be tried.
    bool Allowed(const std::string& sEmail, const std::string& sAddress);
    // Counts a failure for both.
    void Failed(const std::string& sEmail, const std::string& sAddress);
    // A right password forgets the account's failures (not the address's).
    void Succeeded(const std::string& sEmail);

    // For tests: the clock the limiter reads.
    void SetNowForTest(Clock::time_point t) { m_tFixed = t; }

private:
    struct SEntry {
        int nCount = 0;
        Clock::time_point tFirst;
    };
    Clock::time_point Now() const
    {
        return m_tFixed == Clock::time_point() ? Clock::now() : m_tFixed;
    }
    bool Blocked(const std::string& sKey, Clock::time_point tNow);
    void Count(const std::string& sKey, Clock::time_point tNow);
    void Prune(Clock::time_point tNow);

    const int m_nMax;
    const Clock::duration m_oWindow;
    std::mutex m_oLock;
    std::map<std::string, SEntry> m_mEntries;
    Clock::time_point m_tFixed;
};
