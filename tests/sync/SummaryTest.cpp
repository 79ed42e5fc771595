// The counters' summary lines in the user's language.
#include <gtest/gtest.h>

#include <filesystem>

#include "../store/StoreFixture.h"
#include "store/vhGlobals.h"
#include "sync/vhSyncCounters.h"

namespace {
class Summary : public vhtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        std::filesystem::create_directories(m_dir / "lang");
        // The language files are installed into the lang folder before Init.
        InstallLanguages();
        Init();
        g_oSyncCounters.Reset();
        CvhSyncBlock& b = g_oSyncCounters.m_oRows;
        // The first flag chooses received or sent, the second new or updated. The calls give rows
        // 1 received new, 2 received updated and 1 sent new, plus one sent update in history.
        b.Count(true, false);
        b.Count(true, true);
        b.Count(true, true);
        b.Count(false, false);
        g_oSyncCounters.m_oHistory.Count(false, true);
    }
};

TEST_F(Summary, LinesInBothLanguages)
{
    struct Case {
        const char* lang;
        const char* rows;
        const char* attachs;
    };
    const Case cases[] = {
        {"English",
         "Received records - 3 ( New - 1, Update - 2)\r\n"
         "Sent records - 1 ( New - 1, Update - 0)\r\n"
         "Total records - 4\r\n",
         "Received attachments - 0 ( New - 0, Update - 0)\r\n"
         "Sent attachments - 0 ( New - 0, Update - 0)\r\n"
         "Total attachments - 0\r\n"},
        {"Russian",
         "Получено записей - 3 ( New - 1, Update - 2)\r\n"
         "Отправлено записей - 1 ( New - 1, Update - 0)\r\n"
         "Всего записей - 4\r\n",
         "Получено вложений - 0 ( New - 0, Update - 0)\r\n"
         "Отправлено вложений - 0 ( New - 0, Update - 0)\r\n"
         "Всего вложений - 0\r\n"},
    };
    for (const Case& c : cases) {
        // The counts stay the same and only the labels change with the language. "New" and
        // "Update" stay in English in both.
        g_pGlobals->m_sLang = c.lang;
        EXPECT_EQ(g_f_Sync_Summary(g_oSyncCounters.m_oRows), c.rows) << c.lang;
        EXPECT_EQ(g_f_Sync_Summary(g_oSyncCounters.m_oAttachs), c.attachs) << c.lang;
    }
    // 5 = 4 row counts plus the 1 history entry.
    EXPECT_EQ(g_f_Sync_TotalLine("Home"), "Safe -'Home' Synchronized: Total items - 5");
    g_oSyncCounters.Reset();
    // Reset zeroes every block, history included.
    EXPECT_EQ(g_oSyncCounters.Total(), 0);
}
}  // namespace
