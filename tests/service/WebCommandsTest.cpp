// varnholt-cli's web commands against vhService: two program folders play two computers of
// one user, who keeps one safe in step through the service and brings it onto the second.
#include "../cli/CliFixture.h"
#include "ServiceFixture.h"

namespace vhtest {
namespace {

// The account password; Both() feeds the fixture's kPassword on the first stdin line and this one
// on the second.
constexpr const char* kEmail = "ann@example.com";
constexpr const char* kAccount = "account-pw";

// Adds a running vhService to the CLI fixture, with its TLS files and data folder in m_dir, and a
// second program folder under m_dir/second.
class WebCommandsTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // Writes cert.pem, key.pem and ca.pem into m_dir; the service below is started with the
        // first two, and Web() passes ca.pem.
        WriteServiceTls(m_dir);
        std::filesystem::create_directories(m_dir / "data");
        // The constructor returns only after reading the service's listening line, so Url() is
        // usable from here on.
        m_pService = std::make_unique<CServiceProcess>(m_dir / "data", m_dir / "cert.pem",
                                                       m_dir / "key.pem");
        m_second = m_dir / "second";
        std::filesystem::create_directories(m_second / "base");
        // The second program folder starts with only the template database in its base folder.
        std::filesystem::copy_file(VH_TEMPLATE_SAFE, m_second / "base" / "empty1.base");
    }
    void TearDown() override
    {
        // Ends the service (SIGTERM, then wait) before the base fixture's teardown runs.
        m_pService.reset();
        CliTest::TearDown();
    }

    // A web command on the service of the test, with stdin.
    CliResult Web(std::vector<std::string> vArgs, const std::string& sStdin)
    {
        // The options go before the command's own arguments: {"web-safes", ...} becomes
        // {"--service", url, "--ca-file", ca.pem, "web-safes", ...}.
        vArgs.insert(vArgs.begin(),
                     {"--service", m_pService->Url(), "--ca-file", (m_dir / "ca.pem").string()});
        return Run(vArgs, sStdin);
    }
    // The same in the second computer's program folder.
    CliResult OnSecond(std::vector<std::string> vArgs, const std::string& sStdin)
    {
        // Run works in m_home, so the two folders are swapped for one call; the result is copied
        // before swapping back.
        std::swap(m_home, m_second);
        const CliResult r = Web(std::move(vArgs), sStdin);
        std::swap(m_home, m_second);
        return r;
    }
    static std::string Both() { return std::string(kPassword) + "\n" + kAccount + "\n"; }

    std::unique_ptr<CServiceProcess> m_pService;
    std::filesystem::path m_second;
};

TEST_F(WebCommandsTest, ASafeKeptInStepOnTwoComputersAndRestoredOntoTheSecond)
{
    // "ab" is below the three-character minimum, so registration fails with exit 1.
    CliResult r = Web({"web-register", "--name", "Ann", "--email", kEmail}, "ab\n");
    EXPECT_EQ(1, r.nExit) << r;
    EXPECT_NE(std::string::npos, r.sErr.find("at least 3")) << r;
    r = Web({"web-register", "--name", "Ann", "--email", kEmail}, std::string(kAccount) + "\n");
    ASSERT_EQ(0, r.nExit) << r;

    const std::string sId = CreateSafe();
    AddRecord("Home", {"Note", "--header", "First"});
    // With --no-send the safe the service lacks is only reported ("not_found"), so web-safes then
    // lists nothing.
    r = Web({"web-sync", "Home", "--email", kEmail, "--no-send"}, Both());
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ("not_found", r.Object()["done"].s);
    EXPECT_NE(std::string::npos, r.sErr.find("Safe '" + sId + "' not found on server")) << r;
    r = Web({"web-safes", "--email", kEmail}, std::string(kAccount) + "\n");
    EXPECT_EQ("", r.sOut) << r;

    // Without --no-send the same run uploads the safe.
    r = Web({"web-sync", "Home", "--email", kEmail}, Both());
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ("uploaded", r.Object()["done"].s);
    r = Web({"web-safes", "--email", kEmail}, std::string(kAccount) + "\n");
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ(sId, r.Object()["dbguid"].s);
    EXPECT_TRUE(r.Object()["on_computer"].b);

    // The second computer restores it: the database into its base folder.
    r = OnSecond({"web-restore", "--email", kEmail, sId}, std::string(kAccount) + "\n");
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ(sId, r.Object()["dbguid"].s);
    EXPECT_TRUE(std::filesystem::exists(m_second / "safes" / (sId + ".dat")));
    EXPECT_TRUE(std::filesystem::exists(m_second / "base" / (sId + ".base")));
    // The restored database is byte for byte the first computer's.
    EXPECT_EQ(ReadFile(m_home / "base" / (sId + ".base")),
              ReadFile(m_second / "base" / (sId + ".base")));
    // A second restore would overwrite the safe there: refused.
    r = OnSecond({"web-restore", "--email", kEmail, sId}, std::string(kAccount) + "\n");
    EXPECT_EQ(1, r.nExit) << r;

    // Each adds a record; two runs bring both to both.
    std::swap(m_home, m_second);
    // Runs in the second folder, because the folders are swapped around this call.
    AddRecord("Home", {"Note", "--header", "From the second"});
    std::swap(m_home, m_second);
    AddRecord("Home", {"Note", "--header", "From the first"});
    // The second sends its one new record; the first then receives it and sends its own; the
    // second finally receives that one.
    r = OnSecond({"web-sync", "Home", "--email", kEmail}, Both());
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ("synced", r.Object()["done"].s);
    EXPECT_EQ(1, r.Object()["rows_sent_new"].n);
    r = Web({"web-sync", "Home", "--email", kEmail}, Both());
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ(1, r.Object()["rows_received_new"].n);
    EXPECT_EQ(1, r.Object()["rows_sent_new"].n);
    r = OnSecond({"web-sync", "Home", "--email", kEmail}, Both());
    ASSERT_EQ(0, r.nExit) << r;
    EXPECT_EQ(1, r.Object()["rows_received_new"].n);

    const auto headers = [&] {
        std::vector<std::string> v = Headers({"list", "Home"});
        // Sorted, because the order of the list may differ between the two copies.
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> aFirst = headers();
    std::swap(m_home, m_second);
    const std::vector<std::string> aSecond = headers();
    std::swap(m_home, m_second);
    EXPECT_EQ(aFirst, aSecond);
    // Three records: "First" and the two added on each computer.
    EXPECT_EQ(3u, aFirst.size());

    // The service named for one run is not written into the options.
    EXPECT_EQ(std::string::npos, ReadFile(m_home / "ini" / "options.ini").find("127.0.0.1"));
    EXPECT_EQ(std::string::npos, ReadFile(m_home / "ini" / "options.ini").find("ca.pem"));
}

TEST_F(WebCommandsTest, AWrongAccountPasswordOrAddressIsRefused)
{
    CliResult r =
        Web({"web-register", "--name", "Ann", "--email", kEmail}, std::string(kAccount) + "\n");
    ASSERT_EQ(0, r.nExit) << r;
    // Wrong account password gives exit 1; a malformed address gives exit 2.
    r = Web({"web-safes", "--email", kEmail}, "wrong\n");
    EXPECT_EQ(1, r.nExit) << r;
    r = Web({"web-safes", "--email", "not-an-address"}, std::string(kAccount) + "\n");
    EXPECT_EQ(2, r.nExit) << r;
    // A dbguid that is a path is refused.
    r = Web({"web-restore", "--email", kEmail, "../x"}, std::string(kAccount) + "\n");
    EXPECT_EQ(1, r.nExit) << r;
}

}  // namespace
}  // namespace vhtest
