// Updates end to end: vhService serves a release signed with a key made by
// "vhService --make-release-key"; the program sees the new version, downloads and checks
// the program file, writes update/Varnholt and starts the real vhUpdater, which puts it in
// place and starts it. The program files are small shell scripts that leave a mark.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "ServiceFixture.h"
#include "sync/vhUpdate.h"

namespace vhtest {
namespace {

// A key made by the service's own command: the public half, as its output gives it.
std::string MakeReleaseKey(const std::filesystem::path& data, const std::string& sFile = "")
{
    std::string sCmd = std::string(VH_SERVICE_EXE) + " --data '" + data.string() + "'";
    if (!sFile.empty())
        WriteFile(data / "service.ini", "release_key = " + sFile + "\n");
    sCmd += " --make-release-key";
    FILE* p = popen(sCmd.c_str(), "r");
    std::string sOut;
    char buf[256];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        sOut.append(buf, n);
    if (!p || pclose(p) != 0)
        throw std::runtime_error("--make-release-key failed: " + sOut);
    const size_t nAt = sOut.find("UpdatePublicKey = ");
    return nAt == std::string::npos ? std::string() : sOut.substr(nAt + 18, 64);
}

std::string Script(const std::string& sMark)
{
    return "#!/bin/sh\necho " + sMark + " > ran\n";
}

class UpdateTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        m_prog = MakeTempDir("vh-program-");
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_prog, ec);
        ServiceTest::TearDown();
    }
    void Publish(const std::string& sVersion, const std::string& sProgram)
    {
        WriteFile(m_data / "releases" / "vhVersion.txt", sVersion + "\n");
        if (!sProgram.empty())
            WriteFile(m_data / "releases" / vhUpdate::kProgramFile, sProgram);
    }
    // Downloads into the test's program folder: "" when the file was written, else why not.
    std::string Download(const std::string& sKey)
    {
        std::string sError;
        CvhWebClient oClient(m_pService->Url());
        return g_f_Update_Download(oClient, m_prog.string(), sKey, &sError) ? "" : sError;
    }
    std::filesystem::path Downloaded() const { return m_prog / "update" / "Varnholt"; }

    std::filesystem::path m_prog;
};

TEST_F(UpdateTest, ANewVersionIsDownloadedCheckedAndInstalledByTheUpdater)
{
    const std::string sKey = MakeReleaseKey(m_data);
    ASSERT_EQ(64u, sKey.size());
    Publish("1.2.49", Script("new"));
    Start();

    CvhWebClient oClient(m_pService->Url());
    EXPECT_TRUE(g_f_Update_IsNewerVersion(oClient.CheckUpdatesAndStatus(m_sId)));
    EXPECT_TRUE(g_f_Update_IsNewerVersion(oClient.GetVersionText()));
    ASSERT_EQ("", Download(sKey));
    EXPECT_EQ(Script("new"), ReadFile(Downloaded()));
    EXPECT_FALSE(std::filesystem::exists(m_prog / "update" / "Varnholt.part"));

    // The installed program, and the updater beside the download, as the build lays them out.
    WriteFile(m_prog / "Varnholt", Script("old"));
    std::filesystem::permissions(m_prog / "Varnholt", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(VH_UPDATER_EXE, m_prog / "update" / "vhUpdater");
    // The program that starts the updater and then closes.
    const pid_t nProgram = fork();
    if (nProgram == 0) {
        usleep(300 * 1000);
        _exit(0);
    }
    ASSERT_TRUE(g_f_Update_StartUpdater(m_prog.string(), nProgram));
    waitpid(nProgram, nullptr, 0);

    const auto ran = m_prog / "update" / "ran";
    for (int i = 0; i < 250 && !std::filesystem::exists(ran); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ("new\n", ReadFile(ran));
    EXPECT_EQ(Script("new"), ReadFile(m_prog / "Varnholt"));
    EXPECT_FALSE(std::filesystem::exists(m_prog / "Varnholt.old"));
}

TEST_F(UpdateTest, AFileThatDoesNotVerifyIsNeverWritten)
{
    const std::string sKey = MakeReleaseKey(m_data, "other-key.pem");
    Publish("1.2.49", Script("new"));
    // Unsigned: the service has no key (its service.ini names one that is not there).
    std::filesystem::rename(m_data / "other-key.pem", m_data / "elsewhere.pem");
    Start();
    EXPECT_EQ("!signature of the program file", Download(sKey));
    EXPECT_FALSE(std::filesystem::exists(m_prog / "update"));
    m_pService.reset();

    // Signed, but with a key the program does not hold.
    const std::string sProgramKey = MakeReleaseKey(m_tls, "");
    std::filesystem::rename(m_data / "elsewhere.pem", m_data / "other-key.pem");
    Start();
    EXPECT_EQ("!signature of the program file", Download(sProgramKey));
    EXPECT_FALSE(std::filesystem::exists(Downloaded()));
    EXPECT_EQ("", Download(sKey));
}

TEST_F(UpdateTest, AnAnswerWithoutTheProgramFileWritesNothing)
{
    MakeReleaseKey(m_data);
    Publish("1.2.49", "");
    WriteFile(m_data / "releases" / "README", "notes");
    Start();
    EXPECT_EQ("!pItemExe", Download(vhUpdate::kReleasePublicKey));
    EXPECT_FALSE(std::filesystem::exists(m_prog / "update"));

    std::filesystem::remove(m_data / "releases" / "README");
    EXPECT_EQ("server No program files are published", Download(vhUpdate::kReleasePublicKey));
}

}  // namespace
}  // namespace vhtest
