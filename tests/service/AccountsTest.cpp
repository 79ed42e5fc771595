// Accounts, reminders and updates, end to end.
#include "ServiceFixture.h"

namespace vhtest {
namespace {

// Register() stores the fixture account first, so the first case collides with it. The others are
// a domain without a dot, a CR LF header injection, a two-character password and a name that is
// only a space.
TEST_F(ServiceTest, RegistrationRefusesATakenOrBadAddressAndKeepsOnlyAHash)
{
    Start();
    Register();
    struct {
        const char* szName;
        const char* szEmail;
        const char* szPasswd;
        const char* szMess;
    } const cases[] = {
        {"Bob", "ANN@example.com", "other", "exists already"},  // letter case makes no new address
        {"Bob", "ann@example", "other", "e-mail"},
        {"Bob", "ann@example.com\r\nBcc: x@y.zz", "other", "e-mail"},
        {"Bob", "bob@example.com", "pw", "at least 3"},
        {" ", "bob@example.com", "other", "your name"},
    };
    for (const auto& c : cases) {
        std::string sMess;
        // Each registration must fail and its message must contain the expected fragment; the
        // address is printed on failure.
        EXPECT_FALSE(Client()->RegNewUser(c.szName, c.szEmail, c.szPasswd, &sMess)) << c.szEmail;
        EXPECT_NE(std::string::npos, sMess.find(c.szMess)) << c.szEmail << ": " << sMess;
    }
    // The raw bytes of the accounts database must not contain the plain password but must contain
    // an argon2id hash string.
    const std::string sDb = ReadFile(m_data / "accounts.db");
    EXPECT_EQ(std::string::npos, sDb.find(kPasswd));
    EXPECT_NE(std::string::npos, sDb.find("$argon2id$"));
}

// The limit of 3 comes from the service.ini text given to Start.
TEST_F(ServiceTest, AWrongLoginSaysTheSameForAnUnknownAccountAndIsRateLimited)
{
    Start("max_failed_logins = 3\n");
    Register();
    auto pClient = Client();
    std::string sUnknown, sWrong;
    // The messages for an unknown account and for a wrong password are captured separately and
    // must be identical, so a caller cannot learn whether an account exists.
    try {
        pClient->GetUserSafes({"nobody@example.com", kPasswd});
    } catch (const CvhWebError& e) {
        sUnknown = e.what();
    }
    try {
        pClient->GetUserSafes({kEmail, "wrong"});
    } catch (const CvhWebError& e) {
        sWrong = e.what();
    }
    EXPECT_EQ("Wrong e-mail or password", sWrong);
    EXPECT_EQ(sWrong, sUnknown);
    EXPECT_NO_THROW(pClient->GetUserSafes({kEmail, kPasswd}));  // a success forgets the failure

    // The earlier failure was cleared, so these three failures reach max_failed_logins = 3
    // exactly.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(pClient->GetUserSafes({kEmail, "wrong"}), CvhWebError);
    // From now on even the right password is refused for this account and this address.
    try {
        pClient->GetUserSafes({kEmail, kPasswd});
        // Reached only if the call did not throw.
        ADD_FAILURE() << "not refused";
    } catch (const CvhWebError& e) {
        EXPECT_STREQ("Too many failed logins; try again later", e.what());
    }
}

TEST_F(ServiceTest, AccountReminderMailsAPasswordThatReplacesTheOldOneWhenUsed)
{
    Start();
    Register();
    std::string sMess;
    EXPECT_TRUE(Client()->PasswdRemindUser("nobody@example.com", &sMess));  // says nothing
    EXPECT_TRUE(Outbox().empty());

    ASSERT_TRUE(Client()->PasswdRemindUser(kEmail, &sMess));
    const std::vector<std::string> aMail = Outbox();
    ASSERT_EQ(1u, aMail.size());
    EXPECT_NE(std::string::npos, aMail[0].find("To: ann@example.com\r\n"));
    const size_t nAt = aMail[0].find("New password: ");
    ASSERT_NE(std::string::npos, nAt);
    // "New password: " is 14 characters long. If it starts at offset 100, the password starts at
    // 114 and runs up to, but not including, the CR that ends the line.
    const std::string sNew = aMail[0].substr(nAt + 14, aMail[0].find('\r', nAt) - nAt - 14);

    EXPECT_NO_THROW(Client()->GetUserSafes({kEmail, kPasswd}));  // the old one still works
    EXPECT_NO_THROW(Client()->GetUserSafes({kEmail, sNew}));
    EXPECT_THROW(Client()->GetUserSafes({kEmail, kPasswd}), CvhWebError);
}

TEST_F(ServiceTest, SafeHintGoesOnlyToTheAddressesOfAStoredSafeWithThatHint)
{
    Start();
    Register();
    Upload();
    std::string sMess;
    // An unknown address, and a right address with a wrong hint, both return true and send no
    // mail.
    EXPECT_TRUE(Client()->PasswdRemindSafe("eve@example.com", "", "hint", &sMess));
    EXPECT_TRUE(Client()->PasswdRemindSafe(kEmail, "", "another hint", &sMess));
    EXPECT_TRUE(Outbox().empty());

    // The mail goes to the account address, carries the hint, and leaves out the address given as
    // the second argument.
    EXPECT_TRUE(Client()->PasswdRemindSafe(kEmail, "eve@example.com", "hint", &sMess));
    const std::vector<std::string> aMail = Outbox();
    ASSERT_EQ(1u, aMail.size());
    EXPECT_NE(std::string::npos, aMail[0].find("To: ann@example.com\r\n"));
    EXPECT_NE(std::string::npos, aMail[0].find(": hint"));
    EXPECT_EQ(std::string::npos, aMail[0].find("eve@"));
}

// With no release files, no version is reported and asking for the files throws.
TEST_F(ServiceTest, UpdatesServeTheReleasesFolder)
{
    Start();
    auto pClient = Client();
    EXPECT_EQ("", pClient->CheckUpdatesAndStatus(m_sId));
    EXPECT_THROW(pClient->GetNewVersionBinFiles(), CvhWebError);

    // The explicit length of 15 keeps the embedded zero bytes; without it the string would end at
    // the first \0.
    const std::string sProgram(
        "\x7f"
        "ELF\0\1\2 program",
        15);
    WriteFile(m_data / "releases" / "vhVersion.txt", "Varnholt 1.2.49\n");
    WriteFile(m_data / "releases" / "Varnholt.exe", sProgram);
    EXPECT_EQ("Varnholt 1.2.49\n", pClient->GetVersionText());
    // Only the version number is returned, without the name before it or the newline after it.
    EXPECT_EQ("1.2.49", pClient->CheckUpdatesAndStatus(m_sId));
    auto pFiles = pClient->GetNewVersionBinFiles();
    const Strata::CTcpDataTreeItem* pExe = pFiles->FindChild("BinFiles")->FindChild("Varnholt.exe");
    ASSERT_TRUE(pExe);
    EXPECT_TRUE(pExe->IsBinary());
    // The comparison uses GetDataLen, so the zero bytes must come through intact.
    EXPECT_EQ(sProgram, std::string(pExe->GetData(), static_cast<size_t>(pExe->GetDataLen())));
    // The version text file is not among the shipped BinFiles.
    EXPECT_FALSE(pFiles->FindChild("BinFiles")->FindChild("vhVersion.txt"));
}

}  // namespace
}  // namespace vhtest
