// export and import: records with a row file's password moved between safes, and a file
// without one taken back into its own safe.
#include <gtest/gtest.h>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

// Fixture for the export and import tests, adding one helper that answers two prompts on standard
// input.
class RowFileCommands : public CliTest {
protected:
    CliResult RunWithLines(const std::vector<std::string>& vArgs, const std::string& sSecond)
    {
        // Standard input gets the safe's password, then sSecond, each on its own line. For export
        // and import, the second line is the row file's password. An empty sSecond makes export
        // write a file without a password.
        return Run(vArgs, std::string(kPassword) + "\n" + sSecond + "\n");
    }
};

TEST_F(RowFileCommands, RecordsExportedWithAPasswordImportIntoAnotherSafeOnlyWithIt)
{
    CreateSafe("Home");
    CreateSafe("Other");
    const std::vector<std::string> guids = {
        AddRecord("Home", {"Note", "--header", "Loan", "--field", "note=Tuesday-secret"}),
        AddRecord("Home", {"Url", "--header", "Mail", "--field", "login=ann"}),
        AddRecord("Home", {"Note", "--header", "Gym"})};
    // The row file goes in the test's own folder, so the checks below can see whether it exists.
    const std::string sFile = (m_dir / "three.vhrows").string();

    std::vector<std::string> vExport = {"export", "Home"};
    // Arguments are export, Home, the three guids, then --out and the file, so index 2 holds the
    // first guid.
    vExport.insert(vExport.end(), guids.begin(), guids.end());
    vExport.insert(vExport.end(), {"--out", sFile});
    // The file's password line is required; an unknown record writes nothing.
    EXPECT_EQ(RunWithPassword(vExport).nExit, 1);
    std::vector<std::string> vUnknown = vExport;
    // Replaces the first guid, so the other two records are real but the run must still fail as a
    // whole.
    vUnknown[2] = "no-such-guid";
    EXPECT_EQ(RunWithLines(vUnknown, "file pw").nExit, 1);
    // Neither failed run created the file: a missing password line and an unknown guid both stop
    // export before it writes.
    EXPECT_FALSE(std::filesystem::exists(sFile));

    const CliResult r = RunWithLines(vExport, "file pw");
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["records"].n, 3);
    EXPECT_TRUE(r.Object()["password"].b);
    // The note's text must not appear in plain form in a file exported with a password.
    EXPECT_EQ(ReadFile(sFile).find("Tuesday-secret"), std::string::npos);

    // The password differs only in letter case, so import must treat it as wrong and leave Other
    // empty.
    const CliResult wrong = RunWithLines({"import", "Other", sFile}, "file PW");
    EXPECT_EQ(wrong.nExit, 1) << wrong;
    EXPECT_EQ(Headers({"list", "Other"}).size(), 0u);
    // An unknown category is refused even when the file's password is right.
    EXPECT_EQ(RunWithLines({"import", "Other", sFile, "--category", "nope"}, "file pw").nExit, 1);

    const CliResult in =
        RunWithLines({"import", "Other", sFile, "--category", "Contacts-work"}, "file pw");
    ASSERT_EQ(in.nExit, 0) << in;
    EXPECT_EQ(in.Object()["imported"].n, 3);
    EXPECT_EQ(Headers({"list", "Other", "--category", "Contacts-work"}).size(), 3u);
    // The record keeps its guid when it moves into Other, so the guid from Home finds it there.
    EXPECT_EQ(Show("Other", guids[0])["fields"]["note"].s, "Tuesday-secret");
}

TEST_F(RowFileCommands, AFileWithoutPasswordIsReadWithoutAQuestionAndUpdatesItsOwnSafe)
{
    CreateSafe("Home");
    const std::string sGuid = AddRecord("Home", {"Note", "--header", "Loan"});
    const std::string sFile = (m_dir / "one.vhrows").string();
    const CliResult out = RunWithLines({"export", "Home", sGuid, "--out", sFile}, "");
    ASSERT_EQ(out.nExit, 0) << out;
    EXPECT_FALSE(out.Object()["password"].b);

    // Standard input holds the safe's password only: no second question is asked.
    const CliResult in = RunWithPassword({"import", "Home", sFile});
    ASSERT_EQ(in.nExit, 0) << in;
    EXPECT_EQ(in.Object()["imported"].n, 1);
    EXPECT_EQ(Headers({"list", "Home"}), std::vector<std::string>{"Loan"});
}

}  // namespace
}  // namespace vhtest
