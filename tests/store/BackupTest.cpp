// Backups of safes: writing, restoring, removing duplicates.
#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "QueryRows.h"
#include "SafeFixture.h"
#include "store/vhAtomicFile.h"
#include "store/vhBackup.h"
#include "store/vhExStd.h"
#include "store/vhSafeKeys.h"

namespace fs = std::filesystem;

namespace {

// Computes the CRC-32 that ZIP entries carry, bit by bit: start from all ones, xor each byte in,
// shift eight times, and invert at the end.
uint32_t Crc32(const std::string& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is xored in only for odd values, without a branch.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes little-endian, as ZIP stores every integer; only the low 16 bits of v are written.
void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half first, so 0x04034b50 goes out as the bytes 50 4b 03 04.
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
        // Offset of this local header, which the central directory record must point back to.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(data);
        // Local file header: signature, version needed 20, flags 0, and method 0, meaning stored,
        // so the data follows as it is. The time and date fields come next.
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0x21);
        // The compressed and uncompressed sizes are equal because nothing is compressed.
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(data.size()));
        Put32(out, static_cast<uint32_t>(data.size()));
        // Name length, then an extra-field length of 0, then the name and data with nothing
        // between them. The name is written exactly as given.
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);
        out += name + data;
        // Central directory record for the same entry. These records are collected separately and
        // appended after all the data.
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
        // The central record's last field is the local header offset taken above.
        Put32(central, offset);
        central += name;
    }
    // The central directory starts right after the last entry's data.
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    // End of central directory: disk numbers 0, the entry count on this disk and in total, the
    // directory size and offset, and no comment.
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

// One stored entry whose header claims (in its 64-bit size fields) far more bytes than
// it holds.
std::string Zip64Claim(const std::string& name, const std::string& data, uint64_t claimed)
{
    // Writes a 64-bit value as two little-endian 32-bit halves.
    auto put64 = [](std::string& s, uint64_t v) {
        Put32(s, static_cast<uint32_t>(v));
        Put32(s, static_cast<uint32_t>(v >> 32));
    };
    std::string extra;
    // Zip64 extended information field: id 1 and 16 bytes of data, holding the uncompressed size
    // and then the compressed size.
    Put16(extra, 0x0001);
    Put16(extra, 16);
    put64(extra, claimed);
    put64(extra, claimed);
    std::string out, central;
    const uint32_t crc = Crc32(data);
    Put32(out, 0x04034b50);
    // 45 is the version ZIP requires for Zip64.
    Put16(out, 45);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0x21);
    Put32(out, crc);
    // 0xFFFFFFFF in both 32-bit size fields tells the reader to take the sizes from the Zip64
    // field, which holds `claimed`, while only data.size() bytes actually follow.
    Put32(out, 0xFFFFFFFF);
    Put32(out, 0xFFFFFFFF);
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, static_cast<uint32_t>(extra.size()));
    out += name + extra + data;
    Put32(central, 0x02014b50);
    Put16(central, 45);
    Put16(central, 45);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, 0xFFFFFFFF);
    Put32(central, 0xFFFFFFFF);
    Put16(central, static_cast<uint32_t>(name.size()));
    Put16(central, static_cast<uint32_t>(extra.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    // The single local header sits at offset 0.
    Put32(central, 0);
    central += name + extra;
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, cdOffset);
    Put16(out, 0);
    return out;
}

// An archive written with the toolkit's zip streams (deflated entries).
void WriteZip(const fs::path& p, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Creates or truncates the file. Close writes the central directory, and the file stream is
    // closed when `out` leaves scope.
    wxFFileOutputStream out(wxString::FromUTF8(p.string()));
    wxZipOutputStream zip(out);
    for (const auto& [name, data] : entries) {
        zip.PutNextEntry(wxString::FromUTF8(name));
        zip.Write(data.data(), data.size());
    }
    zip.Close();
}

// Entry name -> bytes of an archive, read with the toolkit.
std::map<std::string, std::string> Entries(const fs::path& zip)
{
    std::map<std::string, std::string> m;
    wxFFileInputStream in(wxString::FromUTF8(zip.string()));
    wxZipInputStream z(in);
    // GetNextEntry returns null after the last entry, which ends the loop; unique_ptr frees each
    // entry.
    while (std::unique_ptr<wxZipEntry> e{z.GetNextEntry()}) {
        std::string bytes;
        char buf[4096];
        // Reads in 4 KiB chunks until a read returns nothing.
        while (z.Read(buf, sizeof buf).LastRead() > 0)
            bytes.append(buf, z.LastRead());
        // Keyed by the name with '/' separators.
        m[e->GetName(wxPATH_UNIX).ToStdString()] = bytes;
    }
    return m;
}

// File names in the folder, sorted so that lists compare regardless of directory order.
std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Each test starts with a new safe opened with password "pw". Its name holds '/', ':' and quotes,
// which a file name cannot take as they are.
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

// The default name is the date, the time and the safe's name with '/', ':' and '"' replaced by '_'
// and spaces kept, so "My/Safe: \"one\"" gives "My_Safe_ _one_". A given name is used as it is.
// The archive holds exactly two entries, the database as <id>.base and the info file as <id>.dat,
// byte for byte.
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
    // A copy the user keeps under a name of their own is theirs, whatever it holds.
    fs::copy_file(first, Backups() / "kept by hand.zip");
    // Not an archive, and of a different extension, so it must survive the duplicate search.
    vhtest::WriteFile(Backups() / "notes.vhtree", "not an archive");
    // Only regular files are read: a FIFO would hold the backup forever.
    vhtest::FifoWatch oFifo(Backups() / "pipe.vhbak");
    // Archives differ in their time stamps, yet hold the same state.
    const fs::path second = Backups() / "second.vhbak";
    // second holds the same state as first, so first is removed. The .zip copy, the notes file and
    // the FIFO stay.
    g_f_MakeBackup(wxString::FromUTF8(second.string()));
    EXPECT_EQ(FilesIn(Backups()), (std::vector<std::string>{"kept by hand.zip", "notes.vhtree",
                                                            "pipe.vhbak", "second.vhbak"}));

    // A new row changes the state, so the third backup leaves second in place.
    g_oDbh.Do("insert into vh_conf(key_name, key_val) values('x', x'00');");
    const fs::path third = Backups() / "third.vhbak";
    g_f_MakeBackup(wxString::FromUTF8(third.string()));
    EXPECT_EQ(FilesIn(Backups()),
              (std::vector<std::string>{"kept by hand.zip", "notes.vhtree", "pipe.vhbak",
                                        "second.vhbak", "third.vhbak"}));

    // A folder on a removable flash drive keeps every file.
    g_f_KeepDuplicatesIn = [](const wxString&) { return true; };
    // With the hook answering true, fourth is kept beside third, making six files.
    g_f_MakeBackup(wxString::FromUTF8((Backups() / "fourth.vhbak").string()));
    g_f_KeepDuplicatesIn = nullptr;
    EXPECT_EQ(FilesIn(Backups()).size(), 6u);
    // The FIFO must never have been opened while duplicates were searched for.
    EXPECT_FALSE(oFifo.Opened());
}

// Only files with exactly the written file's extension and the same bytes are removed.
// older.vhtree goes; the .txt file, the bare name, the double extension and other.vhtree with
// different bytes stay.
TEST_F(BackupTest, PlainDuplicatesAreOnlyFilesOfTheWrittenFilesExtension)
{
    for (const char* szName : {"older.vhtree", "mine.txt", "mine", "mine.vhtree.txt"})
        vhtest::WriteFile(Backups() / szName, "the same bytes");
    vhtest::WriteFile(Backups() / "other.vhtree", "the other byte");
    vhtest::WriteFile(Backups() / "new.vhtree", "the same bytes");
    g_f_RemoveDuplicates(wxString::FromUTF8((Backups() / "new.vhtree").string()), false);
    EXPECT_EQ(FilesIn(Backups()), (std::vector<std::string>{"mine", "mine.txt", "mine.vhtree.txt",
                                                            "new.vhtree", "other.vhtree"}));

    // A file written without an extension tells nothing of what is ours: nothing goes.
    vhtest::WriteFile(Backups() / "written", "the same bytes");
    g_f_RemoveDuplicates(wxString::FromUTF8((Backups() / "written").string()), false);
    // The five files left before, plus written.
    EXPECT_EQ(FilesIn(Backups()).size(), 6u);
}

TEST_F(BackupTest, RestoreReplacesBothFilesOfThePresentSafeAndRecreatesMissingOnes)
{
    const std::string base = vhtest::ReadFile(DbFile(m_id));
    const std::string dat = vhtest::ReadFile(InfoFile(m_id));
    const wxString sPath = g_f_MakeBackup();
    // Closed first, so both files of the safe can be replaced.
    g_f_CloseSafe();

    vhtest::WriteFile(DbFile(m_id), "changed since");
    fs::remove(InfoFile(m_id));
    // Returns the restored safe's id. The removed info file is written again from the archive.
    EXPECT_EQ(g_f_RestoreBackup(sPath), m_id);
    EXPECT_EQ(vhtest::ReadFile(DbFile(m_id)), base);
    EXPECT_EQ(vhtest::ReadFile(InfoFile(m_id)), dat);
    EXPECT_TRUE(Open(m_id, "pw"));
    // Neither folder may keep a file whose name contains "vh-" once the restore is done.
    for (const char* dir : {"base", "safes"})
        for (const auto& f : FilesIn(m_dir / dir))
            EXPECT_EQ(f.find("vh-"), std::string::npos) << f;
}

// Each archive puts a valid entry first, so refusing the second entry must also leave the first
// unwritten: neither folder changes and nothing lands beside them.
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
    // 30 bytes of local header, then the name (the id plus ".base", 5 bytes), then 2 more bytes:
    // the third byte of the stored data is flipped, which only the CRC check can catch.
    stored[30 + m_id.size() + 5 + 2] ^= 0x55;
    // Three damaged archives: the flipped byte, the real backup cut in half, and bytes that are
    // not ZIP at all. Each must throw and leave the database as it was.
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
        // The message for a missing archive is pinned word for word, two spaces included.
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
    // A regular file where the backups folder belongs makes the backup fail. The delete then
    // throws before removing either file, and the safe is closed all the same.
    vhtest::WriteFile(Backups(), "a file where the folder belongs");
    EXPECT_THROW(g_f_DeleteSafe(m_id + ".dat", oInfo), vhExStd);
    EXPECT_TRUE(fs::exists(DbFile(m_id)));
    EXPECT_TRUE(fs::exists(InfoFile(m_id)));
    EXPECT_TRUE(g_pGlobals->m_sCurSafeDbPath.empty());
    fs::remove(Backups());
    fs::rename(m_dir / "backups.away", Backups());

    const std::string base = vhtest::ReadFile(DbFile(m_id));
    // With the folder back, delete returns the backup's path, whose name carries the safe's name,
    // and both files of the safe are gone.
    const wxString sBackup = g_f_DeleteSafe(m_id + ".dat", oInfo);
    EXPECT_FALSE(fs::exists(DbFile(m_id)));
    EXPECT_FALSE(fs::exists(InfoFile(m_id)));
    EXPECT_TRUE(g_pGlobals->m_sCurSafeDbPath.empty());
    const auto entries = Entries(sBackup.ToStdString());
    EXPECT_EQ(entries.at(m_id + ".base"), base);
    EXPECT_TRUE(sBackup.Contains("My_Safe_ _one_"));

    // A safe whose database is gone is removed too, its info file kept in the backup.
    const std::string other = NewSafe("pw", "Other");
    // Only the info file of the second safe remains. The delete still goes through and archives
    // that file.
    oInfo.CopyFrom(Listed(other));
    fs::remove(DbFile(other));
    const wxString sOtherBackup = g_f_DeleteSafe(other + ".dat", oInfo);
    EXPECT_FALSE(fs::exists(InfoFile(other)));
    EXPECT_EQ(Entries(sOtherBackup.ToStdString()).count(other + ".dat"), 1u);
}

// Every file of the base and safes folders with its bytes.
std::map<std::string, std::string> SafeFiles(const fs::path& dir)
{
    // Keys take the form "base/<name>" or "safes/<name>", so both folders share one map.
    std::map<std::string, std::string> m;
    for (const char* sub : {"base", "safes"})
        for (const auto& e : fs::directory_iterator(dir / sub))
            m[std::string(sub) + "/" + e.path().filename().string()] = vhtest::ReadFile(e.path());
    return m;
}

// Leaves beside a database the journal of a write transaction cut off by a crash: the
// pages it was about to change, as the engine would replay them at the next opening.
void LeaveHotJournal(const fs::path& db, const std::string& sKeyText)
{
    DBIpp::CDBDpp_sqlite3 oDriver;
    DBIpp::CDbh oDbh;
    oDbh.Connect(&oDriver, "localhost", db.string(), "", "", 0);
    // The key statement is applied first, so the journal's pages are read and written with the
    // safe's key.
    oDbh.Do(g_f_KeyStatement("KEY", sKeyText));
    oDbh.Do("PRAGMA cache_size = 2;");  // pages spill to the file while the journal holds them
    // BEGIN IMMEDIATE takes the write lock at once. 100 rows of 2000 random bytes far exceed a
    // 2-page cache, so original pages reach the journal while the transaction is open.
    oDbh.Do("BEGIN IMMEDIATE;");
    for (int i = 0; i < 100; ++i)
        oDbh.Do("insert into vh_conf(key_name, key_val) values('pad" + std::to_string(i) +
                "', randomblob(2000));");
    const fs::path journal = db.string() + "-journal";
    // Copied while the transaction is still open, before the rollback finishes with the journal.
    const std::string bytes = vhtest::ReadFile(journal);
    oDbh.Do("ROLLBACK;");
    oDbh.Disconnect();
    // More than a header's worth, so the journal really holds pages.
    ASSERT_GT(bytes.size(), 512u);
    // Written back under the journal's name after the connection is gone, as if the writer had
    // crashed mid-transaction.
    vhtest::WriteFile(journal, bytes);
}

TEST_F(BackupTest, RestoreLeavesNoEngineJournalOfTheReplacedSafeToBeReplayed)
{
    const std::string sKey = g_pGlobals->sPassK;
    g_oDbh.Do("insert into vh_conf(key_name, key_val) values('kept', 'yes');");
    const std::string sRows = vhtest::QueryOne("select count(*) as n from vh_conf;", "n");
    const wxString sPath = g_f_MakeBackup();
    // Rows added after the backup, so a replayed journal or a kept database would show in the
    // count.
    for (int i = 0; i < 50; ++i)
        g_oDbh.Do("insert into vh_conf(key_name, key_val) values('later" + std::to_string(i) +
                  "', randomblob(2000));");
    g_f_CloseSafe();
    LeaveHotJournal(DbFile(m_id), sKey);
    // A stale WAL file is left beside the database as well.
    vhtest::WriteFile(DbFile(m_id).string() + "-wal", "stale");

    EXPECT_EQ(g_f_RestoreBackup(sPath), m_id);
    // The restore must leave none of the engine's side files of the replaced database.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(DbFile(m_id).string() + suffix)) << suffix;
    EXPECT_EQ(QueryWithKey(DbFile(m_id), sKey, "PRAGMA integrity_check;"), "ok");
    // The restored database holds exactly the rows present at backup time, 'kept' among them.
    EXPECT_EQ(QueryWithKey(DbFile(m_id), sKey, "select count(*) from vh_conf;"), sRows);
    EXPECT_EQ(
        QueryWithKey(DbFile(m_id), sKey, "select key_val from vh_conf where key_name='kept';"),
        "yes");
}

TEST_F(BackupTest, RestoreRefusesCraftedArchivesAndChangesNoFile)
{
    const std::string other = NewSafe("pw", "Other");
    const std::string base = vhtest::ReadFile(DbFile(m_id));
    const std::string dat = vhtest::ReadFile(InfoFile(m_id));
    const std::string otherDat = vhtest::ReadFile(InfoFile(other));
    g_f_CloseSafe();
    // An info file that names this safe but carries no check value: its key is the
    // template key and k, which this database does not take.
    Strata::CTcpDataTreeItem oNoCheck;
    oNoCheck.CopyFrom(Listed(m_id));
    oNoCheck.SetChildText("PasswdSha", "");
    const std::string noCheckDat = g_f_SafeInfoBytes(oNoCheck);
    const std::string id = m_id;
    // bBeforeWriting cases must be refused from the archive's catalogue alone. "A bomb" is 16 <<
    // 20, or 16,777,216, zero bytes, which deflate shrinks to a small entry.
    struct Case {
        const char* szWhy;
        std::vector<std::pair<std::string, std::string>> entries;
        bool bBeforeWriting;  // refused from the catalogue alone
        std::string sPassword;
    } cases[] = {
        {"another safe's info file besides",
         {{id + ".base", base}, {id + ".dat", dat}, {other + ".dat", "x"}},
         true,
         ""},
        {"two databases",
         {{id + ".base", base}, {other + ".base", base}, {id + ".dat", dat}},
         true,
         ""},
        {"the template's name", {{"empty1.base", base}, {"empty1.dat", dat}}, true, ""},
        {"the template's name in capitals", {{"EMPTY1.base", base}, {"EMPTY1.dat", dat}}, true, ""},
        {"files of two safes", {{id + ".base", base}, {other + ".dat", otherDat}}, true, ""},
        {"a database alone", {{id + ".base", base}}, true, ""},
        {"an entry of another kind",
         {{id + ".base", base}, {id + ".dat", dat}, {"x.txt", "x"}},
         true,
         ""},
        {"a bomb", {{id + ".base", std::string(16 << 20, '\0')}, {id + ".dat", dat}}, true, ""},
        {"an info file naming another safe",
         {{id + ".base", base}, {id + ".dat", otherDat}},
         false,
         ""},
        {"an info file that does not read",
         {{id + ".base", base}, {id + ".dat", "garbage"}},
         false,
         ""},
        {"an empty database", {{id + ".base", ""}, {id + ".dat", dat}}, false, ""},
        {"a plain database",
         {{id + ".base", std::string("SQLite format 3\0", 16) + std::string(4080, 'x')},
          {id + ".dat", dat}},
         false,
         ""},
        {"a database its info file cannot open",
         {{id + ".base", base}, {id + ".dat", noCheckDat}},
         false,
         ""},
        {"a password that does not fit",
         {{id + ".base", base}, {id + ".dat", dat}},
         false,
         "wrong"},
    };
    const fs::path zip = Backups() / "crafted.vhbak";
    int nWrites = 0;
    static int* s_pWrites = &nWrites;
    // The lambda captures nothing, so it reaches the counter through a static pointer. Each
    // durable point the restore reaches adds one.
    g_f_DurablePointHook = [](const char*) { ++*s_pWrites; };
    const auto before = SafeFiles(m_dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhy);
        WriteZip(zip, c.entries);
        nWrites = 0;
        EXPECT_THROW(g_f_RestoreBackup(wxString::FromUTF8(zip.string()), c.sPassword), vhExStd);
        // In every case, all files of both folders must compare equal to the snapshot.
        EXPECT_TRUE(SafeFiles(m_dir) == before);
        // Catalogue-only refusals must also reach no durable point, so nothing was written even
        // temporarily.
        if (c.bBeforeWriting) {
            EXPECT_EQ(nWrites, 0);
        }
    }
    // An entry that claims more than the disk can hold is refused before writing too.
    vhtest::WriteFile(zip, Zip64Claim(id + ".base", "x", uint64_t(1) << 52));
    // 1 << 52 bytes, about 4.5e15, are claimed for one byte of data. The refusal names disk space
    // and comes before any write.
    nWrites = 0;
    try {
        g_f_RestoreBackup(wxString::FromUTF8(zip.string()));
        ADD_FAILURE();
    } catch (const vhExStd& e) {
        EXPECT_NE(std::string(e.what()).find("disk space"), std::string::npos) << e.what();
    }
    EXPECT_EQ(nWrites, 0);
    g_f_DurablePointHook = nullptr;
    EXPECT_TRUE(SafeFiles(m_dir) == before);

    // The same archive with the right password is restored.
    WriteZip(zip, {{id + ".base", base}, {id + ".dat", dat}});
    EXPECT_EQ(g_f_RestoreBackup(wxString::FromUTF8(zip.string()), "pw"), id);
}

TEST_F(BackupTest, ARestoreKilledAtAnyStepLeavesTheOldOrTheRestoredSafe)
{
    // The backup has the first password; the safe has a second one by now.
    const wxString sPath = g_f_MakeBackup();
    g_oDbh.Do("insert into vh_conf(key_name, key_val) values('after', 'backup');");
    ChangePassword("second", "h");
    g_f_CloseSafe();
    bool bFinished = false;
    std::set<std::string> seen;
    // Kill points run from 1 to 49: each run kills its child at a later durable point, until one
    // run gets through all of them.
    for (int nKillAt = 1; !bFinished && nKillAt < 50; ++nKillAt) {
        SCOPED_TRACE(nKillAt);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // These statics are first reached inside the child, so each forked child starts with
            // s_nSteps at 0 and its own s_nKillAt; the parent never runs this branch.
            static int s_nSteps = 0;
            static int s_nKillAt = nKillAt;
            // SIGKILL cannot be caught, so the child stops at that point just like a crash.
            g_f_DurablePointHook = [](const char*) {
                if (++s_nSteps == s_nKillAt)
                    raise(SIGKILL);
            };
            try {
                g_f_RestoreBackup(sPath);
            } catch (...) {
                // _exit leaves the child without running the test framework's exit code. Status 2
                // marks a restore that threw, which the check below reports as a failure.
                _exit(2);
            }
            _exit(0);
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        // A normal exit means no kill point was reached, so the loop stops.
        bFinished = WIFEXITED(nStatus);
        if (bFinished) {
            EXPECT_EQ(WEXITSTATUS(nStatus), 0);
        }
        // The listing finishes what the killed restore began.
        Strata::CTcpDataTreeItem* pInfo = Listed(m_id);
        ASSERT_NE(pInfo, nullptr);
        // Exactly one of the two passwords must fit: either the old safe or the restored one,
        // never a mix.
        const bool bOld = g_f_CheckSafePassword(*pInfo, "second");
        const bool bNew = g_f_CheckSafePassword(*pInfo, "pw");
        EXPECT_NE(bOld, bNew);
        ASSERT_TRUE(Open(m_id, bOld ? "second" : "pw"));
        EXPECT_EQ(vhtest::QueryOne("PRAGMA integrity_check;", "integrity_check"), "ok");
        EXPECT_EQ(
            vhtest::QueryOne("select count(*) as n from vh_conf where key_name='after';", "n"),
            bOld ? "1" : "0");
        seen.insert(bOld ? "old" : "restored");
        g_f_CloseSafe();
        // The next start removes what the killed restore left.
        g_f_FreeGlobals();
        // Freeing the globals and calling Init stand in for a restart, after which no temporary
        // name may remain.
        Init();
        for (const char* dir : {"base", "safes"})
            for (const auto& f : FilesIn(m_dir / dir))
                EXPECT_FALSE(CvhAtomicFile::IsTempName(wxString::FromUTF8(f))) << f;
        // After a completed switch, the safe gets back the second password and the extra row, so
        // the next kill starts from the same state.
        if (!bFinished && bNew) {
            // Put the safe back as it was for the next kill.
            ASSERT_TRUE(Open(m_id, "pw"));
            g_oDbh.Do("insert into vh_conf(key_name, key_val) values('after', 'backup');");
            ChangePassword("second", "h");
            g_f_CloseSafe();
        }
    }
    EXPECT_TRUE(bFinished);
    // Both outcomes must have been seen, so kills fell both before and after the switch.
    EXPECT_EQ(seen, (std::set<std::string>{"old", "restored"}));
}

TEST_F(BackupTest, DefaultNamesNeverReplaceABackupOfOtherContent)
{
    // Two safes of one name backed up in one minute keep both backups.
    const wxString sName = g_f_BackupName();
    // A second safe with the same name, backed up within the same minute, gets a name of its own
    // instead of replacing the first backup.
    const wxString sFirst = g_f_MakeBackup();
    g_f_CloseSafe();
    const std::string twin = NewSafe("pw", "My/Safe: \"one\"");
    ASSERT_TRUE(Open(twin, "pw"));
    const wxString sSecond = g_f_MakeBackup();
    EXPECT_NE(sFirst, sSecond);
    EXPECT_EQ(FilesIn(Backups()).size(), 2u);
    EXPECT_EQ(Entries(sSecond.ToStdString()).count(twin + ".base"), 1u);
    // Only when the minute did not change between the two calls is the second name the first plus
    // " (2)".
    if (g_f_BackupName() == sName) {
        EXPECT_TRUE(sSecond.EndsWith(sName + " (2).vhbak")) << sSecond;
    }
    // A backup of the same content takes the place of the older one.
    const wxString sThird = g_f_MakeBackup();
    // The third backup has the same content as the second and takes its place, while the first, of
    // other content, stays.
    EXPECT_EQ(FilesIn(Backups()).size(), 2u);
    EXPECT_TRUE(fs::exists(sThird.ToStdString()));
    EXPECT_EQ(Entries(sFirst.ToStdString()).count(m_id + ".base"), 1u);
}

}  // namespace

// A backup of the open safe holds a committed state of it, whatever another program is
// writing at that moment: a plain copy of the file would catch the pages of a transaction
// that is rolled back afterwards.
TEST_F(BackupTest, BackupOfTheOpenSafeHoldsTheLastCommittedStateWhileAWriteIsUnderWay)
{
    const std::string sKey = g_pGlobals->sPassK;
    DBIpp::CDBDpp_sqlite3 oDriver;
    DBIpp::CDbh oWriter;
    // A second connection to the same database, using the same key.
    oWriter.Connect(&oDriver, "localhost", DbFile(m_id).string(), "", "", 0);
    g_f_ApplyKey(oWriter, "KEY", sKey);
    oWriter.Do("PRAGMA cache_size = 10;");  // the transaction's pages go to the file early
    // An open transaction that creates a table and inserts 160 rows of 900 random bytes (40 rounds
    // of 4).
    oWriter.Do("BEGIN;");
    oWriter.Do("create table scratch(x);");
    for (int i = 0; i < 40; ++i)
        oWriter.Do(
            "insert into scratch select randomblob(900) from "
            "(select 1 union all select 2 union all select 3 union all select 4);");
    // Rolls back after 300 ms, while the backup is being made.
    std::thread oRollback([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        oWriter.Do("ROLLBACK;");
    });
    wxString sPath;
    try {
        // The backup must succeed despite the open write; any throw counts as a failure.
        sPath = g_f_MakeBackup(wxString::FromUTF8((Backups() / "busy.vhbak").string()));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    oRollback.join();
    oWriter.Disconnect();
    ASSERT_FALSE(sPath.empty());

    const fs::path copy = m_dir / "copy.base";
    // The database entry is extracted to a file of its own for checking.
    vhtest::WriteFile(copy, Entries(sPath.ToStdString()).at(m_id + ".base"));
    // The copy passes the check and has no scratch table, so the rolled-back transaction is not in
    // it.
    EXPECT_EQ(QueryWithKey(copy, sKey, "PRAGMA quick_check;"), "ok");
    EXPECT_EQ(QueryWithKey(copy, sKey, "select count(*) from sqlite_master where name='scratch';"),
              "0");
}
