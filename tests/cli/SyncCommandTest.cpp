// sync: a safe and its copy in another program folder, edited apart, merged again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

// Fixture that builds a safe with one shared note at home, then copies its files into a second
// program folder, m_other.
class SyncCommand : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        m_sDbguid = CreateSafe();
        m_sShared = AddRecord("Home", {"Note", "--header", "Shared note"});
        // The copy: the safe's two files in a second program folder.
        m_other = m_dir / "other";
        // Each subfolder gets its matching file: safes gets the .dat info file, and base gets the
        // .base file.
        for (const char* sub : {"safes", "base"}) {
            std::filesystem::create_directories(m_other / sub);
            const std::string ext = std::string(sub) == "safes" ? ".dat" : ".base";
            std::filesystem::copy_file(m_home / sub / (m_sDbguid + ext),
                                       m_other / sub / (m_sDbguid + ext));
        }
        std::filesystem::create_directories(m_other / "base");
        // The copy's base folder also gets home's empty1.base, so both program folders hold it.
        std::filesystem::copy_file(m_home / "base" / "empty1.base",
                                   m_other / "base" / "empty1.base");
    }
    // Runs a command on the copy's program folder.
    CliResult OnCopy(const std::vector<std::string>& vArgs, const std::string& sStdin)
    {
        const std::filesystem::path home = m_home;
        // Run reads m_home, so it is swapped for the copy's folder during the call and put back
        // afterwards.
        m_home = m_other;
        CliResult r = Run(vArgs, sStdin);
        m_home = home;
        return r;
    }
    // Returns the headers listed at home or on the copy, live or in the trash. A multiset keeps
    // duplicates, so a record merged twice would make the comparison fail.
    std::multiset<std::string> Listed(bool bCopy, bool bTrash)
    {
        std::vector<std::string> v = {"list", "Home"};
        if (bTrash)
            v.push_back("--trash");
        // The copy was made from the same files, so it opens with the same password.
        const CliResult r = bCopy ? OnCopy(v, std::string(kPassword) + "\n") : RunWithPassword(v);
        EXPECT_EQ(r.nExit, 0) << r;
        std::multiset<std::string> s;
        for (const Json& j : r.Lines())
            s.insert(j["header"].s);
        return s;
    }

    std::string m_sDbguid;
    std::string m_sShared;
    std::filesystem::path m_other;
};

TEST_F(SyncCommand, CopiesEditedApartComeBackTogether)
{
    AddRecord("Home", {"Note", "--header", "Written at home"});
    const CliResult add = OnCopy({"add", "Home", "Note", "--header", "Written on the copy"},
                                 std::string(kPassword) + "\n");
    ASSERT_EQ(add.nExit, 0) << add;
    const CliResult del = OnCopy({"delete", "Home", m_sShared}, std::string(kPassword) + "\n");
    ASSERT_EQ(del.nExit, 0) << del;

    const CliResult r = RunWithPassword({"sync", "Home", m_other.string()});
    ASSERT_EQ(r.nExit, 0) << r;
    const Json counts = r.Object();
    // Home gets the copy's new note and sends its own. The shared note deleted on the copy arrives
    // as an update, not a new row.
    EXPECT_EQ(counts["rows_received_new"].n, 1);
    EXPECT_EQ(counts["rows_sent_new"].n, 1);
    EXPECT_EQ(counts["rows_received_updated"].n, 1);  // the deletion
    for (const char* key : {"attachs_sent_new", "history_rows_received_new"})
        EXPECT_EQ(counts[key].n, 0) << key;

    const std::multiset<std::string> live = {"Written at home", "Written on the copy"};
    const std::multiset<std::string> trash = {"Shared note"};
    // Both sides must end up with the same live records and the same trash.
    for (bool bCopy : {false, true}) {
        EXPECT_EQ(Listed(bCopy, false), live) << bCopy;
        EXPECT_EQ(Listed(bCopy, true), trash) << bCopy;
    }

    // Together again: a second run moves nothing.
    const CliResult again = RunWithPassword({"sync", "Home", m_other.string()});
    ASSERT_EQ(again.nExit, 0) << again;
    for (const char* key :
         {"rows_sent_new", "rows_sent_updated", "rows_received_new", "rows_received_updated"})
        EXPECT_EQ(again.Object()[key].n, 0) << key;
}

TEST_F(SyncCommand, ACopyUnderAnotherPasswordNeedsItOnTheSecondLine)
{
    // Rekeys only the copy. The input lines are the current password, the new one and the hint.
    const CliResult pw = OnCopy({"passwd", "Home"}, std::string(kPassword) + "\nother pw\nhint\n");
    ASSERT_EQ(pw.nExit, 0) << pw;
    OnCopy({"add", "Home", "Note", "--header", "From the copy"}, "other pw\n");

    const auto before = SafeFiles();
    // The second input line is the copy's password. Home's password there must fail, print nothing
    // and leave the files unchanged.
    const CliResult wrong =
        Run({"sync", "Home", m_other.string()}, std::string(kPassword) + "\n" + kPassword + "\n");
    EXPECT_EQ(wrong.nExit, 1) << wrong;
    EXPECT_TRUE(wrong.sOut.empty()) << wrong;
    EXPECT_EQ(SafeFiles(), before);

    const CliResult r =
        Run({"sync", "Home", m_other.string()}, std::string(kPassword) + "\nother pw\n");
    ASSERT_EQ(r.nExit, 0) << r;
    // With the copy's password, the note added there arrives at home.
    EXPECT_EQ(r.Object()["rows_received_new"].n, 1);
}

TEST_F(SyncCommand, RefusesAFolderWithoutACopyOrWithThisVerySafe)
{
    // The copy now lacks its .base file. The loop tries that folder and then home's own folder,
    // and sync must refuse both.
    std::filesystem::remove(m_other / "base" / (m_sDbguid + ".base"));
    for (const std::string& folder : {m_other.string(), m_home.string()}) {
        const CliResult r = RunWithPassword({"sync", "Home", folder});
        EXPECT_EQ(r.nExit, 1) << r;
        EXPECT_TRUE(r.sOut.empty()) << r;
        EXPECT_NE(r.sErr.find("varnholt-cli: "), std::string::npos) << r;
    }
}
}  // namespace
}  // namespace vhtest
