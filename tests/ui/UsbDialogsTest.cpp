// The drive dialogs driven from the main window's menus as a user would, on drives that
// are temporary folders: the sync (installation, refusals, another password on the drive)
// and the restore list with its greyed entries.
#include <gtest/gtest.h>
#include <wx/htmllbox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "SafeViewFixture.h"
#include "UiDriving.h"
#include "platform/vhUsbDrivesFake.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "sync/vhSyncCopy.h"
#include "tests/store/StoreFixture.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgSyncUsb.h"

namespace {
namespace fs = std::filesystem;

// Fixture whose drive is a temporary folder, listed through a fake drive lister that the dialogs
// ask.
class UsbDialogsTest : public vhtest::SafeViewTest {
protected:
    void SetUp() override
    {
        SafeViewTest::SetUp();
        // The drive folder is made after the base SetUp and removed after the base TearDown.
        m_drive = vhtest::MakeTempDir("vh-drive-");
    }
    void TearDown() override
    {
        // Removes the fake lister so that later tests never see it.
        CvhUsbDrives::Install(nullptr);
        SafeViewTest::TearDown();
        std::error_code ec;
        fs::remove_all(m_drive, ec);
    }
    // The drive is listed (bListed) by the fake lister the dialogs ask.
    void PlugIn(bool bListed = true)
    {
        auto pFake = std::make_unique<CvhUsbDrivesFake>();
        // With bListed false the lister is empty, as if no drive were inserted.
        if (bListed)
            pFake->Add(wxString::FromUTF8(m_drive.string()), "STICK");
        CvhUsbDrives::Install(std::move(pFake));
    }
    fs::path OnDrive(const std::string& id, bool bDb) const
    {
        // The layout of a safe on the drive: for id x, bDb true gives Varnholt/base/x.base and
        // false gives Varnholt/safes/x.dat.
        return m_drive / "Varnholt" / (bDb ? "base" : "safes") / (id + (bDb ? ".base" : ".dat"));
    }

    template <typename List>
    static void Choose(wxWindow* pDlg, const char* szName, int n)
    {
        // Templated because both wxListBox and wxSimpleHtmlListBox are used. SetSelection sends no
        // event, so the selection event is built and processed by hand, with SetInt carrying the
        // index.
        auto* pList = wxDynamicCast(pDlg->FindWindow(szName), List);
        ASSERT_TRUE(pList) << szName;
        pList->SetSelection(n);
        wxCommandEvent evt(wxEVT_LISTBOX, pList->GetId());
        evt.SetEventObject(pList);
        evt.SetInt(n);
        pList->GetEventHandler()->ProcessEvent(evt);
    }
    void Menu(int nId)
    {
        // The menu command is handled at once; Flush then runs what it posted.
        wxCommandEvent cmd(wxEVT_MENU, nId);
        m_pFrame->GetEventHandler()->ProcessEvent(cmd);
        Flush();
    }

    fs::path m_drive;
};

TEST_F(UsbDialogsTest, TheFirstSyncPutsTheProgramAndTheSafeOnTheDrive)
{
    const std::string id = MakeSafe("Home", Notes(2));
    // A file standing for the program in the program folder; the first sync must copy it onto the
    // drive.
    Write("Varnholt", "the program");
    PlugIn();
    StartFrame();
    Open(id);

    wxString log;
    wxString button;
    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(p->GetTitle(), "Sync USB");
        auto* pDrives = wxDynamicCast(p->FindWindow("UsbDrives"), wxListBox);
        ASSERT_EQ(pDrives->GetCount(), 1u);
        EXPECT_EQ(pDrives->GetString(0), "STICK");
        // The label and the log are read inside the handler, because the dialog is gone once the
        // menu command returns.
        button = p->FindWindow("SyncButton")->GetLabel();
        // A drive must be chosen before the sync button is clicked.
        Choose<wxListBox>(p, "UsbDrives", 0);
        vhtest::Click(p->FindWindow("SyncButton"));
        log = vhtest::SyncLogOf(p);
        vhtest::Click(p->FindWindow("SyncClose"));
    });
    Menu(ID_vhSYNC_USB);
    EXPECT_EQ(button, "Sync USB");
    EXPECT_TRUE(log.StartsWith("------------------------- USB Sync-------------------------"));
    EXPECT_TRUE(log.Contains("Safe -'Home' Synchronized full copy")) << log;
    EXPECT_TRUE(log.Contains(g_f_Text("msg-Sync-Ok"))) << log;
    EXPECT_EQ(vhtest::ReadFile(m_drive / "Varnholt" / "Varnholt"), "the program");
    EXPECT_TRUE(fs::exists(OnDrive(id, true)));
    EXPECT_TRUE(fs::exists(OnDrive(id, false)));
}

TEST_F(UsbDialogsTest, ASyncWithoutAChosenDriveIsRefused)
{
    const std::string id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(id);
    // Not listed: the message asks for a drive to be inserted. Listed but unchosen: it asks for a
    // drive to be selected. Each case must show exactly one message box.
    for (const bool bListed : {false, true}) {
        PlugIn(bListed);
        // Clears the calls recorded in the previous round.
        vhModalTest::Reset();
        CvhDlgSyncUsb dlg(m_pFrame->GetDbFrame());
        dlg.StartSync();
        ASSERT_EQ(vhModalTest::Calls().size(), 1u);
        EXPECT_EQ(vhModalTest::Calls()[0].sText,
                  g_f_Text(bListed ? "msg-USB-Need-Select-Drive" : "msg-USB-Need-Inserd-Drive"));
        EXPECT_EQ(vhModalTest::Calls()[0].sCaption, "Message");
        // A refused start logs no failure verdict, and nothing is written to the drive.
        EXPECT_FALSE(vhtest::SyncLogOf(&dlg).Contains(g_f_Text("msg-Sync-Failded")));
    }
    EXPECT_FALSE(fs::exists(m_drive / "Varnholt"));
}

// The drive's copy was given another password elsewhere: the sync asks for it, shows the
// copy's hint after the third wrong one, and a cancelled question fails the run.
TEST_F(UsbDialogsTest, ACopyWithAnotherPasswordIsMergedOnlyWithIt)
{
    const std::string id = MakeSafe("Home", Notes(1));
    PlugIn();
    StartFrame();
    Open(id);
    CvhDlgSyncUsb dlg(m_pFrame->GetDbFrame());
    // The first sync creates the copy on the drive that is changed below.
    Choose<wxListBox>(&dlg, "UsbDrives", 0);
    dlg.StartSync();
    ASSERT_TRUE(fs::exists(OnDrive(id, true))) << vhtest::SyncLogOf(&dlg);

    Strata::CTcpDataTreeItem info;
    g_f_LoadSafeInfo(wxString::FromUTF8(OnDrive(id, false).string()), &info);
    // The copy's key salt is read from its info file.
    const std::string k = info.GetChildText("k");
    {
        // The scoped copy is opened with the program's key and re-keyed to the new password plus
        // salt. It is closed at the block's end, before the info file is rewritten.
        CvhSafeCopy copy(OnDrive(id, true).string(), g_pGlobals->sPassK);
        g_f_ApplyKey(copy.Dbh(), "REKEY", "away" + k);
    }
    // The copy's check value and hint are updated to match the new password.
    info.SetChildText("PasswdSha", g_f_PasswordCheck("away", k));
    info.SetChildText("PasswdHint", "on the stick");
    g_f_WriteSafeInfo(info, wxString::FromUTF8(OnDrive(id, false).string()));

    std::vector<wxString> tips;
    const auto fnType = [&](wxDialog* p, const char* szPassword) {
        // ChangeValue sets the text without sending a text event; each attempt records the tip
        // shown after OK.
        wxDynamicCast(p->FindWindow("RemotePassword"), wxTextCtrl)->ChangeValue(szPassword);
        vhResetLastTip();
        vhtest::Click(p->FindWindow(wxID_OK));
        tips.push_back(vhLastTip());
    };
    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(p->GetTitle(), g_f_Text("lbl-Enter-password"));
        // Three wrong answers: the first two tips say the password is incorrect, the third shows
        // the copy's hint.
        for (const char* szWrong : {"home", "Away", "awa"})
            fnType(p, szWrong);
        // Cancelling the question fails the run.
        vhtest::Click(p->FindWindow(wxID_CANCEL));
    });
    dlg.StartSync();
    Flush();
    const std::vector<wxString> expected = {g_f_Text("msg-Incorrect-password"),
                                            g_f_Text("msg-Incorrect-password"), "on the stick"};
    EXPECT_EQ(tips, expected);
    EXPECT_TRUE(vhtest::SyncLogOf(&dlg).EndsWith(g_f_Text("msg-Sync-Failded") + "\n"))
        << vhtest::SyncLogOf(&dlg);

    vhModalTest::PushDialog([&](wxDialog* p) { fnType(p, "away"); });
    dlg.StartSync();
    Flush();
    // The right password shows no tip, so an empty string is recorded.
    EXPECT_EQ(tips.back(), "");
    // The merge reports zero items because no new records were added on either side.
    EXPECT_TRUE(vhtest::SyncLogOf(&dlg).Contains("Safe -'Home' Synchronized: Total items - 0"))
        << vhtest::SyncLogOf(&dlg);
    EXPECT_TRUE(vhtest::SyncLogOf(&dlg).EndsWith(g_f_Text("msg-Sync-Ok") + "\n"))
        << vhtest::SyncLogOf(&dlg);
}

TEST_F(UsbDialogsTest, TheRestoreListGreysSafesOnThisComputerAndRestoresTheOthers)
{
    const std::string home = MakeSafe("Home", Notes(1));
    const std::string away = MakeSafe("Away", Notes(3));
    // Both files of each safe are copied to the drive. The second safe's local files are removed,
    // so only the first stays on this computer.
    for (const std::string& id : {home, away})
        for (const bool bDb : {true, false}) {
            const fs::path local = m_dir / (bDb ? "base" : "safes") / OnDrive(id, bDb).filename();
            fs::create_directories(OnDrive(id, bDb).parent_path());
            fs::copy_file(local, OnDrive(id, bDb));
            if (id == away)
                fs::remove(local);
        }
    PlugIn();
    StartFrame();

    std::vector<wxString> entries;
    std::vector<bool> enabled;
    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(p->GetTitle(), g_f_Text("mnu-Safe-restore-usb"));
        wxWindow* pRestore = p->FindWindow("UsbRestore");
        // Choosing the drive fills the list of safes found on it.
        Choose<wxListBox>(p, "UsbDrives", 0);
        auto* pSafes = wxDynamicCast(p->FindWindow("UsbSafes"), wxSimpleHtmlListBox);
        int nAway = -1;
        for (unsigned i = 0; i < pSafes->GetCount(); ++i) {
            entries.push_back(pSafes->GetString(i));
            if (pSafes->GetString(i).Contains("Away"))
                nAway = static_cast<int>(i);
        }
        // Selecting each entry in turn records whether Restore is enabled for it.
        for (unsigned i = 0; i < pSafes->GetCount(); ++i) {
            Choose<wxSimpleHtmlListBox>(p, "UsbSafes", static_cast<int>(i));
            enabled.push_back(pRestore->IsEnabled());
        }
        ASSERT_NE(nAway, -1);
        // Restores the safe that is missing locally.
        Choose<wxSimpleHtmlListBox>(p, "UsbSafes", nAway);
        vhtest::Click(pRestore);
    });
    Menu(ID_vhSAFE_RESTORE_USB);

    ASSERT_EQ(entries.size(), 2u);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The safe still on this computer is greyed by a font tag, and Restore stays disabled for
        // it.
        const bool bHome = entries[i].Contains("Home [Ann]");
        EXPECT_EQ(entries[i].StartsWith("<font color=#cccccc>"), bHome) << entries[i];
        EXPECT_EQ(enabled[i], !bHome) << entries[i];
    }
    // The restored files must be byte-equal to the copies on the drive.
    EXPECT_EQ(vhtest::ReadFile(m_dir / "base" / (away + ".base")),
              vhtest::ReadFile(OnDrive(away, true)));
    EXPECT_EQ(vhtest::ReadFile(m_dir / "safes" / (away + ".dat")),
              vhtest::ReadFile(OnDrive(away, false)));
    // After the restore, the login list selects the restored safe.
    ASSERT_TRUE(Login()->GetSelectedSafe());
    EXPECT_EQ(Login()->GetSelectedSafe()->GetChildText("dbguid"), away);
    // Opening the restored safe must succeed.
    Open(away);
}
}  // namespace
