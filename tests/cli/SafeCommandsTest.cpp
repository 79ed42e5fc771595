// Safes as a whole: create, safes, passwd, backup and restore-backup, dump, check.
#include <gtest/gtest.h>

#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"
#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

// Fixture for commands that act on a whole safe, with a helper that writes a tree item straight to
// disk.
class SafeCommands : public CliTest {
protected:
    // Writes the item as an item file; its path.
    std::string WriteItemFile(const Strata::CTcpDataTreeItem& oItem, const std::string& sName)
    {
        Strata::CFileMem oMem;
        // The item is serialised into memory first, then written in one binary write, so the
        // command reads exactly these bytes.
        oItem.SaveFile(oMem, 1000);
        const auto path = m_dir / sName;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(oMem.GetData()),
                   static_cast<std::streamsize>(oMem.GetSize()));
        return path.string();
    }
};

TEST_F(SafeCommands, CreateRegistersTheSafeAsTheWizardDoes)
{
    // The name, email2 and hint carry padding or a newline, and the password line has spaces on
    // both ends. The second input line must go unread.
    const CliResult r = Run({"create", "--name", "  Home  ", "--owner", "Ann", "--email",
                             "ann@example.com", "--email2", " second ", "--hint", "usual\n"},
                            std::string("  ") + kPassword + "  \nignored line\n");
    ASSERT_EQ(r.nExit, 0) << r;
    const std::string sDbguid = r.Object()["dbguid"].s;
    // The dbguid printed by create is 40 characters long.
    EXPECT_EQ(sDbguid.size(), 40u);

    const std::vector<Json> safes = Run({"safes"}).Lines();
    ASSERT_EQ(safes.size(), 1u);
    EXPECT_EQ(safes[0]["dbguid"].s, sDbguid);
    EXPECT_EQ(safes[0]["name"].s, "Home");  // trimmed like the wizard's fields
    EXPECT_EQ(safes[0]["owner"].s, "Ann");
    // The info file lives under the program folder's safes directory, named by the dbguid with
    // .dat.
    EXPECT_EQ(safes[0]["file"].s, (m_home / "safes" / (sDbguid + ".dat")).string());
    // email2 keeps its spaces, unlike the name, while the hint loses its trailing newline.
    EXPECT_EQ(InfoValue(sDbguid, "email2"), " second ");
    EXPECT_EQ(InfoValue(sDbguid, "PasswdHint"), "usual");

    // Opened by name or dbguid; the password was trimmed at both ends when it was set.
    EXPECT_EQ(RunWithPassword({"categories", "Home"}).nExit, 0);
    const CliResult cats = RunWithPassword({"categories", sDbguid});
    ASSERT_EQ(cats.nExit, 0) << cats;
    // Looks for Contacts-work among all listed categories, as a second-level entry titled Work, in
    // whatever order they come.
    bool bWork = false;
    for (const Json& c : cats.Lines())
        bWork =
            bWork || (c["key"].s == "Contacts-work" && c["title"].s == "Work" && c["depth"].n == 2);
    EXPECT_TRUE(bWork) << "default categories:\n" << cats.sOut;
}

TEST_F(SafeCommands, CreateRefusesWhatTheWizardRefusesAndLeavesNoFiles)
{
    // szName labels each failure. sMessage is the expected error text after the varnholt-cli
    // prefix.
    struct Case {
        const char* szName;
        std::vector<std::string> vArgs;
        std::string sPassword;
        std::string sMessage;
    } cases[] = {
        {"blank name",
         {"--name", "  ", "--owner", "Ann", "--email", "ann@example.com", "--hint", "h"},
         "secret",
         "Please fill in the field 'Safe name'."},
        {"no owner",
         {"--name", "Home", "--email", "ann@example.com", "--hint", "h"},
         "secret",
         "Please fill in the field 'Owner'."},
        {"empty field before short password",
         {"--name", "Home", "--owner", "Ann", "--email", "ann@example.com"},
         "ab",
         "Please fill in the field 'Password hint'."},
        {"short password",
         {"--name", "Home", "--owner", "Ann", "--email", "ann@example.com", "--hint", "h"},
         " ab ",
         "The password must be at least 3 characters long."},
        {"bad e-mail",
         {"--name", "Home", "--owner", "Ann", "--email", "ann@example", "--hint", "h"},
         "secret",
         "Please check the e-mail address."},
    };
    // Snapshot taken before all cases, compared once after the loop: no refused create may leave a
    // file behind.
    const auto before = SafeFiles();
    for (const Case& c : cases) {
        std::vector<std::string> v = {"create"};
        v.insert(v.end(), c.vArgs.begin(), c.vArgs.end());
        // Standard input holds only the password line for create.
        const CliResult r = Run(v, c.sPassword + "\n");
        EXPECT_EQ(r.nExit, 1) << c.szName << "\n" << r;
        EXPECT_EQ(r.sErr, "varnholt-cli: " + c.sMessage + "\n") << c.szName;
        EXPECT_EQ(r.sOut, "") << c.szName;
    }
    EXPECT_EQ(SafeFiles(), before);
}

TEST_F(SafeCommands, PasswdRekeysTheSafeAndTheOldPasswordIsRefused)
{
    const std::string sDbguid = CreateSafe();
    const std::string sGuid = AddRecord("Home", {"Note", "--header", "Kept"});

    // A refused new password changes nothing.
    const auto before = SafeFiles();
    // The input lines are the current password, the new password and the new hint. Here the new
    // password is too short.
    const CliResult refused = Run({"passwd", "Home"}, std::string(kPassword) + "\nab\nhint\n");
    EXPECT_EQ(refused.nExit, 1) << refused;
    EXPECT_EQ(refused.sErr, "varnholt-cli: The password must be at least 3 characters long.\n");
    EXPECT_EQ(SafeFiles(), before);

    const CliResult r =
        Run({"passwd", "Home"}, std::string(kPassword) + "\nnew 'quoted' pass\nnew hint\n");
    ASSERT_EQ(r.nExit, 0) << r;
    // After rekeying, the old password no longer opens the safe.
    const CliResult old = RunWithPassword({"show", "Home", sGuid});
    EXPECT_EQ(old.nExit, 1);
    EXPECT_EQ(old.sErr, "varnholt-cli: Incorrect password.\n");
    const CliResult now = Run({"show", "Home", sGuid}, "new 'quoted' pass\n");
    ASSERT_EQ(now.nExit, 0) << now;
    EXPECT_EQ(now.Object()["row_header"].s, "Kept");
    EXPECT_EQ(InfoValue(sDbguid, "PasswdHint"), "new hint");
}

TEST_F(SafeCommands, BackupAndRestoreBringTheSafeBack)
{
    const std::string sDbguid = CreateSafe();
    AddRecord("Home", {"Note", "--header", "Kept"});

    // Without --out, the backup goes under the program folder's backups directory with a .vhbak
    // extension.
    const CliResult def = RunWithPassword({"backup", "Home"});
    ASSERT_EQ(def.nExit, 0) << def;
    const std::filesystem::path defFile = def.Object()["file"].s;
    EXPECT_EQ(defFile.parent_path(), m_home / "backups");
    EXPECT_EQ(defFile.extension(), ".vhbak");

    const std::string sOut = (m_dir / "home.vhbak").string();
    const CliResult r = RunWithPassword({"backup", "Home", "--out", sOut});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["file"].s, sOut);

    // Removing both the .dat info file and the .base file takes the safe out of the list, so safes
    // prints nothing.
    std::filesystem::remove(m_home / "safes" / (sDbguid + ".dat"));
    std::filesystem::remove(m_home / "base" / (sDbguid + ".base"));
    EXPECT_EQ(Run({"safes"}).sOut, "");

    const CliResult restored = Run({"restore-backup", sOut});
    ASSERT_EQ(restored.nExit, 0) << restored;
    // The restored safe has the same dbguid as the one backed up.
    EXPECT_EQ(restored.Object()["dbguid"].s, sDbguid);
    EXPECT_EQ(Headers({"list", "Home"}), std::vector<std::string>{"Kept"});

    // A backup path that does not exist fails with exit 1.
    const CliResult missing = Run({"restore-backup", (m_dir / "none.vhbak").string()});
    EXPECT_EQ(missing.nExit, 1);
}

TEST_F(SafeCommands, RestoreReplacesAPresentSafeOnlyWhenAskedAndBacksItUpFirst)
{
    CreateSafe();
    AddRecord("Home", {"Note", "--header", "Kept"});
    // Kept among the program's backups, under a name of the user's.
    const std::string sOut = (m_home / "backups" / "mine.vhbak").string();
    ASSERT_EQ(RunWithPassword({"backup", "Home", "--out", sOut}).nExit, 0);

    // Unchanged since: the backup made before the restore has the same content as the
    // file being restored, which must still be there to be read.
    const CliResult same = Run({"restore-backup", sOut, "--replace"});
    ASSERT_EQ(same.nExit, 0) << same;
    EXPECT_TRUE(std::filesystem::exists(sOut));

    // The safe now differs from the backup, so a plain restore must be refused without touching
    // any file.
    AddRecord("Home", {"Note", "--header", "Later"});
    const auto before = SafeFiles();
    const CliResult refused = Run({"restore-backup", sOut});
    EXPECT_EQ(refused.nExit, 1) << refused;
    EXPECT_NE(refused.sErr.find("give --replace"), std::string::npos) << refused;
    EXPECT_EQ(refused.sOut, "");
    EXPECT_EQ(SafeFiles(), before);

    // With --replace, the safe goes back to the backed-up state, which holds only Kept.
    const CliResult r = Run({"restore-backup", sOut, "--replace"});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(Headers({"list", "Home"}), std::vector<std::string>{"Kept"});
    // The replaced state was saved first: restoring that brings the later record back.
    const std::filesystem::path saved = r.Object()["replaced_backup"].s;
    EXPECT_EQ(saved.parent_path(), m_home / "backups");
    ASSERT_EQ(Run({"restore-backup", saved.string(), "--replace"}).nExit, 0);
    // Restoring the automatic backup gives both Kept and Later back.
    EXPECT_EQ(Headers({"list", "Home"}).size(), 2u);
}

TEST_F(SafeCommands, DumpReadsInfoFilesWithTheSafeInfoKeyOnly)
{
    const std::string sDbguid = CreateSafe();
    const std::string sInfo = (m_home / "safes" / (sDbguid + ".dat")).string();
    // Without --key, dump opens the info file with the safe info key and prints its tree with the
    // name and dbguid.
    const CliResult r = Run({"dump", sInfo});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_NE(r.sOut.find("<name>Home</name>"), std::string::npos) << r.sOut;
    EXPECT_NE(r.sOut.find("<dbguid>" + sDbguid + "</dbguid>"), std::string::npos);

    // An explicit key other than the safe info key fails on the same file.
    EXPECT_EQ(Run({"dump", sInfo, "--key", "00112233445566778899AABB"}).nExit, 1);
    // The file at VH_TEMPLATE_SAFE is neither kind dump reads, so it fails with that message.
    const CliResult notTree = Run({"dump", VH_TEMPLATE_SAFE});
    EXPECT_EQ(notTree.nExit, 1);
    EXPECT_NE(notTree.sErr.find("neither an item file nor a tree-data document"), std::string::npos)
        << notTree;
}

TEST_F(SafeCommands, DumpWritesNoByteATerminalWouldActOn)
{
    // Control bytes are put into an attribute value, element texts and an element name, so each
    // place the output is written gets checked.
    Strata::CTcpDataTreeItem oRoot;
    oRoot.SetName("Rows");
    Strata::CTcpDataTreeItem* pRow = oRoot.AddChild("Row");
    pRow->SetAttr("table", "vh\x1b[2Jrow");
    pRow->SetChildText("note", "line 1\nline 2\ttab \x1b]0;title\x07 back\\slash \r\x7f");
    pRow->SetChildText("c1",
                       "\xc2\x9b"
                       "31m ok \xd0\x9f bad \xff");
    pRow->SetChildText("na\x08me", "x");

    const CliResult r = Run({"dump", WriteItemFile(oRoot, "rows.vhitem")});
    ASSERT_EQ(r.nExit, 0) << r;
    // Each level indents two spaces, and attributes are single-quoted. Backslash is doubled.
    // Control bytes, including carriage return, are written as backslash-x with two hex digits;
    // only newline and tab pass as they are. Byte 0xff and the leading two-byte sequence in c1 are
    // escaped byte by byte, while the later two-byte sequence passes unchanged.
    EXPECT_EQ(r.sOut,
              "<Rows>\n"
              "  <Row table='vh\\x1b[2Jrow'>\n"
              "    <note>line 1\nline 2\ttab \\x1b]0;title\\x07 back\\\\slash \\x0d\\x7f</note>\n"
              "    <c1>\\xc2\\x9b31m ok \xd0\x9f bad \\xff</c1>\n"
              "    <na\\x08me>x</na\\x08me>\n"
              "  </Row>\n"
              "</Rows>\n");
}

TEST_F(SafeCommands, DumpReadsALargeFileInFewCalls)
{
    // 20000 items make a file large enough that reading it piece by piece would show in the call
    // count.
    constexpr int kItems = 20000;
    Strata::CTcpDataTreeItem oRoot;
    oRoot.SetName("Rows");
    for (int i = 0; i < kItems; ++i)
        oRoot.AddChild("Row", std::to_string(i));
    const std::string sPath = WriteItemFile(oRoot, "many.vhitem");

    Started run = Start({"dump", sPath});
    // The read count is taken before Finish. A negative value means the platform cannot count,
    // which skips the bound below.
    const long nReads = run.ReadCalls();
    const CliResult r = run.Finish();
    ASSERT_EQ(r.nExit, 0) << r.sErr;
    size_t nRows = 0;
    // Counts each occurrence of the Row start tag. Searching again from at + 1 moves past the last
    // match.
    for (size_t at = r.sOut.find("<Row>"); at != std::string::npos;
         at = r.sOut.find("<Row>", at + 1))
        ++nRows;
    EXPECT_EQ(nRows, static_cast<size_t>(kItems));
    if (nReads < 0)
        GTEST_SKIP() << "the system does not count read calls";
    // Reading field by field takes several calls per item; start-up needs a few hundred.
    EXPECT_LT(nReads, kItems / 4);
}

TEST_F(SafeCommands, CheckFindsMissingSearchRowsAndWrongDigests)
{
    const std::string sDbguid = CreateSafe();
    const std::string a = AddRecord("Home", {"Note", "--header", "First"});
    // b is edited after it is added, so the clean check below shows that an edit also refreshes
    // the record's digest.
    const std::string b = AddRecord("Home", {"Contact", "--field", "FirstName=Ann"});
    AddRecord("Home", {"Url", "--header", "Third"});
    RunWithPassword({"edit", "Home", b, "--field", "FirstName=Anna"});

    const CliResult sound = RunWithPassword({"check", "Home"});
    EXPECT_EQ(sound.nExit, 0) << sound;
    // A sound safe gives exit 0 and prints nothing.
    EXPECT_EQ(sound.sOut, "");

    // Removes a's rows from vh_row_keys, then overwrites b's sha1, so check should find exactly
    // one problem of each kind.
    Tamper(sDbguid, "delete from vh_row_keys where parent_guid='" + a + "';");
    Tamper(sDbguid, "update vh_row set sha1='0000' where guid='" + b + "';");
    const CliResult r = RunWithPassword({"check", "Home"});
    EXPECT_EQ(r.nExit, 1) << r;
    // The summary goes to standard error with the problem count. Each finding goes to standard
    // output as a JSON line with check and guid.
    EXPECT_EQ(r.sErr, "varnholt-cli: 2 problems found in Home [Ann]\n");
    std::map<std::string, std::string> found;
    for (const Json& j : r.Lines())
        found[j["check"].s] = j["guid"].s;
    EXPECT_EQ(found, (std::map<std::string, std::string>{{"search_row", a}, {"sha1", b}}));
}

}  // namespace
}  // namespace vhtest
