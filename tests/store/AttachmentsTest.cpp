// Attachments in the store: the size limit, default titles, temporary files that stay in
// their folder, write-back that keeps the stored copy unless the whole file was read, and
// deletion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "OpenSafeFixture.h"
#include "store/vhAttachments.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"

namespace vhtest {
namespace {

// Fixture on top of an open safe. Each test starts with the current language loaded and one
// record, r1, that attachments are added to. Guids such as "nope" and "other" name no record.
class AttachmentsTest : public OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        // The lang folder must exist before the language files are installed into it.
        std::filesystem::create_directories(m_dir / "lang");
        InstallLanguages();
        // An ASSERT in SetUp ends the test before its body runs, so no test body runs without a
        // loaded language.
        ASSERT_TRUE(g_f_LoadLanguage(g_pGlobals->m_sLang));
        Strata::CTcpDataTreeItem rec;
        MakeRecord(rec, "r1", "Note", "Letters", {{"note", "x"}}, {});
    }

    // Writes the bytes under m_dir/in and returns the path. A second call with the same name
    // overwrites the file, so the size cases below all reuse f.bin.
    std::string WriteFile(const std::string& sName, const std::string& sBytes)
    {
        const std::filesystem::path p = m_dir / "in" / sName;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << sBytes;
        return p.string();
    }
    // Reads the whole file in binary mode, so NULs and 0xff bytes come back unchanged. A file that
    // cannot be opened gives an empty string.
    static std::string ReadFile(const std::string& sPath)
    {
        std::ifstream in(sPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Returns one column of the vh_attach row with that guid. The guid is pasted into the SQL
    // text, so only guids made by the store are passed in.
    static std::string Column(const std::string& sGuid, const char* szColumn)
    {
        return One(
            "select " + std::string(szColumn) + " from vh_attach where guid='" + sGuid + "';",
            szColumn);
    }
    // The count comes back as text, so tests compare it with "0" or with a value read earlier.
    static std::string Count() { return One("select count(*) as n from vh_attach;", "n"); }
    std::filesystem::path TmpDir() const { return m_dir / "tmp_files"; }
};

// A megabyte of the limit is 1,000,000 bytes. With 2 the store takes 2,000,000 bytes and refuses
// 2,000,001; with 0 only an empty file gets in. A refused file adds no row, and its message names
// the limit.
TEST_F(AttachmentsTest, FilesUpToTheLimitAreStoredAndLargerOnesRefused)
{
    struct Case {
        long nLimitMb;
        size_t nBytes;
        bool bStored;
    } cases[] = {
        {2, 2000000, true}, {2, 2000001, false}, {1, 1000001, false}, {0, 0, true}, {0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nLimitMb) + " MB, " + std::to_string(c.nBytes) + " bytes");
        g_pGlobals->SetOption("AttachMaxSize", c.nLimitMb);
        const std::string sPath = WriteFile("f.bin", std::string(c.nBytes, 'a'));
        // Taken per case, because the stored cases add rows that the later refused cases must
        // leave as they are.
        const std::string sBefore = Count();
        if (c.bStored) {
            const std::string sGuid = g_f_AttachFile("r1", sPath, "");
            EXPECT_EQ(g_f_AttachmentData(sGuid).size(), c.nBytes);
        } else {
            try {
                g_f_AttachFile("r1", sPath, "");
                // Reached only if attaching an over-limit file did not throw.
                ADD_FAILURE() << "stored";
            } catch (const vhExAttachTooLarge& e) {
                EXPECT_EQ(std::string(e.what()), "The file is too large: files over " +
                                                     std::to_string(c.nLimitMb) +
                                                     " MB cannot be attached.");
            }
            EXPECT_EQ(Count(), sBefore);
        }
    }
}

// With no title given, the title is the file name without its extension. The extension is kept
// without its dot, the full source path is recorded, and the bytes come back unchanged.
TEST_F(AttachmentsTest, TitleAndExtensionComeFromTheFileUnlessATitleIsGiven)
{
    // The length argument keeps the embedded NUL, where a plain C string would end.
    const std::string sPath = WriteFile("report.pdf", std::string("%PDF\0\x01\xff", 7));
    const std::string sGuid = g_f_AttachFile("r1", sPath, "");
    EXPECT_EQ(Column(sGuid, "attach_header"), "report");
    EXPECT_EQ(Column(sGuid, "attach_ext"), "pdf");
    EXPECT_EQ(Column(sGuid, "attach_filename"), sPath);
    EXPECT_EQ(Column(sGuid, "parent_guid"), "r1");
    EXPECT_EQ(g_f_AttachmentData(sGuid), std::string("%PDF\0\x01\xff", 7));
    // 40 characters is the length of a SHA-1 digest written in hex.
    EXPECT_EQ(Column(sGuid, "sha1").size(), 40u);

    // Trailing spaces of a given title are dropped.
    const std::string sTitled = g_f_AttachFile("r1", sPath, "Annual report  ");
    EXPECT_EQ(Column(sTitled, "attach_header"), "Annual report");

    // The list follows the order of attaching here. nSize is the byte count, 7 for the first file.
    const std::vector<SvhAttachment> v = g_f_ListAttachments("r1");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].sGuid, sGuid);
    EXPECT_EQ(v[0].nSize, 7);
    EXPECT_EQ(v[1].sHeader, "Annual report");
    EXPECT_TRUE(g_f_ListAttachments("other").empty());
}

TEST_F(AttachmentsTest, AttachingToAMissingRecordOrAMissingFileStoresNothing)
{
    const std::string sPath = WriteFile("a.txt", "a");
    // Neither a guid that names no record nor a path that names no file leaves a row behind.
    EXPECT_THROW(g_f_AttachFile("nope", sPath, ""), vhExStd);
    EXPECT_THROW(g_f_AttachFile("r1", (m_dir / "in" / "missing.txt").string(), ""), vhExStd);
    EXPECT_EQ(Count(), "0");
}

// Each title and extension map to one name placed directly in tmp_files. '/', '\\', ':' and tab
// become '_', and the titles ".." and "" become "_.." and "_". For example, "C:\\x" with "d/oc"
// gives "C__x.d_oc".
TEST_F(AttachmentsTest, TemporaryFilesStayInTheirFolderWhateverTheTitle)
{
    struct Case {
        const char* szTitle;
        const char* szExt;
        const char* szName;
    } cases[] = {
        {"report", "pdf", "report.pdf"},
        {"a/b", "txt", "a_b.txt"},
        {"../../etc/passwd", "", ".._.._etc_passwd"},
        {"..", "", "_.."},
        {"", "", "_"},
        {"..", ".", "_...."},
        {"C:\\x", "d/oc", "C__x.d_oc"},
        {"tab\there", "txt", "tab_here.txt"},
    };
    // A long title is cut, never inside a character.
    const std::string sLong = std::string(199, 'a') + "\xc3\xa9";
    // 199 ASCII bytes followed by a two-byte é: the é is dropped whole rather than split, leaving
    // 199 'a's plus ".txt".
    EXPECT_EQ(std::filesystem::path(g_f_AttachTempPath(sLong, "txt")).filename().string(),
              std::string(199, 'a') + ".txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szTitle);
        const std::filesystem::path p = g_f_AttachTempPath(c.szTitle, c.szExt);
        // The parent must equal the folder, not merely lie under it, so no title reaches a
        // subfolder.
        EXPECT_EQ(p.parent_path(), TmpDir());
        EXPECT_EQ(p.filename().string(), c.szName);
    }

    // Written through the stored row: the bytes, owner-only, inside the folder.
    const std::string sGuid = g_f_AttachFile("r1", WriteFile("x.txt", "abc"), "../up/..");
    // The title "../up/.." stored with the row still yields a file in tmp_files.
    const std::string sTemp = g_f_WriteAttachTempFile(sGuid);
    EXPECT_EQ(std::filesystem::path(sTemp).parent_path(), TmpDir());
    EXPECT_EQ(ReadFile(sTemp), "abc");
    struct stat st {};
    ASSERT_EQ(stat(sTemp.c_str(), &st), 0);
    // Only the owner may read or write the temporary file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file left from before, of any mode, is replaced.
    chmod(sTemp.c_str(), 0644);
    // The old content is longer than "abc", so a file rewritten without truncation would keep a
    // tail.
    std::ofstream(sTemp, std::ios::binary) << "old and longer";
    // The same title gives the same path, and both the content and the 0600 mode are restored.
    EXPECT_EQ(g_f_WriteAttachTempFile(sGuid), sTemp);
    EXPECT_EQ(ReadFile(sTemp), "abc");
    ASSERT_EQ(stat(sTemp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AttachmentsTest, WriteBackReplacesTheBytesOnlyFromAFileReadWhole)
{
    const std::string sGuid = g_f_AttachFile("r1", WriteFile("doc.txt", "first"), "");
    // An old date is written straight into the table, so any change of last_update shows.
    Rows("update vh_attach set last_update='2000-01-01 00:00:00' where guid='" + sGuid + "';");
    const std::string sSha = Column(sGuid, "sha1");
    const std::string sTemp = g_f_WriteAttachTempFile(sGuid);

    // Unchanged bytes change nothing, not even the date.
    EXPECT_FALSE(g_f_WriteBackAttachment(sGuid, sTemp));
    // A false result means nothing was stored, so last_update keeps the date set above.
    EXPECT_EQ(Column(sGuid, "last_update"), "2000-01-01 00:00:00");

    // A file that is gone leaves the stored copy.
    const std::string sMissing = (TmpDir() / "gone.txt").string();
    // Write-back from a file that does not exist throws, and the stored bytes stay "first".
    EXPECT_THROW(g_f_WriteBackAttachment(sGuid, sMissing), vhExStd);
    EXPECT_EQ(g_f_AttachmentData(sGuid), "first");

    // Grown over the limit: refused like a new file.
    std::ofstream(sTemp, std::ios::binary | std::ios::trunc) << std::string("second\0", 7);
    // The seven bytes include a NUL. With the limit set to 0, any non-empty file is refused.
    g_pGlobals->SetOption("AttachMaxSize", 0L);
    EXPECT_THROW(g_f_WriteBackAttachment(sGuid, sTemp), vhExAttachTooLarge);
    EXPECT_EQ(g_f_AttachmentData(sGuid), "first");

    // Edited: new bytes, new digest, new date.
    g_pGlobals->SetOption("AttachMaxSize", 2L);
    // With a 2 MB limit the 7 bytes fit, and true reports that new bytes were stored.
    EXPECT_TRUE(g_f_WriteBackAttachment(sGuid, sTemp));
    EXPECT_EQ(g_f_AttachmentData(sGuid), std::string("second\0", 7));
    EXPECT_NE(Column(sGuid, "sha1"), sSha);
    EXPECT_NE(Column(sGuid, "last_update"), "2000-01-01 00:00:00");

    // An attachment deleted meanwhile is not brought back.
    g_f_DeleteAttachment(sGuid);
    // The row was deleted before, so write-back throws instead of inserting it again.
    EXPECT_THROW(g_f_WriteBackAttachment(sGuid, sTemp), vhExStd);
    EXPECT_EQ(Count(), "0");
}

// Two trees built for one file and one guid, stored with different last_update values, get
// different ids but the same sha1.
TEST_F(AttachmentsTest, DigestFollowsTheContentNotTheRowOrTime)
{
    // Two copies of one attachment in two safes agree on the digest.
    const std::string sPath = WriteFile("same.txt", "same");
    Strata::CTcpDataTreeItem a, b;
    for (Strata::CTcpDataTreeItem* p : {&a, &b}) {
        g_f_NewAttachment("r1", *p);
        // Both trees get the same guid, so only id and date can differ between them.
        p->FindChild("Row")->SetChildText("guid", "fixed-guid");
        g_f_SetAttachFile(*p, sPath, "same");
    }
    g_f_StoreAttachment(a, "");
    b.FindChild("Row")->SetChildText("last_update", "1999-01-01 00:00:00");
    g_f_StoreAttachment(b, "");
    EXPECT_NE(a.FindChild("Row")->GetChildText("id"), b.FindChild("Row")->GetChildText("id"));
    EXPECT_EQ(a.FindChild("Row")->GetChildText("sha1"), b.FindChild("Row")->GetChildText("sha1"));
}

// Deleting removes exactly the named row. Deleting it a second time, or reading its data, throws.
TEST_F(AttachmentsTest, DeleteRemovesTheRowForGood)
{
    const std::string sKeep = g_f_AttachFile("r1", WriteFile("k.txt", "k"), "");
    const std::string sGone = g_f_AttachFile("r1", WriteFile("g.txt", "g"), "");
    g_f_DeleteAttachment(sGone);
    EXPECT_EQ(Count(), "1");
    EXPECT_EQ(Column(sKeep, "attach_header"), "k");
    EXPECT_THROW(g_f_DeleteAttachment(sGone), vhExStd);
    EXPECT_THROW(g_f_AttachmentData(sGone), vhExStd);
}

}  // namespace
}  // namespace vhtest
