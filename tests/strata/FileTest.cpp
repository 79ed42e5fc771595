/*
 * Checks CFile's path splitting and its open, read, write, stat and whole-file read calls against
 * real files. The path tests need no disk. The FileTest fixture gives each test a fresh temporary
 * folder, where MakeFile writes a file and PathOf names one, and each test then drives a CFile
 * through Open, Read or Write, Close and ReadAll. Error cases compare the exact exception text
 * through MessageOf, so changing a message in CFile means changing these strings.
 */
#include "strata/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "strata/Exceptions.h"
#include "tests/strata/MessageOf.h"
#include "tests/strata/TempDir.h"

namespace fs = std::filesystem;
using Strata::CFile;

namespace {

class FileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& sName) const { return (m_dir / sName).generic_string(); }
    // Writes in binary mode so embedded zero bytes and line ends land unchanged; the unnamed
    // stream is closed at the end of the statement, so the file is complete before its path is
    // returned.
    std::string MakeFile(const std::string& sName, const std::string& sContent) const {
        std::ofstream(m_dir / sName, std::ios::binary) << sContent;
        return PathOf(sName);
    }

    // Declared before m_dir on purpose: members initialise in declaration order, so the folder
    // exists before m_dir copies its path.
    CTempDir m_oTemp{"vh-file-"};
    const fs::path m_dir = m_oTemp.Path();
};

struct PathCase {
    const char* szIn;
    const char* szPath;
    const char* szDir;
    const char* szBase;
    const char* szBaseWOS;
    const char* szSuf;
};

TEST(FilePathTest, SplitsPathIntoParts) {
    // Backslashes become slashes and "x/.." is collapsed; the suffix starts at the last dot, so
    // "a.tar.gz" gives base "a.tar" and suffix ".gz", a leading-dot name is all suffix with an
    // empty base, and a trailing dot leaves suffix ".".
    const PathCase cases[] = {
        {"C:\\data\\safe.dat", "C:/data/safe.dat", "C:/data", "safe.dat", "safe", ".dat"},
        {"C:/my.dir/readme", "C:/my.dir/readme", "C:/my.dir", "readme", "readme", ""},
        {"/tmp/a.tar.gz", "/tmp/a.tar.gz", "/tmp", "a.tar.gz", "a.tar", ".gz"},
        {"/tmp/x/../.hidden", "/tmp/.hidden", "/tmp", ".hidden", "", ".hidden"},
        {"/tmp/name.", "/tmp/name.", "/tmp", "name.", "name", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szIn);
        CFile f(c.szIn);
        EXPECT_EQ(f.GetPath(), c.szPath);
        EXPECT_EQ(f.GetDirName(), c.szDir);
        EXPECT_EQ(f.GetBaseName(), c.szBase);
        EXPECT_EQ(f.GetBaseNameWOS(), c.szBaseWOS);
        EXPECT_EQ(f.GetSufName(), c.szSuf);
    }
}

TEST(FilePathTest, RelativePathBecomesAbsolute) {
    const std::string sCwd = fs::current_path().generic_string();
    // A relative name is resolved against the current folder, and a CFile built without a name
    // stands for that folder itself.
    CFile f("sub\\file.txt");
    EXPECT_EQ(f.GetPath(), sCwd + "/sub/file.txt");
    EXPECT_EQ(f.GetDirName(), sCwd + "/sub");

    CFile dot;
    EXPECT_EQ(dot.GetPath(), sCwd);
}

TEST_F(FileTest, WriteThenReadBack) {
    CFile f(PathOf("w.bin"));
    f.Open(O_RDWR | O_CREAT);
    const std::string sData("ab\0cd", 5);
    EXPECT_EQ(f.Write(sData.data(), sData.size()), 5u);
    // A zero-length write returns 0 instead of failing, and so does the zero-length read below.
    EXPECT_EQ(f.Write("x", 0), 0u);
    f.Close();

    f.Open(O_RDONLY);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 0), 0u);
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), sData);
}

TEST_F(FileTest, CreateTruncatesExistingContent) {
    const std::string sPath = MakeFile("t.txt", "old content");
    CFile f(sPath);
    // Opening with O_CREAT alone, without O_TRUNC, still discards the 11 bytes of old content:
    // ReadAll then sees only the 3 new bytes.
    f.Open(O_RDWR | O_CREAT);
    f.Write("new", 3);
    f.Close();
    EXPECT_EQ(f.ReadAll(), "new");
}

TEST_F(FileTest, ShortReadAtEndThenZero) {
    CFile f(MakeFile("four", "1234"));
    f.Open(O_RDONLY);
    char buf[10];
    // GetRemaining reports the bytes left from the current position: 4 before the read and 0 after
    // it; the second read then returns 0 instead of raising.
    EXPECT_EQ(f.GetRemaining(), 4);
    EXPECT_EQ(f.Read(buf, 10), 4u);
    EXPECT_EQ(f.GetRemaining(), 0);
    EXPECT_EQ(f.Read(buf, 10), 0u);
}

TEST_F(FileTest, RemainingUnknownWhenClosed) {
    CFile f(MakeFile("c", "1"));
    // -1 means unknown, since the file was never opened.
    EXPECT_EQ(f.GetRemaining(), -1);
}

TEST_F(FileTest, OpenErrors) {
    CFile f(MakeFile("o", "x"));
    f.Open(O_RDONLY);
    EXPECT_EQ(MessageOf([&] { f.Open(O_RDONLY); }), "File already opened.");
    f.Close();
    f.Open(O_RDONLY);  // reopening after Close is allowed

    const std::string sMissing = PathOf("missing/none.dat");
    CFile g(sMissing);
    try {
        g.Open(O_RDONLY);
        // The missing folder makes Open fail; the exception names the path but carries error code
        // 0, unlike the one from Stat below, and the object stays closed.
        FAIL() << "no exception";
    } catch (const Strata::CIOException& e) {
        EXPECT_STREQ(e.what(), ("Can't open file '" + sMissing + "'").c_str());
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
    EXPECT_FALSE(g.IsOpen());
}

TEST_F(FileTest, ReadAndWriteErrorsName) {
    // A descriptor opened for the other direction makes the system call fail.
    CFile r(MakeFile("ro", "abc"));
    r.Open(O_RDONLY);
    EXPECT_EQ(MessageOf([&] { r.Write("x", 1); }), "Could not write to file");

    CFile w(PathOf("wo"));
    w.Open(O_WRONLY | O_CREAT);
    char buf[7];
    // The read message lists the requested length, the bytes still left and the system call's
    // result, here -1 with all 7 bytes outstanding.
    EXPECT_EQ(MessageOf([&] { w.Read(buf, 7); }), "Could not read from file  nDataLen=7 nleft=7 len=-1");
}

TEST_F(FileTest, NewFileIsPrivateToOwner) {
#ifndef _WIN32
    CFile f(PathOf("p"));
    f.Open(O_RDWR | O_CREAT);
    f.Close();
    // Files created by Open get owner read and write only; the mode is not checked on Windows.
    EXPECT_EQ(f.Stat().st_mode & 0777, 0600u);
#endif
}

TEST_F(FileTest, ReadAllAndItsErrors) {
    const std::string sData("x\0y\n", 4);
    CFile f(MakeFile("all", sData));
    const std::string sAll = f.ReadAll();
    EXPECT_EQ(sAll, sData);
    // ReadAll keeps all 4 bytes including the inner zero, and closes again a file that was closed
    // when it was called.
    EXPECT_EQ(sAll.c_str()[4], '\0');
    EXPECT_FALSE(f.IsOpen());

    CFile e(MakeFile("empty", ""));
    // An empty file and a missing file are both errors, and each message names the path.
    EXPECT_EQ(MessageOf([&] { e.ReadAll(); }), "File - '" + PathOf("empty") + "' is empty");

    CFile m(PathOf("nothing"));
    EXPECT_EQ(MessageOf([&] { m.ReadAll(); }), "Not exists file - '" + PathOf("nothing") + "'");
    try {
        m.Stat();
        ADD_FAILURE() << "no exception";
    } catch (const Strata::CIOException& ex) {
        EXPECT_NE(ex.GetErrorCode(), 0);  // the system's reason travels with it
    }
}

TEST_F(FileTest, ReadAllOfOpenFileStartsAtBeginning) {
    CFile f(MakeFile("open", "hello"));
    f.Open(O_RDONLY);
    char c;
    f.Read(&c, 1);
    // ReadAll reads from the start even after one byte was consumed, and leaves a file that was
    // already open still open.
    EXPECT_EQ(f.ReadAll(), "hello");
    EXPECT_TRUE(f.IsOpen());
}

}  // namespace
