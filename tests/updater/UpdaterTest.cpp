// vhUpdater run as Varnholt runs it: from the update folder of a program folder made for
// the test, with the installed program one folder up. The programs it installs are small
// shell scripts that leave a mark when they run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& s,
               fs::perms nPerms = fs::perms::owner_read | fs::perms::owner_write)
{
    std::ofstream(p, std::ios::binary) << s;
    fs::permissions(p, nPerms);
}

const fs::perms kRunnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

// A program that writes sMark into the file "ran" of its working folder, padded with a
// comment to nSize bytes.
std::string Script(const std::string& sMark, size_t nSize = 0)
{
    std::string s = "#!/bin/sh\necho " + sMark + " > ran\n#";
    if (s.size() < nSize)
        s.append(nSize - s.size() - 1, 'x');
    return s + "\n";
}

bool WaitFor(const std::function<bool()>& fn, int nMs = 5000)
{
    for (int i = 0; i < nMs / 20; ++i) {
        if (fn())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fn();
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char sz[] = "/tmp/vh-updater-XXXXXX";
        ASSERT_TRUE(mkdtemp(sz));
        m_dir = sz;
        fs::create_directory(m_dir / "update");
        fs::copy_file(VH_UPDATER_EXE, Updater());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    fs::path Updater() const { return m_dir / "update" / "vhUpdater"; }
    fs::path Installed() const { return m_dir / "Varnholt"; }
    fs::path New() const { return m_dir / "update" / "Varnholt"; }

    // Starts the updater by its full path from another working folder; its output goes
    // into m_sOutputFile.
    pid_t Start(const std::string& sWaitPid = "")
    {
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open((m_dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            if (chdir("/") != 0)
                _exit(126);
            const std::string s = Updater().string();
            if (sWaitPid.empty())
                execl(s.c_str(), s.c_str(), (char*)nullptr);
            else
                execl(s.c_str(), s.c_str(), sWaitPid.c_str(), (char*)nullptr);
            _exit(127);
        }
        return pid;
    }
    // Runs it to its end: its exit code.
    int Run(const std::string& sWaitPid = "")
    {
        int nStatus = 0;
        waitpid(Start(sWaitPid), &nStatus, 0);
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    std::string Output() const { return ReadFile(m_dir / "out.txt"); }

    fs::path m_dir;
};

TEST_F(UpdaterTest, AMissingFileEndsWithItsLineAndTouchesNothing)
{
    WriteFile(Installed(), Script("old"), kRunnable);
    EXPECT_EQ(1, Run());
    EXPECT_EQ("Start vhUpdater..\n!open new file 'Varnholt'\n", Output());
    EXPECT_EQ(Script("old"), ReadFile(Installed()));

    fs::remove(Installed());
    WriteFile(New(), Script("new"), kRunnable);
    EXPECT_EQ(1, Run());
    EXPECT_EQ("Start vhUpdater..\n!open old file '../Varnholt'\n", Output());
    EXPECT_FALSE(fs::exists(Installed()));
    EXPECT_EQ(Script("new"), ReadFile(New()));
}

TEST_F(UpdaterTest, InstallsTheNewFileWholeKeepsTheRunBitsAndStartsIt)
{
    WriteFile(Installed(), Script("old", 3000), kRunnable);
    // 1,000 bytes: one whole block and a part of one; the download leaves it owner-only.
    const std::string sNew = Script("new", 1000);
    ASSERT_EQ(1000u, sNew.size());
    WriteFile(New(), sNew, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(0, Run());
    EXPECT_EQ(sNew, ReadFile(Installed()));
    EXPECT_EQ(kRunnable, fs::status(Installed()).permissions() & fs::perms::mask);
    // It started from the update folder, where "ran" lands.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(m_dir / "update" / "ran") == "new\n"; }));
    EXPECT_FALSE(fs::exists(m_dir / "Varnholt.old"));
    EXPECT_FALSE(fs::exists(m_dir / "Varnholt.new"));
    EXPECT_TRUE(fs::exists(New()));  // the download stays where it was
}

TEST_F(UpdaterTest, ANewFileThatDoesNotStartIsReplacedByTheOldOne)
{
    WriteFile(Installed(), Script("old"), kRunnable);
    WriteFile(New(), std::string(1000, '\x7f'));
    EXPECT_EQ(0, Run());
    EXPECT_NE(std::string::npos, Output().find("!start '../Varnholt'"));
    EXPECT_EQ(Script("old"), ReadFile(Installed()));
    EXPECT_FALSE(fs::exists(m_dir / "Varnholt.old"));
}

TEST_F(UpdaterTest, WaitsForTheProgramThatStartedIt)
{
    WriteFile(Installed(), Script("old"), kRunnable);
    WriteFile(New(), Script("new"));
    const pid_t nProgram = fork();
    if (nProgram == 0) {
        usleep(700 * 1000);
        _exit(0);
    }
    // Reaped as soon as it ends, as the desktop reaps the program.
    std::thread oReaper([nProgram] { waitpid(nProgram, nullptr, 0); });
    const auto t0 = std::chrono::steady_clock::now();
    const int nCode = Run(std::to_string(nProgram));
    oReaper.join();
    EXPECT_EQ(0, nCode);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
    EXPECT_EQ(Script("new"), ReadFile(Installed()));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_dir / "update" / "ran"); }));
}

TEST_F(UpdaterTest, KilledWhileCopyingItLeavesTheInstalledProgramWhole)
{
    const std::string sOld = Script("old", 5000);
    WriteFile(Installed(), sOld, kRunnable);
    // The new file is a pipe the test feeds, so the copy stops where the test wants it.
    ASSERT_EQ(0, mkfifo(New().c_str(), 0600));
    const pid_t pid = Start();
    const int fd = open(New().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string sHalf(20000, 'n');
    ASSERT_EQ(static_cast<ssize_t>(sHalf.size()), write(fd, sHalf.data(), sHalf.size()));
    const fs::path part = m_dir / "Varnholt.new";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(part) && fs::file_size(part) >= 4096; }));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);

    EXPECT_EQ(sOld, ReadFile(Installed()));
    EXPECT_EQ(kRunnable, fs::status(Installed()).permissions() & fs::perms::mask);
}
}  // namespace
