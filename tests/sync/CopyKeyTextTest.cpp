// The key text of another copy of a safe (on a drive, at the web service, in another
// folder) from the password the user typed for it: every password its check value lets
// through must give the key the copy's database was written under.
#include <gtest/gtest.h>

#include "../store/SafeFixture.h"
#include "store/vhExStd.h"
#include "sync/vhSyncCopy.h"

namespace {

class CopyKeyText : public vhtest::SafeTest {};

TEST_F(CopyKeyText, EveryPasswordTheCheckLetsThroughOpensTheCopy)
{
    // The wizard cuts the blanks at both ends of a new safe's password, so a password
    // typed with blanks at its start passes the check; a later change keeps such blanks.
    const std::string sCreated = NewSafe("pw");
    const std::string sChanged = NewSafe("first");
    ASSERT_TRUE(Open(sChanged, "first"));
    ChangePassword("  second ", "hint");
    g_f_CloseSafe();

    struct Case {
        const std::string& sDbguid;
        const char* szTyped;
        bool bPasses;
    } const cases[] = {
        {sCreated, "pw", true},          {sCreated, "pw  ", true},    {sCreated, "  pw", true},
        {sCreated, "\tpw\n", true},      {sCreated, "p w", false},    {sChanged, "  second", true},
        {sChanged, "  second \n", true}, {sChanged, "second", false},
    };
    for (const Case& c : cases) {
        const Strata::CTcpDataTreeItem& oInfo = *Listed(c.sDbguid);
        std::string sKey;
        try {
            sKey = g_f_Sync_CopyKeyText(oInfo, c.szTyped);
        } catch (const vhExStd&) {
            EXPECT_FALSE(c.bPasses) << "'" << c.szTyped << "' refused";
            continue;
        }
        EXPECT_TRUE(c.bPasses) << "'" << c.szTyped << "' let through";
        EXPECT_TRUE(OpensWithKey(DbFile(c.sDbguid), sKey)) << "'" << c.szTyped << "'";
    }
}

}  // namespace
