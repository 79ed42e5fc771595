// Backups of safes: writing, restoring, removing duplicates.
#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <map>
#include <memory>
#include <regex>
#include <vector>

#include "SafeFixture.h"
#include "store/vhBackup.h"
#include "store/vhExStd.h"

namespace fs = std::filesystem;

namespace {

uint32_t Crc32(const std::string& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A ZIP archive written byte by byte (stored entries), so that entry names reach the
// reader exactly as given, whatever a writing library would make of them.
std::string RawZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out, central;
    for (const auto& [name, data] : entries) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(data);
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(data.size()));
        Put32(out, static_cast<uint32_t>(data.size()));
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);
        out += name + data;
        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, static_cast<uint32_t>(data.size()));
        Put32(central, static_cast<uint32_t>(data.size()));
        Put16(central, static_cast<uint32_t>(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += name;
    }
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, cdOffset);
    Put16(out, 0);
    return out;
}

// Entry name -> bytes of an archive, read with the toolkit.
std::map<std::string, std::string> Entries(const fs::path& zip)
{
    std::map<std::string, std::string> m;
    wxFFileInputStream in(wxString::FromUTF8(zip.string()));
    wxZipInputStream z(in);
    while (std::unique_ptr<wxZipEntry> e{z.GetNextEntry()}) {
        std::string bytes;
        char buf[4096];
        while (z.Read(buf, sizeof buf).LastRead() > 0)
            bytes.append(buf, z.LastRead());
        m[e->GetName(wxPATH_UNIX).ToStdString()] = bytes;
    }
    return m;
}

std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

class BackupTest : public vhtest::SafeTest {
protected:
    void SetUp() override
    {
        SafeTest::SetUp();
        m_id = NewSafe("pw", "My/Safe: \"one\"");
        ASSERT_TRUE(Open(m_id, "pw"));
    }
    fs::path Backups() const { return m_dir / "backups"; }
    std::string m_id;
};

TEST_F(BackupTest, BackupHoldsBothFilesUnderBareNamesWithADefaultNameInTheBackupsFolder)
{
    const wxString sName = g_f_BackupName();
    // Date, time, and the safe's name made fit for a file name.
    EXPECT_TRUE(std::regex_match(sName.ToStdString(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d_\d\d My_Safe_ _one_)")))
        << sName;
    EXPECT_EQ(g_f_BackupName("given"), "given");

    const wxString sPath = g_f_MakeBackup();
    EXPECT_EQ(fs::path(sPath.ToStdString()).parent_path(), Backups());
    EXPECT_TRUE(sPath.EndsWith(".vhbak"));
    const auto entries = Entries(sPath.ToStdString());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(m_id + ".base"), vhtest::ReadFile(DbFile(m_id)));
    EXPECT_EQ(entries.at(m_id + ".dat"), vhtest::ReadFile(InfoFile(m_id)));
}

TEST_F(BackupTest, ANewBackupOfTheSameStateRemovesTheOlderOneButKeepsOthers)
{
    const fs::path first = Backups() / "first.vhbak";
    g_f_MakeBackup(wxString::FromUTF8(first.string()));
    vhtest::WriteFile(Backups() / "notes.vhtree", "not an archive");
    // Archives differ in their time stamps, yet hold the same state.
    const fs::path second = Backups() / "second.vhbak";
    g_f_MakeBackup(wxString::FromUTF8(second.string()));
    EXPECT_EQ(FilesIn(Backups()), (std::vector<std::string>{"notes.vhtree", "second.vhbak"}));

    g_oDbh.Do("insert into vh_conf(key_name, key_val) values('x', x'00');");
    const fs::path third = Backups() / "third.vhbak";
    g_f_MakeBackup(wxString::FromUTF8(third.string()));
    EXPECT_EQ(FilesIn(Backups()),
              (std::vector<std::string>{"notes.vhtree", "second.vhbak", "third.vhbak"}));

    // A folder on a removable flash drive keeps every file.
    g_f_KeepDuplicatesIn = [](const wxString&) { return true; };
    g_f_MakeBackup(wxString::FromUTF8((Backups() / "fourth.vhbak").string()));
    g_f_KeepDuplicatesIn = nullptr;
    EXPECT_EQ(FilesIn(Backups()).size(), 4u);
}

TEST_F(BackupTest, RestoreReplacesBothFilesOfThePresentSafeAndRecreatesMissingOnes)
{
    const std::string base = vhtest::ReadFile(DbFile(m_id));
    const std::string dat = vhtest::ReadFile(InfoFile(m_id));
    const wxString sPath = g_f_MakeBackup();
    g_f_CloseSafe();

    vhtest::WriteFile(DbFile(m_id), "changed since");
    fs::remove(InfoFile(m_id));
    EXPECT_EQ(g_f_RestoreBackup(sPath), m_id);
    EXPECT_EQ(vhtest::ReadFile(DbFile(m_id)), base);
    EXPECT_EQ(vhtest::ReadFile(InfoFile(m_id)), dat);
    EXPECT_TRUE(Open(m_id, "pw"));
    for (const char* dir : {"base", "safes"})
        for (const auto& f : FilesIn(m_dir / dir))
            EXPECT_EQ(f.find("vh-"), std::string::npos) << f;
}

TEST_F(BackupTest, RestoreRefusesEntriesNamedWithAPathAndWritesNothing)
{
    g_f_CloseSafe();
    const auto baseBefore = FilesIn(m_dir / "base");
    const auto safesBefore = FilesIn(m_dir / "safes");
    for (const std::string hostile : {"../x.base", "../../x.dat", "/tmp/x.base", "a/b.base",
                                      "..\\x.base", "C:x.base", "sub\\y.dat", "..base"}) {
        SCOPED_TRACE(hostile);
        const fs::path zip = Backups() / "hostile.vhbak";
        vhtest::WriteFile(zip, RawZip({{"good.base", "db"}, {hostile, "evil"}}));
        EXPECT_THROW(g_f_RestoreBackup(wxString::FromUTF8(zip.string())), vhExStd);
        EXPECT_EQ(FilesIn(m_dir / "base"), baseBefore);
        EXPECT_EQ(FilesIn(m_dir / "safes"), safesBefore);
        EXPECT_FALSE(fs::exists(m_dir / "x.base"));
        EXPECT_FALSE(fs::exists(m_dir / "x.dat"));
    }
    // The same writer's bytes with bare names are restored.
    const fs::path ok = Backups() / "ok.vhbak";
    vhtest::WriteFile(ok, RawZip({{"good.base", "db"}, {"good.dat", "info"}, {"readme.txt", "x"}}));
    EXPECT_EQ(g_f_RestoreBackup(wxString::FromUTF8(ok.string())), "good");
    EXPECT_EQ(vhtest::ReadFile(m_dir / "base/good.base"), "db");
    EXPECT_EQ(vhtest::ReadFile(m_dir / "safes/good.dat"), "info");
}

TEST_F(BackupTest, DamagedOrMissingArchivesChangeNoFile)
{
    const std::string base = vhtest::ReadFile(DbFile(m_id));
    const wxString sPath = g_f_MakeBackup();
    g_f_CloseSafe();
    std::string bytes = vhtest::ReadFile(sPath.ToStdString());
    const fs::path bad = Backups() / "bad.zip";
    // A flipped byte in the stored data fails the entry's checksum.
    std::string stored = RawZip({{m_id + ".base", "new database bytes"}});
    stored[30 + m_id.size() + 5 + 2] ^= 0x55;
    for (const std::string& content :
         {stored, bytes.substr(0, bytes.size() / 2), std::string("not a zip")}) {
        vhtest::WriteFile(bad, content);
        EXPECT_THROW(g_f_RestoreBackup(wxString::FromUTF8(bad.string())), vhExStd);
        EXPECT_TRUE(vhtest::ReadFile(DbFile(m_id)) == base);
    }
    try {
        g_f_RestoreBackup("/no/such/file.vhbak");
        FAIL();
    } catch (const vhExStd& e) {
        EXPECT_STREQ(e.what(), "Can not open file  '/no/such/file.vhbak'");
    }
}

TEST_F(BackupTest, DeletingASafeLeavesItsBackupAndAFailedBackupDeletesNothing)
{
    g_f_CloseSafe();
    Strata::CTcpDataTreeItem oInfo;
    oInfo.CopyFrom(Listed(m_id));

    // The backups folder cannot take a file: nothing is deleted.
    fs::rename(Backups(), m_dir / "backups.away");
    vhtest::WriteFile(Backups(), "a file where the folder belongs");
    EXPECT_THROW(g_f_DeleteSafe(m_id + ".dat", oInfo), vhExStd);
    EXPECT_TRUE(fs::exists(DbFile(m_id)));
    EXPECT_TRUE(fs::exists(InfoFile(m_id)));
    EXPECT_TRUE(g_pGlobals->m_sCurSafeDbPath.empty());
    fs::remove(Backups());
    fs::rename(m_dir / "backups.away", Backups());

    const std::string base = vhtest::ReadFile(DbFile(m_id));
    const wxString sBackup = g_f_DeleteSafe(m_id + ".dat", oInfo);
    EXPECT_FALSE(fs::exists(DbFile(m_id)));
    EXPECT_FALSE(fs::exists(InfoFile(m_id)));
    EXPECT_TRUE(g_pGlobals->m_sCurSafeDbPath.empty());
    const auto entries = Entries(sBackup.ToStdString());
    EXPECT_EQ(entries.at(m_id + ".base"), base);
    EXPECT_TRUE(sBackup.Contains("My_Safe_ _one_"));

    // A safe whose database is gone is removed too, its info file kept in the backup.
    const std::string other = NewSafe("pw", "Other");
    oInfo.CopyFrom(Listed(other));
    fs::remove(DbFile(other));
    const wxString sOtherBackup = g_f_DeleteSafe(other + ".dat", oInfo);
    EXPECT_FALSE(fs::exists(InfoFile(other)));
    EXPECT_EQ(Entries(sOtherBackup.ToStdString()).count(other + ".dat"), 1u);
}

}  // namespace
