// A safe carried on a drive (a temporary folder stands in for its root): the portable
// installation, the safe's files on a drive that has the folder, the merge of the two
// copies, and listing and restoring the safes a drive carries.
#include <gtest/gtest.h>
#include <wx/filename.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "SyncFixture.h"
#include "dbipp/DBDpp_sqlite3.h"
#include "store/vhExStd.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "sync/vhSyncUsb.h"

namespace {
namespace fs = std::filesystem;

// The open safe (and, unused here, the copy of the base fixture) with a drive beside it.
class UsbSync : public vhtest::TwoCopiesTest {
protected:
    void SetUp() override
    {
        TwoCopiesTest::SetUp();
        // Opened anew: the base fixture listed the safes again after opening, and the open
        // safe's info item belongs to the list.
        g_f_CloseSafe();
        ASSERT_TRUE(Open(m_sId, "pw"));
        InstallLanguages();
        m_drive = vhtest::MakeTempDir("vh-drive-");
        Note("n-home", "Written at home");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_drive, ec);
        TwoCopiesTest::TearDown();
    }

    wxString Root() const { return wxString::FromUTF8(m_drive.string()); }
    fs::path Portable() const { return m_drive / "Varnholt"; }
    fs::path DriveDb() const { return Portable() / "base" / (m_sId + ".base"); }
    fs::path DriveInfo() const { return Portable() / "safes" / (m_sId + ".dat"); }

    // A note stored in the open safe, or in the drive's copy when pCopy is given.
    static void Note(const std::string& sGuid, const std::string& sText,
                     DBIpp::CDbh* pCopy = nullptr)
    {
        Put(pCopy ? *pCopy : g_oDbh, sGuid, {{"note", sText.c_str()}}, "2024-01-01 10:00:00");
    }
    static int Records(DBIpp::CDbh& oDbh) { return Count(oDbh, "select count(*) from vh_row;"); }
    // Runs a sync; fnAsk counts as asked.
    bool Sync(EvhUsbSync* pDone = nullptr, FvhAskCopyPassword fnAsk = nullptr)
    {
        m_nAsked = 0;
        return g_f_Usb_Sync(
            Root(),
            [&](const Strata::CTcpDataTreeItem& oInfo, std::string* pPassword) {
                ++m_nAsked;
                return fnAsk ? fnAsk(oInfo, pPassword) : false;
            },
            pDone);
    }

    fs::path m_drive;
    int m_nAsked = 0;
};

TEST_F(UsbSync, ADriveWithoutThePortableFolderReceivesTheInstallation)
{
    // The programs of the program folder, and what an installation cut short left.
    for (const char* p : {"Varnholt", "varnholt-cli", "update/vhUpdater"})
        vhtest::WriteFile(m_dir / p, std::string("program ") + p);
    fs::permissions(m_dir / "Varnholt", fs::perms::owner_exec, fs::perm_options::add);
    vhtest::WriteFile(m_dir / "ini" / "extra.ini", "[a]\nb=1\n");
    vhtest::WriteFile(m_drive / "Varnholt.partial" / "stale", "half");

    EvhUsbSync done{};
    ASSERT_TRUE(Sync(&done)) << m_oLog.All();
    EXPECT_EQ(done, EvhUsbSync::kInstalled);
    EXPECT_NE(m_oLog.All().find("Safe -'Home' Synchronized full copy"), std::string::npos)
        << m_oLog.All();
    EXPECT_EQ(m_nAsked, 0);

    for (const char* p : {"Varnholt", "varnholt-cli", "update/vhUpdater"})
        EXPECT_EQ(vhtest::ReadFile(Portable() / p), std::string("program ") + p) << p;
    EXPECT_NE(fs::status(Portable() / "Varnholt").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(vhtest::ReadFile(Portable() / "ini" / "extra.ini"), "[a]\nb=1\n");
    EXPECT_EQ(vhtest::ReadFile(Portable() / "lang" / "English.txt"),
              vhtest::ReadFile(m_dir / "lang" / "English.txt"));
    EXPECT_EQ(vhtest::ReadFile(DriveInfo()), vhtest::ReadFile(InfoFile(m_sId)));
    // The drive's copy is the safe as it stands, under its key.
    CvhSafeCopy oCopy(DriveDb().string(), g_pGlobals->sPassK);
    EXPECT_EQ(Records(oCopy.Dbh()), Records(g_oDbh));
    // Nothing of the way there stays on the drive.
    EXPECT_FALSE(fs::exists(m_drive / "Varnholt.partial"));
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(Portable() / "base"))
        if (e.path().filename() != m_sId + ".base")
            extra.push_back(e.path().filename().string());
    EXPECT_TRUE(extra.empty()) << extra.front();
}

TEST_F(UsbSync, ADriveWithTheFolderButNotThisSafeReceivesTheTwoFilesOnly)
{
    vhtest::WriteFile(m_dir / "Varnholt", "program");
    fs::create_directories(Portable() / "lang");

    EvhUsbSync done{};
    ASSERT_TRUE(Sync(&done)) << m_oLog.All();
    EXPECT_EQ(done, EvhUsbSync::kCopied);
    EXPECT_NE(m_oLog.All().find("Synchronized full copy"), std::string::npos);
    EXPECT_TRUE(fs::exists(DriveInfo()));
    EXPECT_TRUE(fs::exists(DriveDb()));
    EXPECT_FALSE(fs::exists(Portable() / "Varnholt"));
    EXPECT_FALSE(fs::exists(Portable() / "ini"));
    EXPECT_TRUE(fs::is_empty(Portable() / "lang"));
}

TEST_F(UsbSync, AnOlderCopyWithTheSamePasswordMergesWithoutAsking)
{
    ASSERT_TRUE(Sync());
    {
        CvhSafeCopy oCopy(DriveDb().string(), g_pGlobals->sPassK);
        Note("n-away", "Written on the road", &oCopy.Dbh());
    }
    Note("n-home2", "Written at home later");

    EvhUsbSync done{};
    ASSERT_TRUE(Sync(&done)) << m_oLog.All();
    EXPECT_EQ(done, EvhUsbSync::kMerged);
    EXPECT_EQ(m_nAsked, 0);
    EXPECT_NE(m_oLog.All().find("Safe -'Home' Synchronized: Total items - 2"), std::string::npos)
        << m_oLog.All();
    CvhSafeCopy oCopy(DriveDb().string(), g_pGlobals->sPassK);
    for (const char* g : {"n-home", "n-home2", "n-away"}) {
        EXPECT_NE(Column(g_oDbh, g, "sha1"), "") << g;
        EXPECT_EQ(Column(oCopy.Dbh(), g, "sha1"), Column(g_oDbh, g, "sha1")) << g;
    }
}

TEST_F(UsbSync, ACopyWithAnotherPasswordIsMergedOnlyWithTheOneTheUserGives)
{
    ASSERT_TRUE(Sync());
    // The copy's password was changed on another computer.
    Strata::CTcpDataTreeItem oInfo;
    g_f_LoadSafeInfo(wxString::FromUTF8(DriveInfo().string()), &oInfo);
    const std::string sK = oInfo.GetChildText("k");
    {
        CvhSafeCopy oCopy(DriveDb().string(), g_pGlobals->sPassK);
        g_f_ApplyKey(oCopy.Dbh(), "REKEY", "away" + sK);
        Note("n-away", "Written on the road", &oCopy.Dbh());
    }
    oInfo.SetChildText("PasswdSha", g_f_PasswordCheck("away", sK));
    oInfo.SetChildText("PasswdHint", "where");
    g_f_WriteSafeInfo(oInfo, wxString::FromUTF8(DriveInfo().string()));

    std::string sHint;
    EXPECT_FALSE(Sync(nullptr, [&](const Strata::CTcpDataTreeItem& o, std::string*) {
        sHint = o.GetChildText("PasswdHint");
        return false;
    }));
    EXPECT_EQ(m_nAsked, 1);
    EXPECT_EQ(sHint, "where");
    EXPECT_EQ(Column(g_oDbh, "n-away", "sha1"), "");

    ASSERT_TRUE(Sync(nullptr, [](const Strata::CTcpDataTreeItem&, std::string* p) {
        *p = "away";
        return true;
    })) << m_oLog.All();
    EXPECT_NE(Column(g_oDbh, "n-away", "sha1"), "");
}

// The copy of the open safe is a committed state of it, whatever another connection is
// writing at that moment: a copy of the file's bytes would catch pages of a transaction
// that is rolled back afterwards.
TEST_F(UsbSync, TheDatabaseCopyHoldsTheLastCommittedStateWhileAWriteIsUnderWay)
{
    DBIpp::CDBDpp_sqlite3 oDriver;
    DBIpp::CDbh oWriter;
    oWriter.Connect(&oDriver, "localhost", DbFile(m_sId).string(), "", "", 0);
    g_f_ApplyKey(oWriter, "KEY", g_pGlobals->sPassK);
    // A small cache makes the engine write the transaction's pages into the file early.
    oWriter.Do("PRAGMA cache_size = 10;\n");
    oWriter.Do("BEGIN;\n");
    oWriter.Do("update vh_row set row_header = 'uncommitted';\n");
    oWriter.Do("create table scratch(x);\n");
    for (int i = 0; i < 40; ++i)
        oWriter.Do(
            "insert into scratch select randomblob(900) from "
            "(select 1 union all select 2 union all select 3 union all select 4);\n");
    std::thread oRollback([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        oWriter.Do("ROLLBACK;\n");
    });
    const fs::path target = m_drive / "copy.base";
    bool bCopied = false;
    try {
        bCopied = g_f_Usb_CopyOpenDatabase(wxString::FromUTF8(target.string()));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    oRollback.join();
    oWriter.Disconnect();
    ASSERT_TRUE(bCopied);

    CvhSafeCopy oCopy(target.string(), g_pGlobals->sPassK);
    EXPECT_EQ(Column(oCopy.Dbh(), "n-home", "row_header"), "n-home");
    EXPECT_EQ(Count(oCopy.Dbh(), "select count(*) from sqlite_master where name='scratch';"), 0);
    EXPECT_EQ(QueryWithKey(target, g_pGlobals->sPassK, "PRAGMA quick_check;"), "ok");
    // Never over a file that is there.
    EXPECT_FALSE(g_f_Usb_CopyOpenDatabase(wxString::FromUTF8(target.string())));
}

class UsbRestore : public UsbSync {
protected:
    // Puts the safe on the drive and takes it off this computer.
    void CarryAway()
    {
        ASSERT_TRUE(Sync());
        g_f_CloseSafe();
        fs::remove(DbFile(m_sId));
        fs::remove(InfoFile(m_sId));
    }
    // An info file on the drive that names a safe of the given dbguid.
    void PutInfo(const std::string& sFile, const std::string& sDbguid, const std::string& sName)
    {
        Strata::CTcpDataTreeItem oInfo;
        g_f_LoadSafeInfo(wxString::FromUTF8(InfoFile(m_sId).string()), &oInfo);
        oInfo.SetChildText("dbguid", sDbguid);
        oInfo.SetChildText("name", sName);
        g_f_WriteSafeInfo(oInfo, wxString::FromUTF8((Portable() / "safes" / sFile).string()));
    }
    std::map<std::string, bool> Listed()
    {
        Strata::CTcpDataTreeItem safes;
        g_f_Usb_ListSafes(Root(), &safes);
        std::map<std::string, bool> m;
        for (Strata::CTcpDataTreeItem* p = safes.GetFirstChild(); p; p = p->GetNext())
            m[p->GetName()] = p->GetChildInt("SafeExist") == 1;
        return m;
    }
};

TEST_F(UsbRestore, TheListMarksSafesOnThisComputerAndPassesOverWhatIsNoSafe)
{
    ASSERT_TRUE(Sync());
    PutInfo("other.dat", "other", "Other");
    PutInfo("climber.dat", "../../safes/x", "Climber");
    vhtest::WriteFile(Portable() / "safes" / "junk.dat", "not an info file");

    const std::map<std::string, bool> expected = {{m_sId + ".dat", true}, {"other.dat", false}};
    EXPECT_EQ(Listed(), expected);
    fs::remove_all(Portable());
    EXPECT_TRUE(Listed().empty());
}

TEST_F(UsbRestore, ARestoreBringsBothFilesAndTheSafeOpens)
{
    CarryAway();
    EXPECT_EQ(g_f_Usb_RestoreSafe(Root(), m_sId), m_sId);
    EXPECT_EQ(vhtest::ReadFile(InfoFile(m_sId)), vhtest::ReadFile(DriveInfo()));
    EXPECT_EQ(vhtest::ReadFile(DbFile(m_sId)), vhtest::ReadFile(DriveDb()));
    ASSERT_TRUE(Open(m_sId, "pw"));
    EXPECT_EQ(Column(g_oDbh, "n-home", "row_header"), "n-home");

    // A safe that is here is never overwritten from a drive.
    const std::string before = vhtest::ReadFile(DbFile(m_sId));
    EXPECT_THROW(g_f_Usb_RestoreSafe(Root(), m_sId), vhExStd);
    EXPECT_EQ(vhtest::ReadFile(DbFile(m_sId)), before);
}

// Both files go into place together or neither does, and only a plain dbguid names them.
TEST_F(UsbRestore, ARefusedRestoreLeavesNoFileOfTheSafe)
{
    CarryAway();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string dbguid;
    };
    const std::string sDb = vhtest::ReadFile(DriveDb());
    const Case cases[] = {
        {"a database cut short", [&] { vhtest::WriteFile(DriveDb(), sDb.substr(0, 1000)); }, m_sId},
        {"no database", [&] { fs::remove(DriveDb()); }, m_sId},
        {"a path for a dbguid", [] {}, "../" + m_sId},
    };
    for (const Case& c : cases) {
        c.spoil();
        EXPECT_THROW(g_f_Usb_RestoreSafe(Root(), c.dbguid), std::exception) << c.what;
        EXPECT_FALSE(fs::exists(InfoFile(m_sId))) << c.what;
        EXPECT_FALSE(fs::exists(DbFile(m_sId))) << c.what;
        for (const char* dir : {"base", "safes"})
            for (const auto& e : fs::directory_iterator(m_dir / dir))
                EXPECT_NE(e.path().extension(), ".tmp") << c.what << " " << e.path();
    }
}
}  // namespace
