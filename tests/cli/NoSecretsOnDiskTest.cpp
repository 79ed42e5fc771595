// Nothing the user keeps secret leaves the encrypted files: after a session of the usual
// commands, no password and no record value stands as plain bytes in any file of the
// program folder (the safe's database and its backup hold them only encrypted).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

class NoSecretsOnDisk : public CliTest {};

TEST_F(NoSecretsOnDisk, ASessionLeavesNoPasswordOrRecordValueInAnyFile)
{
    const std::string sPassword = "Marker-Password-7731";
    const std::string sNewPassword = "Marker-Renewed-5520";
    const std::vector<std::string> secrets = {
        sPassword, sNewPassword,       "4111222233334444", "4111-2222-3333-4444",
        "9876",    "Marker note text", "Marker edited",    "marker-login-name"};
    const std::string pw = sPassword + "\n";
    ASSERT_EQ(Run({"create", "--name", "Home", "--owner", "Ann", "--email", "ann@example.com",
                   "--hint", "the usual"},
                  pw)
                  .nExit,
              0);
    const CliResult card = Run({"add", "Home", "Ccard", "--header", "Visa", "--fields-json", "-"},
                               pw + R"({"CardNum": "4111222233334444", "PinCod": "9876"})" + "\n");
    ASSERT_EQ(card.nExit, 0) << card;
    const CliResult note =
        Run({"add", "Home", "Note", "--header", "Plans", "--field", "note=Marker note text"}, pw);
    ASSERT_EQ(note.nExit, 0) << note;
    const std::string sGuid = note.Object()["guid"].s;
    ASSERT_EQ(
        Run({"add", "Home", "Url", "--header", "Mail", "--field", "login=marker-login-name"}, pw)
            .nExit,
        0);
    ASSERT_EQ(Run({"edit", "Home", sGuid, "--field", "note=Marker edited"}, pw).nExit, 0);
    ASSERT_EQ(Run({"list", "Home", "--search", "marker"}, pw).nExit, 0);
    ASSERT_EQ(Run({"history", "Home", sGuid}, pw).nExit, 0);
    ASSERT_EQ(Run({"export-json", "Home"}, pw).nExit, 0);  // to standard output only
    ASSERT_EQ(
        Run({"backup", "Home", "--out", (m_home / "backups" / "home.vhbak").string()}, pw).nExit,
        0);
    ASSERT_EQ(Run({"passwd", "Home"}, pw + sNewPassword + "\nthe usual\n").nExit, 0);
    ASSERT_EQ(Run({"check", "Home"}, sNewPassword + "\n").nExit, 0);

    int nFiles = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_home)) {
        if (!e.is_regular_file())
            continue;
        ++nFiles;
        const std::string sBytes = ReadFile(e.path());
        for (const std::string& s : secrets)
            EXPECT_EQ(sBytes.find(s), std::string::npos) << e.path() << " holds " << s;
    }
    EXPECT_GE(nFiles, 4);  // template, database, information file, backup
}

}  // namespace
}  // namespace vhtest
