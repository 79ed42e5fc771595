// Attachments from the command line: attach, attachments, get-attachment, detach.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

// Each test gets a fresh safe holding one Note titled "Papers" in "Home"; m_sRecord keeps the
// identifier AddRecord returns, which the commands use to name the record that attachments belong
// to.
class AttachCommands : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        CreateSafe();
        m_sRecord = AddRecord("Home", {"Note", "--header", "Papers"});
    }
    std::filesystem::path WriteInput(const std::string& sName, const std::string& sBytes)
    {
        const auto p = m_dir / sName;
        // Binary mode, so line-end and control bytes reach the file exactly as given.
        std::ofstream(p, std::ios::binary) << sBytes;
        return p;
    }
    std::vector<Json> List()
    {
        const CliResult r = RunWithPassword({"attachments", "Home", m_sRecord});
        EXPECT_EQ(r.nExit, 0) << r;
        // Lines yields one Json for each line of output, so an empty vector means the record has
        // no attachments.
        return r.Lines();
    }

    std::string m_sRecord;
};

TEST_F(AttachCommands, BinaryFileRoundTripsByteForByte)
{
    // The explicit length keeps the embedded zero bytes, which a plain C string would cut off;
    // line-end bytes that text-mode I/O could alter come first, then all 256 byte values.
    std::string sBytes("\0\x01\xff\0\r\n\x1a\0", 8);
    for (int i = 0; i < 256; ++i)
        sBytes += static_cast<char>(i);
    const auto in = WriteInput("scan.bin", sBytes);

    const CliResult r = RunWithPassword({"attach", "Home", m_sRecord, in.string()});
    ASSERT_EQ(r.nExit, 0) << r;
    const std::string sGuid = r.Object()["guid"].s;

    const std::vector<Json> v = List();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]["guid"].s, sGuid);
    // Title and extension come from splitting the input file name "scan.bin".
    EXPECT_EQ(v[0]["title"].s, "scan");
    EXPECT_EQ(v[0]["ext"].s, "bin");
    EXPECT_EQ(v[0]["size"].n, static_cast<double>(sBytes.size()));
    // Only the length of the timestamp is checked, 19 characters, because its value depends on
    // when the test runs.
    EXPECT_EQ(v[0]["last_update"].s.size(), 19u);

    const auto out = m_dir / "back.bin";
    const CliResult g = RunWithPassword({"get-attachment", "Home", sGuid, "--out", out.string()});
    ASSERT_EQ(g.nExit, 0) << g;
    EXPECT_EQ(ReadFile(out), sBytes);
}

TEST_F(AttachCommands, TitleOptionAndDetach)
{
    const auto in = WriteInput("report.pdf", "%PDF");
    const CliResult r =
        RunWithPassword({"attach", "Home", m_sRecord, in.string(), "--title", "Tax 2026"});
    ASSERT_EQ(r.nExit, 0) << r;
    const std::string sGuid = r.Object()["guid"].s;
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0]["title"].s, "Tax 2026");

    const CliResult d = RunWithPassword({"detach", "Home", sGuid});
    ASSERT_EQ(d.nExit, 0) << d;
    EXPECT_TRUE(List().empty());
    // Detaching the same attachment a second time is refused with exit 1.
    EXPECT_EQ(RunWithPassword({"detach", "Home", sGuid}).nExit, 1);
}

TEST_F(AttachCommands, RefusalsChangeNothing)
{
    // The limit is that of the options, as in the desktop program.
    const auto ini = m_home / "ini" / "options.ini";
    std::filesystem::create_directories(ini.parent_path());
    const std::string sOld = std::filesystem::exists(ini) ? ReadFile(ini) : std::string();
    // Prepends the limit to whatever the options file held before, so the 1000001-byte input is
    // over the 1 MB limit.
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << "AttachMaxSize=1\n" << sOld;
    const auto big = WriteInput("big.bin", std::string(1000001, 'x'));
    const auto in = WriteInput("ok.txt", "ok");
    // Taken before any refusal and compared at the end, to show that none of the commands wrote to
    // the safe.
    const auto before = SafeFiles();

    struct Case {
        std::vector<std::string> vArgs;
        int nExit;
        std::string sErr;
    } cases[] = {
        {{"attach", "Home", m_sRecord, big.string()}, 1, "files over 1 MB cannot be attached"},
        {{"attach", "Home", "no-such-record", in.string()}, 1, "unknown record 'no-such-record'"},
        {{"attach", "Home", m_sRecord, (m_dir / "missing").string()}, 1, "no such file"},
        {{"attachments", "Home", "no-such-record"}, 1, "unknown record"},
        {{"get-attachment", "Home", "nope", "--out", (m_dir / "o").string()},
         1,
         "unknown attachment 'nope'"},
        {{"get-attachment", "Home", "nope"}, 2, "needs --out FILE"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunWithPassword(c.vArgs);
        EXPECT_EQ(r.nExit, c.nExit) << r;
        // Only part of the message must appear in stderr, and nothing may be printed to stdout.
        EXPECT_NE(r.sErr.find(c.sErr), std::string::npos) << r;
        EXPECT_TRUE(r.sOut.empty()) << r;
    }
    EXPECT_EQ(SafeFiles(), before);
    // The refused get-attachment must not leave even an empty output file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "o"));
}

}  // namespace
}  // namespace vhtest
