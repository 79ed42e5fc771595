// Creating, opening and re-keying safes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "SafeFixture.h"
#include "store/vhBackup.h"
#include "store/vhExStd.h"
#include "store/vhRowStore.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhSafeKeys.h"
#include "store/vhTransaction.h"
#include "strata/Sha1.h"

namespace fs = std::filesystem;
using vhtest::SafeTest;

namespace {
const char* const kWrongKeyMessage =
    "Error: file is encrypted or is not a database\nSQL: PRAGMA synchronous = NORMAL;\n";
}

TEST_F(SafeTest, NewSafeOpensWithItsPasswordAlsoWithTrailingBlanksAndIsKeyedByPasswordAndK)
{
    // Read before creation and compared afterwards, so a new safe must come from a copy and leave
    // the template file byte for byte as it was.
    const std::string sTemplateBefore = vhtest::ReadFile(m_dir / "base/empty1.base");
    const std::string id = NewSafe("secret");
    EXPECT_EQ(id.size(), 40u);
    EXPECT_EQ(vhtest::ReadFile(m_dir / "base/empty1.base"), sTemplateBefore);

    Strata::CTcpDataTreeItem oInfo;
    // The test works on its own copy of the listed info rather than on the item the list holds.
    oInfo.CopyFrom(Listed(id));
    Strata::CTcpDataTreeItem* pInfo = &oInfo;
    const std::string k = pInfo->GetChildText("k");
    EXPECT_EQ(k.size(), 10u);
    EXPECT_EQ(k.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Check value and database key are built from the same text, password then k: for "secret"
    // that is "secret" followed by ten hex digits. Once keyed that way, the database no longer
    // opens with the template key.
    EXPECT_EQ(pInfo->GetChildText("PasswdSha"), Strata::CSha1::Digest("secret" + k));
    EXPECT_EQ(pInfo->GetChildText("name"), "Home");
    EXPECT_EQ(pInfo->GetChildText("PasswdHint"), "hint");
    EXPECT_TRUE(OpensWithKey(DbFile(id), "secret" + k));
    EXPECT_FALSE(OpensWithKey(DbFile(id), g_szDefaultTemplateKey));

    // Trailing blanks, a tab and a newline are dropped on opening, so both strings give sPassK
    // "secret"+k and the title "name [owner]".
    for (const char* pw : {"secret", "secret  \t\n"}) {
        ASSERT_TRUE(Open(id, pw)) << pw;
        EXPECT_TRUE(g_oDbh.IsConnected());
        EXPECT_EQ(g_pGlobals->sPassK, "secret" + k);
        EXPECT_EQ(g_pGlobals->m_sCurSafeDbPath, wxString::FromUTF8(DbFile(id).string()));
        EXPECT_EQ(g_pGlobals->m_sCurSafeInfoPath, wxString::FromUTF8(InfoFile(id).string()));
        EXPECT_EQ(g_pGlobals->m_sCurSafeTitle, "Home [Ann]");
        EXPECT_NE(g_pGlobals->m_pCurSafeInfo, nullptr);
    }
    // The configuration entries of a new safe.
    Strata::CTcpDataTreeItem oVal;
    // These entries are read from the safe's own configuration: dbguid equals the safe id and
    // ldbguid equals the info file's value.
    ASSERT_TRUE(GetConf("dbguid", &oVal));
    EXPECT_EQ(oVal.GetChildText("val"), id);
    ASSERT_TRUE(GetConf("email", &oVal));
    EXPECT_EQ(oVal.GetChildText("val"), "ann@example.com");
    ASSERT_TRUE(GetConf("ldbguid", &oVal));
    EXPECT_EQ(oVal.GetChildText("val"), pInfo->GetChildText("ldbguid"));
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(SafeTest, WrongPasswordFailsTheCheckAndTheEngineRefusesTheKey)
{
    const std::string id = NewSafe("secret");
    Strata::CTcpDataTreeItem oInfo;
    oInfo.CopyFrom(Listed(id));
    Strata::CTcpDataTreeItem* pInfo = &oInfo;
    // A trailing blank passes the check, while each variant in the loop differs inside the text or
    // is empty and fails both the check and the open.
    EXPECT_TRUE(g_f_CheckSafePassword(*pInfo, "secret "));
    for (const char* pw : {"Secret", "s ecret", "secre", ""}) {
        EXPECT_FALSE(g_f_CheckSafePassword(*pInfo, pw)) << pw;
        // Cleared on each pass so that every failed open must add exactly one message, the
        // wrong-key text.
        m_oMessages.Messages().clear();
        EXPECT_FALSE(Open(id, pw)) << pw;
        ASSERT_EQ(m_oMessages.Messages().size(), 1u);
        EXPECT_EQ(m_oMessages.Messages()[0], kWrongKeyMessage);
        EXPECT_FALSE(g_oDbh.IsConnected());
        EXPECT_TRUE(g_pGlobals->sPassK.empty());
        EXPECT_EQ(g_pGlobals->m_pCurSafeInfo, nullptr);
    }
}

TEST_F(SafeTest, PasswordsWithSingleQuotesCreateOpenAndChange)
{
    // Each password contains single quotes, and the last closes a quoted literal and opens an SQL
    // comment; create, key, re-key and open must all take it as key text.
    for (const std::string pw : {"it's", "''", "a'b' c';--"}) {
        const std::string id = NewSafe(pw);
        ASSERT_TRUE(Open(id, pw)) << pw;
        ChangePassword(pw + "'x", "h");
        g_f_CloseSafe();
        EXPECT_FALSE(Open(id, pw)) << pw;
        EXPECT_TRUE(Open(id, pw + "'x")) << pw;
        g_f_CloseSafe();
    }
}

// The check only compares against the info file, so A's info passes with "alpha"; the database
// opened is B's, which refuses "alpha" plus A's k with the wrong-key message.
TEST_F(SafeTest, SwappedInfoFilesPassTheCheckButTheEngineRefuses)
{
    const std::string a = NewSafe("alpha", "A");
    const std::string b = NewSafe("bravo", "B");
    Listed(a);
    Strata::CTcpDataTreeItem oInfoA;
    oInfoA.CopyFrom(Listed(a));
    // A's info file under B's name: the check is A's, the database B's.
    fs::copy_file(InfoFile(a), InfoFile(b), fs::copy_options::overwrite_existing);
    EXPECT_TRUE(g_f_CheckSafePassword(oInfoA, "alpha"));
    EXPECT_FALSE(
        OpenSafe(&oInfoA, b + ".base", "alpha", oInfoA.GetChildText("k"), b + ".dat", "A"));
    ASSERT_EQ(m_oMessages.Messages().size(), 1u);
    EXPECT_EQ(m_oMessages.Messages()[0], kWrongKeyMessage);
}

TEST_F(SafeTest, ReKeyedSafeOpensWithTheNewPasswordOnly)
{
    const std::string id = NewSafe("old-pass");
    ASSERT_TRUE(Open(id, "old-pass"));
    const std::string k = g_pGlobals->m_pCurSafeInfo->GetChildText("k");
    // The trailing blank is dropped here too, so the key becomes "new-pass"+k.
    ChangePassword("new-pass ", "new hint");
    EXPECT_EQ(g_pGlobals->sPassK, "new-pass" + k);
    g_f_CloseSafe();

    Strata::CTcpDataTreeItem* pInfo = Listed(id);
    EXPECT_EQ(pInfo->GetChildText("PasswdSha"), Strata::CSha1::Digest("new-pass" + k));
    EXPECT_EQ(pInfo->GetChildText("PasswdHint"), "new hint");
    // A completed change leaves no pending check value behind.
    EXPECT_EQ(pInfo->FindChild("PasswdShaNew"), nullptr);
    EXPECT_FALSE(g_f_CheckSafePassword(*pInfo, "old-pass"));
    EXPECT_FALSE(Open(id, "old-pass"));
    EXPECT_TRUE(Open(id, "new-pass"));
    // A copy of the database can be keyed with the key text the transports get.
    EXPECT_TRUE(OpensWithKey(DbFile(id), g_pGlobals->sPassK));
}

// Both crash states are built by hand: the database re-keyed or not, and PasswdShaNew written next
// to the old PasswdSha.
TEST_F(SafeTest, InterruptedPasswordChangeStillOpensAndSettles)
{
    // The state after a crash between announcing the new password and finishing: the
    // info file carries the pending check value, the database either key.
    for (bool bReKeyed : {false, true}) {
        const std::string id = NewSafe("old-pass");
        Strata::CTcpDataTreeItem oInfo;
        oInfo.CopyFrom(Listed(id));
        const std::string k = oInfo.GetChildText("k");
        if (bReKeyed) {
            ASSERT_TRUE(Open(id, "old-pass"));
            g_oDbh.Do(g_f_KeyStatement("REKEY", "new-pass" + k));
            g_f_CloseSafe();
        }
        oInfo.SetChildText("PasswdShaNew", Strata::CSha1::Digest("new-pass" + k));
        g_f_SaveSafeInfoItem(oInfo);
        const char* pGood = bReKeyed ? "new-pass" : "old-pass";
        const char* pBad = bReKeyed ? "old-pass" : "new-pass";
        Strata::CTcpDataTreeItem* pInfo = Listed(id);
        // With two check values, the check accepts either password; only opening tells them apart,
        // because the database takes just the key it really has.
        EXPECT_TRUE(g_f_CheckSafePassword(*pInfo, "old-pass"));
        EXPECT_TRUE(g_f_CheckSafePassword(*pInfo, "new-pass"));
        EXPECT_FALSE(Open(id, pBad)) << bReKeyed;
        EXPECT_TRUE(Open(id, pGood)) << bReKeyed;
        g_f_CloseSafe();
        // Settled: one check value, the working one.
        pInfo = Listed(id);
        // After an open that succeeds, the info file holds one check value, the digest of the
        // password that worked.
        EXPECT_EQ(pInfo->FindChild("PasswdShaNew"), nullptr);
        EXPECT_EQ(pInfo->GetChildText("PasswdSha"), Strata::CSha1::Digest(pGood + k));
    }
}

TEST_F(SafeTest, SafeWithoutCheckValueOpensWithAnyPasswordUnderTemplateKeyAndK)
{
    const std::string id = NewSafe("pw");
    Strata::CTcpDataTreeItem oInfo;
    oInfo.CopyFrom(Listed(id));
    const std::string k = oInfo.GetChildText("k");
    ASSERT_TRUE(Open(id, "pw"));
    // The database is re-keyed to template key plus k and the check value emptied: the check then
    // accepts any text, and opening keys with that same template-based text.
    g_oDbh.Do(g_f_KeyStatement("REKEY", std::string(g_szDefaultTemplateKey) + k));
    g_f_CloseSafe();
    oInfo.SetChildText("PasswdSha", "");
    g_f_SaveSafeInfoItem(oInfo);

    EXPECT_TRUE(g_f_CheckSafePassword(*Listed(id), "anything"));
    ASSERT_TRUE(Open(id, "anything"));
    // The transports must be able to key a copy: the key text in use, not the password.
    EXPECT_EQ(g_pGlobals->sPassK, g_szDefaultTemplateKey + k);
}

TEST_F(SafeTest, FailedCreationLeavesNeitherFile)
{
    // Each case breaks one precondition of creation. The fixture is torn down and set up again per
    // case, so every case starts from a fresh program folder.
    struct Case {
        const char* szWhy;
        std::function<void(const fs::path&)> breakIt;
    } cases[] = {
        {"no template", [](const fs::path& dir) { fs::remove(dir / "base/empty1.base"); }},
        {"template under another key",
         [](const fs::path&) { g_pGlobals->SetOption("TemplateKey", wxString("0000")); }},
        {"info file cannot be written",
         [](const fs::path& dir) {
             // A plain file where the safes folder belongs makes writing the info file fail.
             fs::remove_all(dir / "safes");
             vhtest::WriteFile(dir / "safes", "a file where the folder belongs");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhy);
        TearDown();
        SetUp();
        c.breakIt(m_dir);
        EXPECT_ANY_THROW(CreateSafe("n", "o", "e@example.com", "", "pw", "h"));
        EXPECT_FALSE(g_oDbh.IsConnected());
        // A name that is not a folder, like the safes file above, is skipped; in real folders only
        // the template may remain.
        for (const char* dir : {"base", "safes"}) {
            if (!fs::is_directory(m_dir / dir))
                continue;
            for (const auto& e : fs::directory_iterator(m_dir / dir))
                EXPECT_EQ(e.path().filename(), "empty1.base") << e.path();
        }
    }
}

TEST_F(SafeTest, OpeningASafeWhoseDatabaseIsMissingCreatesNothing)
{
    const std::string id = NewSafe("pw");
    fs::remove(DbFile(id));
    // A failed open must not leave an empty database at the missing path, and the message must say
    // the file could not be loaded.
    EXPECT_FALSE(Open(id, "pw"));
    EXPECT_FALSE(fs::exists(DbFile(id)));
    ASSERT_EQ(m_oMessages.Messages().size(), 1u);
    EXPECT_NE(m_oMessages.Messages()[0].find("Can not load file"), std::string::npos);
}

TEST_F(SafeTest, TheTextTypedAtCreationOpensTheSafeAndAChangedPasswordKeepsItsBlanks)
{
    // The wizard and the command-line companion trim both ends of a new password.
    SvhSafeFields oFields{"Home", "Ann", "ann@example.com", "", "  secret \t", "hint"};
    // A false return means the fields raise no objection, which is the precondition for the
    // creation below.
    ASSERT_FALSE(g_f_CheckNewSafeFields(oFields));
    const std::string id = CreateSafe(oFields.sName, oFields.sOwner, oFields.sEmail, "",
                                      oFields.sPassword, oFields.sHint);
    g_f_CloseSafe();
    // The untrimmed text typed at creation and its trimmed form both pass the check and open the
    // safe.
    for (const char* pw : {"  secret \t", "secret"}) {
        EXPECT_TRUE(g_f_CheckSafePassword(*Listed(id), pw)) << pw;
        EXPECT_TRUE(Open(id, pw)) << pw;
    }
    // The password dialog keeps blanks at the start: then they belong to the password.
    std::string sNew = " two words", sHint = "h";
    // Leading blanks survive the dialog's check, so " two words" opens and "two words" fails.
    ASSERT_FALSE(g_f_CheckNewPassword(sNew, sHint));
    ChangePassword(sNew, sHint);
    g_f_CloseSafe();
    EXPECT_TRUE(Open(id, " two words"));
    EXPECT_FALSE(g_f_CheckSafePassword(*Listed(id), "two words"));
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(SafeTest, NoErrorShowsAPasswordAndAPasswordWithANulIsRefusedUpFront)
{
    // The engine would read the statement up to the NUL and quote that much back.
    const std::string sNul("visible-start\0rest", 18);
    // Requires f to throw and requires the exception text not to contain the visible part of the
    // password.
    auto expectQuiet = [](const std::function<void()>& f, const char* szSecret) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).find(szSecret), std::string::npos) << e.what();
        }
    };
    expectQuiet([&] { CreateSafe("n", "o", "e@example.com", "", sNul, "h"); }, "visible-start");
    // The refused creation leaves only the template in base and nothing in safes. After the
    // refused change below, the old password still opens.
    for (const auto& e : fs::directory_iterator(m_dir / "base"))
        EXPECT_EQ(e.path().filename(), "empty1.base");
    EXPECT_TRUE(fs::is_empty(m_dir / "safes"));

    const std::string id = NewSafe("pw");
    ASSERT_TRUE(Open(id, "pw"));
    expectQuiet([&] { ChangePassword(sNul, "h"); }, "visible-start");
    g_f_CloseSafe();
    EXPECT_TRUE(Open(id, "pw"));
}

TEST_F(SafeTest, APasswordChangeWaitsForAnotherWriterAndNeverHalfHappens)
{
    const std::string id = NewSafe("pw");
    ASSERT_TRUE(Open(id, "pw"));
    DBIpp::CDBDpp_sqlite3 oOtherDriver;
    DBIpp::CDbh oOther;
    // A second connection on the same file, keyed with the current key text, plays the other
    // program.
    oOther.Connect(&oOtherDriver, "localhost", DbFile(id).string(), "", "", 0);
    oOther.Do(g_f_KeyStatement("KEY", g_pGlobals->sPassK));
    const std::string k = g_pGlobals->m_pCurSafeInfo->GetChildText("k");
    // Writes 5000 random bytes, closes, and runs integrity_check on the file keyed with the given
    // password's key, then reopens, so a half-done re-key would show up as damage.
    auto writeAndCheck = [&](const std::string& sPassword) {
        g_oDbh.Do(
            "insert or replace into vh_conf(key_name, key_val) values('w', randomblob(5000));");
        g_f_CloseSafe();
        EXPECT_EQ(QueryWithKey(DbFile(id), sPassword + k, "PRAGMA integrity_check;"), "ok");
        ASSERT_TRUE(Open(id, sPassword));
    };

    // Another program writes for a moment: the change waits for it, then happens.
    oOther.Do("BEGIN EXCLUSIVE;");
    // The exclusive lock is released after 300 ms, so ChangePassword has to wait at least that
    // long before it can go ahead.
    std::thread oRelease([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        oOther.Do("ROLLBACK;");
    });
    ChangePassword("second", "h");
    oRelease.join();
    writeAndCheck("second");
    EXPECT_FALSE(OpensWithKey(DbFile(id), "pw" + k));

    // It holds the safe longer than a write waits: the change fails, and the safe stays
    // open and sound under the old password.
    oOther.Connect(&oOtherDriver, "localhost", DbFile(id).string(), "", "", 0);
    oOther.Do(g_f_KeyStatement("KEY", "second" + k));
    auto* pDriver = static_cast<DBIpp::CDBDpp_sqlite3*>(g_f_SqliteDriver());
    // A shorter busy policy than the one restored at 465 makes the change give up while the other
    // connection still holds its lock.
    pDriver->SetBusyPolicy(100, 0, 0);
    oOther.Do("BEGIN EXCLUSIVE;");
    EXPECT_ANY_THROW(ChangePassword("third", "h"));
    oOther.Do("ROLLBACK;");
    pDriver->SetBusyPolicy(10000, 30, 100);
    // After the refused change, the open safe's info still checks with "second", and the listed
    // info rejects "third".
    EXPECT_TRUE(g_f_CheckSafePassword(*g_pGlobals->m_pCurSafeInfo, "second"));
    writeAndCheck("second");
    EXPECT_FALSE(g_f_CheckSafePassword(*Listed(id), "third"));
    oOther.Disconnect();
}

TEST_F(SafeTest, APasswordChangedByAnotherProgramIsToldInPlainWords)
{
    const std::string id = NewSafe("pw");
    Strata::CTcpDataTreeItem oListedBefore;
    oListedBefore.CopyFrom(Listed(id));
    ASSERT_TRUE(Open(id, "pw"));
    // The other program re-keys the file and writes the new check value.
    const std::string k = oListedBefore.GetChildText("k");
    {
        // This connection re-keys the file with the old key text, and the info file then gets the
        // matching check value, as another program would leave them.
        DBIpp::CDBDpp_sqlite3 oDriver;
        DBIpp::CDbh oOther;
        oOther.Connect(&oDriver, "localhost", DbFile(id).string(), "", "", 0);
        oOther.Do(g_f_KeyStatement("KEY", "pw" + k));
        oOther.Do(g_f_KeyStatement("REKEY", "other" + k));
        oOther.Disconnect();
        Strata::CTcpDataTreeItem oNow;
        oNow.CopyFrom(&oListedBefore);
        oNow.SetChildText("PasswdSha", Strata::CSha1::Digest("other" + k));
        g_f_SaveSafeInfoItem(oNow);
    }
    // A write of this program, which still holds the old key.
    try {
        // Beginning a write with the stale key must throw with the key-changed text instead of a
        // generic engine error.
        CvhTransaction oTx;
        ADD_FAILURE() << "the transaction began";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), g_szKeyChangedMessage);
    }
    // An opening with the list read before the change.
    g_f_CloseSafe();
    m_oMessages.Messages().clear();
    // An open with the info read before the change gives exactly the key-changed message, not the
    // wrong-key one.
    EXPECT_FALSE(OpenSafe(&oListedBefore, id + ".base", "pw", k, id + ".dat", "Home"));
    EXPECT_EQ(m_oMessages.Messages(), std::vector<std::string>{g_szKeyChangedMessage});
    EXPECT_TRUE(Open(id, "other"));
}

TEST_F(SafeTest, SafesTheirJournalsBackupsAndTheProgramsFoldersAreOwnerOnly)
{
    // Program folders must be 0700, and the safe, its info, its journal and a backup must be 0600.
    for (const char* dir : {"ini", "lang", "safes", "backups", "tmp_files", "vh_files"})
        EXPECT_EQ(vhtest::ModeOf(m_dir / dir), 0700u) << dir;
    const std::string id = NewSafe("pw");
    EXPECT_EQ(vhtest::ModeOf(DbFile(id)), 0600u);
    EXPECT_EQ(vhtest::ModeOf(InfoFile(id)), 0600u);
    ASSERT_TRUE(Open(id, "pw"));
    {
        CvhTransaction oTx;
        g_oDbh.Do("insert into vh_conf(key_name, key_val) values('x', 'y');");
        // The journal exists only while the transaction is open, so its mode is checked before
        // Commit.
        EXPECT_EQ(vhtest::ModeOf(DbFile(id).string() + "-journal"), 0600u);
        oTx.Commit();
    }
    EXPECT_EQ(vhtest::ModeOf(g_f_MakeBackup().ToStdString()), 0600u);
}
