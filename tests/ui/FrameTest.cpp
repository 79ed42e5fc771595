/*
 * Drives the program's main window through its fixture: the menu bar's labels, item order and
 * enable rules, switching languages from the Language menu, keeping the window's place and size in
 * conf.ini, Escape closing the window and clearing temporary files, the About dialog, and a
 * message raised on a worker thread. Start re-initialises the globals and opens the frame. Menu
 * commands and keys are delivered by processing events on the frame's own handler. Dialogs pass
 * through the modal seam, where a queued callback acts for the user and the calls are recorded for
 * the checks.
 */
#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <memory>
#include <thread>
#include <vector>

#include "UiFixture.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "ui/VarnholtApp.h"
#include "ui/VarnholtFrame.h"
#include "ui/vhDlgAbout.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"

namespace {

// Collects what the toolkit logs as a warning or an error while it lives.
class CLogRecorder : public wxLog {
public:
    // Becomes the active log target on construction and hands the previous target back on
    // destruction; the previous target is never deleted here.
    CLogRecorder() : m_pOld(wxLog::SetActiveTarget(this)) {}
    ~CLogRecorder() override { wxLog::SetActiveTarget(m_pOld); }
    std::vector<wxString> m_lines;

protected:
    void DoLogTextAtLevel(wxLogLevel nLevel, const wxString& sText) override
    {
        // wxLOG_Warning is numerically above wxLOG_Error and wxLOG_FatalError, so this keeps
        // warnings and errors and drops messages, info and debug output.
        if (nLevel <= wxLOG_Warning)
            m_lines.push_back(sText);
    }

private:
    wxLog* m_pOld;
};

class FrameTest : public vhtest::UiTest {
protected:
    VarnholtFrame* Start()
    {
        Init();
        return StartFrame();
    }
    int LanguageId(const wxString& sName)
    {
        // Menu 3 is the Language menu; an item's label is a language's name and its id is the
        // command that switches to it. Gives wxNOT_FOUND when no item has that label.
        wxMenu* pLang = m_pFrame->GetMenuBar()->GetMenu(3);
        for (wxMenuItem* p : pLang->GetMenuItems())
            if (p->GetItemLabelText() == sName)
                return p->GetId();
        return wxNOT_FOUND;
    }
    wxString Label(int nId) { return m_pFrame->GetMenuBar()->GetLabel(nId); }
};

TEST_F(FrameTest, MenuBarIsInEnglishWithItsItemsAndStatusLine)
{
    Start();
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    // Five menus; position 3 is Language and position 4 Help, which the language test below relies
    // on.
    ASSERT_EQ(pBar->GetMenuCount(), 5u);
    EXPECT_EQ(pBar->GetMenuLabel(0), g_f_Text("mnu-Safe"));
    EXPECT_NE(g_f_Text("mnu-Safe"), "mnu-Safe");  // the English file was read
    EXPECT_EQ(pBar->GetMenuLabelText(3), "Language");
    EXPECT_EQ(Label(ID_vhSAFE_CREATE), g_f_Text("mnu-Safe-create"));
    EXPECT_EQ(Label(ID_vhSYNC_GOOGLE), g_f_Text("mnu-Sync-google"));
    EXPECT_EQ(Label(wxID_ABOUT), g_f_Text("lbl-about"));
    EXPECT_EQ(pBar->GetHelpString(ID_vhOPTIONS_CONF), g_f_Text("mnu-Options-conf"));
    // Safe menu: 7 items and 4 separators, in the table's order.
    wxMenu* pSafe = pBar->GetMenu(0);
    ASSERT_EQ(pSafe->GetMenuItemCount(), 12u);
    EXPECT_EQ(pSafe->FindItemByPosition(0)->GetId(), ID_vhSAFE_CREATE);
    // The last item is Close, and it is the one checked for carrying an icon.
    EXPECT_EQ(pSafe->FindItemByPosition(11)->GetId(), ID_vhSAFE_CLOSE);
    EXPECT_TRUE(pSafe->FindItemByPosition(11)->GetBitmap().IsOk());
    EXPECT_EQ(m_pFrame->GetTitle(), "Varnholt");
    ASSERT_NE(m_pFrame->GetStatusBar(), nullptr);
    EXPECT_EQ(m_pFrame->GetStatusBar()->GetName(), "status_line");
    EXPECT_EQ(m_pFrame->GetStatusBar()->GetFieldsCount(), 1);
}

TEST_F(FrameTest, EnableRulesFollowWhetherASafeIsOpen)
{
    Start();
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    // UpdateMenus runs the update-UI handlers now, so IsEnabled reflects the rules for no open
    // safe: commands that make or bring in a safe stay on, those acting on an open safe are off.
    pBar->UpdateMenus();
    for (int id :
         std::initializer_list<int>{ID_vhSAFE_CREATE, ID_vhSAFE_IMPORT, ID_vhSAFE_RESTORE_BACKUP,
                                    ID_vhSAFE_RESTORE_USB, ID_vhSAFE_RESTORE_WEB, ID_vhSAFE_ORDER,
                                    ID_vhOPTIONS_CONF, ID_vhCHECK_VERSION, wxID_ABOUT})
        EXPECT_TRUE(pBar->IsEnabled(id)) << id;
    for (int id : std::initializer_list<int>{
             ID_vhSAFE_BACKUP, ID_vhSAFE_CLOSE, ID_vhSYNC_USB, ID_vhSYNC_WEB, ID_vhSYNC_GOOGLE,
             ID_vhSYNC_OUTLOOK, ID_vhOPTIONS_PROFILE, ID_vhCHANGE_PASSWD, ID_vhSHOW_BIRTHDAY})
        EXPECT_FALSE(pBar->IsEnabled(id)) << id;
}

TEST_F(FrameTest, LanguageMenuListsTheFilesAndSwitchesTitlesAtOnce)
{
    Start();
    const int nRussian = LanguageId("Russian");
    ASSERT_NE(nRussian, wxNOT_FOUND);
    ASSERT_NE(LanguageId("English"), wxNOT_FOUND);
    EXPECT_TRUE(m_pFrame->GetMenuBar()->IsChecked(LanguageId("English")));
    const wxString sBackupBefore = Label(ID_vhSAFE_BACKUP);

    // A menu event with the Russian item's id is what choosing it sends; the switch is done within
    // the handler, so the checks need no flush.
    wxCommandEvent evt(wxEVT_MENU, nRussian);
    m_pFrame->GetEventHandler()->ProcessEvent(evt);

    EXPECT_EQ(g_pGlobals->m_sLang, "Russian");
    const wxString sSafe = g_f_Text("mnu-Safe");
    EXPECT_NE(sSafe, "mnu-Safe");
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(0), sSafe);
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(4), g_f_Text("mnu-Help"));
    EXPECT_EQ(Label(ID_vhSAFE_CREATE), g_f_Text("mnu-Safe-create"));
    EXPECT_EQ(Label(ID_vhOPTIONS_CONF), g_f_Text("mnu-Options-conf"));
    // Items outside the re-labelled set keep their label until the next start.
    EXPECT_EQ(Label(ID_vhSAFE_BACKUP), sBackupBefore);
    // The choice is written to options.ini at once, as lang=Russian.
    EXPECT_NE(Read("ini/options.ini").find("lang=Russian"), std::string::npos);
}

TEST_F(FrameTest, EmptyLanguageFolderGivesEmptyMenuAndKeysAsTexts)
{
    // With the lang folder gone there are no language files to list, and g_f_Text hands back each
    // key unchanged, as the Safe menu's label shows.
    std::filesystem::remove_all(m_dir / "lang");
    Start();
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenu(3)->GetMenuItemCount(), 0u);
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(0), "mnu-Safe");
}

TEST_F(FrameTest, GeometryIsStoredOnCloseAndRestored)
{
    Start();
    m_pFrame->SetSize(120, 90, 640, 480);
    Flush();
    // The size is read after Flush, and it is this size, not the 640x480 asked for, that the
    // restarted window must match.
    const wxSize size = m_pFrame->GetSize();
    CloseFrame();
    g_f_FreeGlobals();  // as at the end of the program: conf.ini is written out
    const std::string conf = Read("ini/conf.ini");
    // The frame's geometry is kept in conf.ini under a section named after the frame.
    EXPECT_NE(conf.find("[Persistent_Options/Frame/VarnholtFrame]"), std::string::npos) << conf;

    Start();
    EXPECT_EQ(m_pFrame->GetSize(), size);
}

TEST_F(FrameTest, StoredPositionOnAMissingDisplayKeepsDefaultPlaceButTakesSize)
{
    // 20000 lies off the displays, so the stored place is dropped while the stored size is still
    // applied.
    Write("ini/conf.ini",
          "[Persistent_Options/Frame/VarnholtFrame]\nx=20000\ny=20000\nw=700\nh=500\n"
          "Maximized=0\nIconized=0\n");
    Start();
    EXPECT_LT(m_pFrame->GetPosition().x, 20000);
    EXPECT_EQ(m_pFrame->GetSize(), wxSize(700, 500));
}

TEST_F(FrameTest, StoredPositionOnScreenIsUsed)
{
    Write("ini/conf.ini", "[Persistent_Options/Frame/VarnholtFrame]\nx=200\ny=150\nw=600\nh=450\n");
    Start();
    EXPECT_EQ(m_pFrame->GetSize(), wxSize(600, 450));
    const wxPoint pos = m_pFrame->GetPosition();
    EXPECT_EQ(pos, wxPoint(200, 150));
}

TEST_F(FrameTest, EscapeWithoutSafeClosesTheWindowAndEmptiesTempFiles)
{
    Write("tmp_files/a.txt", "a");
    Write("tmp_files/sub/b.txt", "b");
    Start();
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    m_pFrame->GetEventHandler()->ProcessEvent(key);
    m_pFrame = nullptr;  // closing destroyed it
    Flush();
    // Only files directly in tmp_files are removed; the one in the subfolder stays.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "tmp_files/a.txt"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "tmp_files/sub/b.txt"));
}

TEST_F(FrameTest, AboutPageShowsVersionAndLogoFromMemoryWithoutComplaint)
{
    Start();
    // BuildHtml is called without opening the dialog; the page carries the version, the logo as a
    // memory: URL and the colour #cc3300.
    const wxString html = CvhDlgAbout::BuildHtml();
    EXPECT_NE(html.find("1.2.48"), wxString::npos);
    EXPECT_NE(html.find("memory:logo.png"), wxString::npos);
    EXPECT_NE(html.find("#cc3300"), wxString::npos);
    {
        // As at the program's start: no logo in memory yet.
        wxLogNull quiet;
        // wxLogNull keeps any complaint from RemoveFile, such as about a file not present, out of
        // the log.
        wxMemoryFSHandler::RemoveFile("logo.png");
    }
    CLogRecorder log;
    // About is opened twice starting with no logo in memory, so the dialog must put the logo there
    // itself and do so again without a warning or error reaching the recorder.
    for (int i = 0; i < 2; ++i) {
        bool bShown = false;
        vhModalTest::PushDialog([&](wxDialog* p) {
            bShown = true;
            EXPECT_EQ(p->GetName(), "CvhDlgAbout");
            EXPECT_EQ(p->GetTitle(), g_f_Text("lbl-about"));
            EXPECT_EQ(p->FindWindow(wxID_OK)->GetLabel(), g_f_Text("btn-ok"));
            p->EndModal(wxID_OK);
        });
        wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
        m_pFrame->GetEventHandler()->ProcessEvent(about);
        EXPECT_TRUE(bShown);
    }
    EXPECT_TRUE(log.m_lines.empty()) << log.m_lines.front();
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> pLogo(fs.OpenFile("memory:logo.png"));
    // The logo is still in memory after both dialogs closed.
    EXPECT_NE(pLogo, nullptr);
}

}  // namespace

namespace {
// The store's notifier may be reached from a sync worker: the program's message box must
// then be shown by the UI thread, not opened from the worker.
TEST_F(FrameTest, AMessageFromAWorkerThreadIsShownByTheUiThread)
{
    // With the notifier installed, a message from another thread is queued rather than shown, so
    // nothing reaches the modal seam until Flush lets the UI thread handle it.
    VarnholtApp::InstallNotifier();
    std::thread oWorker([] { g_f_ShowMessage("from the worker"); });
    oWorker.join();
    EXPECT_TRUE(vhModalTest::Calls().empty());
    Flush();
    ASSERT_EQ(vhModalTest::Calls().size(), 1u);
    EXPECT_EQ(vhModalTest::Calls()[0].sText, "from the worker");
    // Puts the message function back so later tests do not go through this notifier.
    g_f_ResetShowMessage();
}
}  // namespace
