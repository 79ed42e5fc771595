// The drive commands on a folder taken for a drive: a safe carried to another computer on
// it, edited there from the drive's own installation, merged back, and restored elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

// Fixture whose m_stick folder stands for the drive in every usb command.
class UsbCommands : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        m_stick = m_dir / "stick";
        std::filesystem::create_directories(m_stick);
    }
    // Runs a command with another program folder as its home.
    CliResult At(const std::filesystem::path& home, const std::vector<std::string>& vArgs,
                 const std::string& sStdin = std::string(kPassword) + "\n")
    {
        const std::filesystem::path keep = m_home;
        // Run reads m_home, so it is pointed at the given folder for one call and then restored.
        m_home = home;
        CliResult r = Run(vArgs, sStdin);
        m_home = keep;
        return r;
    }
    // A set of headers, so order is ignored when comparing what each program folder lists.
    std::set<std::string> HeadersAt(const std::filesystem::path& home)
    {
        const CliResult r = At(home, {"list", "Home"});
        EXPECT_EQ(r.nExit, 0) << r;
        std::set<std::string> s;
        for (const Json& j : r.Lines())
            s.insert(j["header"].s);
        return s;
    }

    std::filesystem::path m_stick;
};

TEST_F(UsbCommands, ASafeTravelsOnADriveAndComesBackWithTheChangesMadeOnTheRoad)
{
    const std::string id = CreateSafe();
    AddRecord("Home", {"Note", "--header", "At home"});

    // The first usb-sync on an empty drive installs the safe there and reports installed.
    CliResult r = RunWithPassword({"usb-sync", "Home", "--drive", m_stick.string()});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["done"].s, "installed");
    r = Run({"usb-safes", "--drive", m_stick.string()});
    ASSERT_EQ(r.nExit, 0) << r;
    ASSERT_EQ(r.Lines().size(), 1u) << r;
    EXPECT_EQ(r.Object()["dbguid"].s, id);
    // usb-safes gives the file name alone, without a folder, and marks the safe as present on this
    // computer.
    EXPECT_EQ(r.Object()["file"].s, id + ".dat");
    EXPECT_TRUE(r.Object()["on_computer"].b);

    // On another computer, from the drive's own program folder.
    const std::filesystem::path portable = m_stick / "Varnholt";
    r = At(portable, {"add", "Home", "Note", "--header", "On the road"});
    ASSERT_EQ(r.nExit, 0) << r;
    AddRecord("Home", {"Note", "--header", "Later at home"});

    // With the safe already on the drive, usb-sync merges: one new record goes each way.
    r = RunWithPassword({"usb-sync", "Home", "--drive", m_stick.string()});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["done"].s, "merged");
    EXPECT_EQ(r.Object()["rows_received_new"].n, 1);
    EXPECT_EQ(r.Object()["rows_sent_new"].n, 1);
    const std::set<std::string> all = {"At home", "On the road", "Later at home"};
    EXPECT_EQ(HeadersAt(m_home), all);
    EXPECT_EQ(HeadersAt(portable), all);

    // A computer that never had the safe restores it from the drive, once.
    const std::filesystem::path third = m_dir / "third";
    std::filesystem::create_directories(third);
    // usb-restore runs with empty standard input, so it needs no password.
    r = At(third, {"usb-restore", "--drive", m_stick.string(), id}, "");
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["dbguid"].s, id);
    EXPECT_EQ(HeadersAt(third), all);
    // A second restore onto the same computer is refused.
    r = At(third, {"usb-restore", "--drive", m_stick.string(), id}, "");
    EXPECT_EQ(r.nExit, 1) << r;
    EXPECT_NE(r.sErr.find("on this computer already"), std::string::npos) << r;
}

TEST_F(UsbCommands, DrivesAreListedAndAFolderThatIsNoneIsRefused)
{
    CreateSafe();
    CliResult r = Run({"usb-drives"});
    ASSERT_EQ(r.nExit, 0) << r;
    // The list may be empty, but each drive it lists has a root.
    for (const Json& j : r.Lines())
        EXPECT_FALSE(j["root"].s.empty()) << r;

    struct Case {
        std::vector<std::string> args;
        int nExit;
    };
    // A missing --drive exits 2. A folder that does not exist and the name ../home both exit 1.
    const Case cases[] = {
        {{"usb-sync", "Home"}, 2},
        {{"usb-safes"}, 2},
        {{"usb-sync", "Home", "--drive", (m_dir / "nowhere").string()}, 1},
        {{"usb-restore", "--drive", m_stick.string(), "../home"}, 1},
    };
    for (const Case& c : cases) {
        r = RunWithPassword(c.args);
        EXPECT_EQ(r.nExit, c.nExit) << c.args[0] << "\n" << r;
    }
    // None of the refused commands wrote anything to the drive folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_stick));
}
}  // namespace
}  // namespace vhtest
