// Failed logins: counted per account (any letter case) and per address, forgotten when the
// window has passed, and an account's count cleared by a right password.
#include <gtest/gtest.h>

#include "service/vhLoginLimiter.h"

namespace {

using Clock = CvhLoginLimiter::Clock;

TEST(LoginLimiterTest, BlocksAccountAndAddressForTheWindow)
{
    CvhLoginLimiter o(3, 60);
    const Clock::time_point t0 = Clock::now();
    o.SetNowForTest(t0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(o.Allowed("Ann@Example.com", "10.0.0.1")) << i;
        o.Failed("Ann@Example.com", "10.0.0.1");
    }
    EXPECT_FALSE(o.Allowed("ann@example.com", "10.0.0.2"));  // the account, from anywhere
    EXPECT_FALSE(o.Allowed("bob@example.com", "10.0.0.1"));  // the address, for anyone
    EXPECT_TRUE(o.Allowed("bob@example.com", "10.0.0.2"));

    o.SetNowForTest(t0 + std::chrono::seconds(59));
    EXPECT_FALSE(o.Allowed("ann@example.com", "10.0.0.2"));
    o.SetNowForTest(t0 + std::chrono::seconds(60));
    EXPECT_TRUE(o.Allowed("ann@example.com", "10.0.0.1"));
}

TEST(LoginLimiterTest, ARightPasswordClearsOnlyTheAccount)
{
    CvhLoginLimiter o(2, 60);
    o.SetNowForTest(Clock::now());
    o.Failed("ann@example.com", "10.0.0.1");
    o.Succeeded("ANN@example.com");
    o.Failed("ann@example.com", "10.0.0.9");
    EXPECT_TRUE(o.Allowed("ann@example.com", "10.0.0.8"));  // one failure since the success
    EXPECT_TRUE(o.Allowed("bob@example.com", "10.0.0.1"));
    o.Failed("bob@example.com", "10.0.0.1");
    EXPECT_FALSE(o.Allowed("carl@example.com", "10.0.0.1"));  // the address kept its count
}

}  // namespace
