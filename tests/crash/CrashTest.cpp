// Kills the driver while it adds, edits, trashes, files categories, changes the password,
// makes backups and restores them: at random moments, and at each flush, rename and
// removal in turn. After every kill the safe must open with the old or the new password,
// be sound, and hold every operation the driver reported done.
#include <iostream>
#include <random>
#include <thread>

#include "CrashFixture.h"

namespace crashtest {

TEST_F(CrashTest, KilledAtEachFlushRenameAndRemovalTheSafeKeepsWhatWasDone)
{
    bool bRanThrough = false;
    int nKills = 0;
    for (int nKillAt = 1; !bRanThrough && nKillAt < 400; ++nKillAt) {
        SCOPED_TRACE("killed at point " + std::to_string(nKillAt));
        CChild oChild({"stream", m_dir.string(), m_model.sPassword, "k" + std::to_string(nKillAt),
                       "7", "20", CatalogueFile(), std::to_string(nKillAt)});
        Close();
        std::string sLine;
        while (oChild.ReadLine(&sLine, 60000) && sLine != "end") {
        }
        bRanThrough = sLine == "end";
        nKills += bRanThrough ? 0 : 1;
        Check(oChild, false);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(bRanThrough);
    EXPECT_GT(nKills, 30);
    std::cout << "kills: " << nKills << std::endl;
}

TEST_F(CrashTest, KilledAtRandomMomentsTheSafeKeepsWhatWasDone)
{
    std::mt19937 rng(20240611);
    for (int i = 0; i < 220; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        CChild oChild({"stream", m_dir.string(), m_model.sPassword, "r" + std::to_string(i),
                       std::to_string(1000 + i), "1000000", CatalogueFile()});
        Close();
        std::string sLine;
        ASSERT_TRUE(oChild.ReadLine(&sLine, 60000));
        ASSERT_EQ(sLine, "ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 120));
        Check(oChild, true);
        if (HasFatalFailure())
            return;
    }
    for (const auto& c : m_cut)
        std::cout << c.first << ": " << c.second << " ";
    std::cout << std::endl;
}

}  // namespace crashtest
