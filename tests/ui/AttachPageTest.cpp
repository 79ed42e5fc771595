// The attachment page of a record tab: adding through the dialog (with its size limit),
// opening in a program and taking the edited file back, deleting.
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/process.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "PagesFixture.h"
#include "platform/vhFileOpenerFake.h"
#include "store/vhAttachments.h"
#include "ui/qpPanelAttach.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

namespace {

// Keeps the lines written to the error log.
class CLogRecorder : public wxLog {
public:
    // The message texts in the order they were logged; the level is not kept.
    std::vector<wxString> m_lines;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& sMsg) override { m_lines.push_back(sMsg); }
};

class AttachPageTest : public vhtest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The previous target is saved so that TearDown can put it back; m_oLog is a member, not a
        // heap object.
        m_pOldLog = wxLog::SetActiveTarget(&m_oLog);
    }
    // Restores the log before the base teardown. Install(nullptr) removes the fake opener so no
    // later test runs these shell scripts.
    void TearDown() override
    {
        wxLog::SetActiveTarget(m_pOldLog);
        CvhFileOpener::Install(nullptr);
        PagesTest::TearDown();
    }

    // A safe with the note "n1" carrying report.pdf; opened, the note in tab 0. Returns the
    // attachment's guid.
    std::string OpenWithAttachment(const std::string& sBytes)
    {
        // The file is written under m_dir/in and attached from there by its full path.
        const std::string sPath = (m_dir / "in" / "report.pdf").string();
        Write("in/report.pdf", sBytes);
        std::string sGuid;
        m_sSafe = MakeFiledSafe([&] {
            Store("n1", "Note", "Letters", {{"note", "x"}});
            // Runs inside the callback, while the safe is being made; the guid is captured by
            // reference for the return.
            sGuid = g_f_AttachFile("n1", sPath, "");
            // Backdates the attachment so that a later write-back shows as a changed date in
            // column 2 of the list.
            g_oDbh.Do("update vh_attach set last_update='2000-01-01 00:00:00';");
        });
        StartFrame();
        Open(m_sSafe);
        EXPECT_TRUE(View()->SelectByGuid("n1"));
        Flush();
        return sGuid;
    }
    CqpPanelAttach* Page() const { return Tab(0)->GetAttachPage(); }
    // Sends a menu command as if it came from the page itself, then flushes so its effects are in
    // place before the next check.
    void Command(int nId)
    {
        wxCommandEvent evt(wxEVT_MENU, nId);
        evt.SetEventObject(Page());
        Page()->GetEventHandler()->ProcessEvent(evt);
        Flush();
    }
    // Lets the toolkit run until fnDone holds (a program's end arrives as an event).
    static bool WaitFor(const std::function<bool()>& fnDone)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fnDone()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            wxTheApp->Yield(true);
            Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Installs a program that runs the shell script on the file ("$1").
    static CvhFileOpenerFake* InstallProgram(const std::string& sScript)
    {
        // The "sh" argument fills $0 of the script, so the file path that follows it becomes $1.
        auto p = std::make_unique<CvhFileOpenerFake>(
            std::vector<std::string>{"/bin/sh", "-c", sScript, "sh"});
        // The raw pointer stays usable while the fake is installed; TearDown uninstalls it.
        CvhFileOpenerFake* pFake = p.get();
        CvhFileOpener::Install(std::move(p));
        return pFake;
    }
    // True if any logged line contains sPart anywhere.
    bool Logged(const wxString& sPart) const
    {
        for (const wxString& s : m_oLog.m_lines)
            if (s.Contains(sPart))
                return true;
        return false;
    }
    // The text of book page 1, which carries the attachment count after " - ".
    wxString AttachTitle() const { return Tab(0)->GetBook()->GetPageText(1); }

    std::string m_sSafe;
    CLogRecorder m_oLog;
    wxLog* m_pOldLog = nullptr;
};

TEST_F(AttachPageTest, ProgramEndingWithSuccessWritesTheFileBack)
{
    const std::string sGuid = OpenWithAttachment(std::string("%PDF\0one", 8));
    EXPECT_EQ(AttachTitle(), g_f_Text("lbl-Attach") + " - 1");
    CqpDataViewListAttachCtrl* pList = Page()->GetList();
    ASSERT_EQ(pList->GetItemCount(), 1);
    EXPECT_EQ(pList->GetTextValue(0, 0), "report");
    EXPECT_EQ(pList->GetTextValue(0, 1), "pdf");
    const wxString sOldDate = pList->GetTextValue(0, 2);
    EXPECT_EQ(sOldDate, CqpDataViewListAttachCtrl::LocalDate("2000-01-01 00:00:00"));

    // The C++ source holds \\000, so the shell sees \000 and printf writes a NUL byte. That gives
    // the 10 bytes "edited", NUL, "two" expected below.
    CvhFileOpenerFake* pFake = InstallProgram("printf 'edited\\000two' > \"$1\"");
    ASSERT_TRUE(pList->SelectGuid(sGuid));
    Command(ID_qpOPEN_FILE);
    ASSERT_EQ(pFake->m_opened.size(), 1u);
    const std::string sTemp = pFake->m_opened[0];
    // The program gets a copy under tmp_files with the attachment's name, not the stored data
    // itself.
    EXPECT_EQ(std::filesystem::path(sTemp), m_dir / "tmp_files" / "report.pdf");

    // The temp file being removed marks that the write-back has finished.
    ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(sTemp); })) << "temp file stays";
    EXPECT_EQ(g_f_AttachmentData(sGuid), std::string("edited\0two", 10));
    ASSERT_EQ(pList->GetItemCount(), 1);
    EXPECT_NE(pList->GetTextValue(0, 2), sOldDate);
    // Google Test evaluates the streamed message only on failure, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(m_oLog.m_lines.empty()) << m_oLog.m_lines.front();
}

TEST_F(AttachPageTest, ProgramEndingWithoutAChangeLeavesTheFileToItsEditor)
{
    // As a program does that hands the file to an instance of itself already running.
    const std::string sGuid = OpenWithAttachment("one");
    // Ends at once without touching the file; the temp copy must stay and the stored date must not
    // change.
    CvhFileOpenerFake* pFake = InstallProgram("exit 0");
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));
    Command(ID_qpOPEN_FILE);
    ASSERT_EQ(pFake->m_pids.size(), 1u);

    // Waits for the process to be gone, then flushes so its end event is handled before the
    // checks.
    ASSERT_TRUE(WaitFor([&] { return !wxProcess::Exists(static_cast<int>(pFake->m_pids[0])); }));
    Flush();
    EXPECT_EQ(Read("tmp_files/report.pdf"), "one");
    EXPECT_EQ(Page()->GetList()->GetTextValue(0, 2),
              CqpDataViewListAttachCtrl::LocalDate("2000-01-01 00:00:00"));
    EXPECT_TRUE(m_oLog.m_lines.empty());
}

// A nonzero exit is logged with its code and nothing is taken back, while the edited temp copy
// stays.
TEST_F(AttachPageTest, ProgramEndingWithAnErrorChangesNothing)
{
    const std::string sGuid = OpenWithAttachment("one");
    InstallProgram("printf changed > \"$1\"; exit 1");
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));
    Command(ID_qpOPEN_FILE);

    ASSERT_TRUE(WaitFor([&] { return Logged("error code 1"); }));
    EXPECT_EQ(g_f_AttachmentData(sGuid), "one");
    EXPECT_EQ(Page()->GetList()->GetTextValue(0, 2),
              CqpDataViewListAttachCtrl::LocalDate("2000-01-01 00:00:00"));
    // The user's edit is still there to be saved by hand.
    EXPECT_EQ(Read("tmp_files/report.pdf"), "changed");
}

TEST_F(AttachPageTest, ProgramEndingAfterItsSafeWasClosedTakesNothingBack)
{
    const std::string sGuid = OpenWithAttachment("one");
    // The program waits for the test's word before it saves and ends.
    InstallProgram("while [ ! -e \"$1.go\" ]; do sleep 0.02; done; printf changed > \"$1\"");
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));
    Command(ID_qpOPEN_FILE);
    PressEscape();
    // Fixes the order: the safe is closed before the program is released by the .go file.
    ASSERT_FALSE(m_pFrame->IsSafeOpen());
    Write("tmp_files/report.pdf.go", "");

    ASSERT_TRUE(WaitFor([&] { return Logged("its safe is no longer open"); }));
    EXPECT_EQ(Read("tmp_files/report.pdf"), "changed");
    // Reopened, the stored data still holds the original bytes.
    Open(m_sSafe);
    EXPECT_EQ(g_f_AttachmentData(sGuid), "one");
}

TEST_F(AttachPageTest, FileThatCannotBeReadBackKeepsTheStoredOne)
{
    const std::string sGuid = OpenWithAttachment("one");
    // Removes the temp file so the read-back fails and is only logged.
    InstallProgram("rm \"$1\"");
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));
    Command(ID_qpOPEN_FILE);

    ASSERT_TRUE(WaitFor([&] { return Logged("Cannot open file"); }));
    EXPECT_EQ(g_f_AttachmentData(sGuid), "one");
}

TEST_F(AttachPageTest, DeleteAsksAndRemoves)
{
    const std::string sGuid = OpenWithAttachment("one");
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));

    // The answers are used in order: the first No leaves the row and the count at 1, and the
    // following Yes removes it.
    vhModalTest::PushAnswer(wxNO);
    Command(ID_qpDEL_ROW);
    ASSERT_FALSE(vhModalTest::Calls().empty());
    EXPECT_EQ(vhModalTest::Calls().back().sText, "Delete 'report'?");
    EXPECT_EQ(vhModalTest::Calls().back().sCaption, g_f_Text("lbl-del"));
    EXPECT_EQ(Page()->GetCount(), 1);

    vhModalTest::PushAnswer(wxYES);
    Command(ID_qpDEL_ROW);
    EXPECT_EQ(Page()->GetCount(), 0);
    EXPECT_TRUE(g_f_ListAttachments("n1").empty());
    EXPECT_EQ(AttachTitle(), g_f_Text("lbl-Attach") + " - 0");
}

// With AttachMaxSize 2, a file of 2000001 bytes is refused and one of exactly 2000000 bytes is
// accepted.
TEST_F(AttachPageTest, AddRefusesAFileOverTheLimitAndTakesTheNameOfOneWithin)
{
    OpenWithAttachment("one");
    g_pGlobals->SetOption("AttachMaxSize", 2L);
    Write("in/big.bin", std::string(2000001, 'b'));
    Write("in/notes.txt", std::string(2000000, 'n'));
    const wxString sBig = wxString::FromUTF8((m_dir / "in" / "big.bin").string());
    const wxString sOk = wxString::FromUTF8((m_dir / "in" / "notes.txt").string());

    // Runs when the add dialog is shown modally, and finds its controls by window name.
    vhModalTest::PushDialog([&](wxDialog* pDlg) {
        EXPECT_EQ(pDlg->GetName(), "qpDlgAttach");
        auto* pTitle = static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("AttachTitle", pDlg));
        auto* pFile = static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("AttachFile", pDlg));
        wxWindow* pBrowse = wxWindow::FindWindowByName("AttachBrowse", pDlg);
        const auto press = [](wxWindow* p, int nId) {
            wxCommandEvent evt(wxEVT_BUTTON, nId);
            evt.SetEventObject(p);
            p->GetEventHandler()->ProcessEvent(evt);
        };
        // OK without a file points at the browse button.
        press(pDlg, wxID_OK);
        EXPECT_EQ(vhLastTip(), "Select file.\n");

        // Gives the file dialog behind the browse button its answer.
        vhModalTest::PushText(sBig);
        press(pBrowse, pBrowse->GetId());
        EXPECT_EQ(vhModalTest::Calls().back().sText,
                  "The file is too large: files over 2 MB cannot be attached.");
        EXPECT_TRUE(pFile->GetValue().empty());

        vhModalTest::PushText(sOk);
        press(pBrowse, pBrowse->GetId());
        // The title is taken from the file name without its extension.
        EXPECT_EQ(pTitle->GetValue(), "notes");
        EXPECT_EQ(pFile->GetValue(), sOk);
        press(pDlg, wxID_OK);
    });
    // The dialog handler is queued before the command, so it is waiting when the dialog opens.
    Command(ID_qpADD_FILE);

    const std::vector<SvhAttachment> v = g_f_ListAttachments("n1");
    ASSERT_EQ(v.size(), 2u);
    // The new attachment comes after report.pdf, the one made by OpenWithAttachment.
    EXPECT_EQ(v[1].sHeader, "notes");
    EXPECT_EQ(v[1].sExt, "txt");
    EXPECT_EQ(v[1].nSize, 2000000);
    EXPECT_EQ(Page()->GetCount(), 2);
    EXPECT_EQ(AttachTitle(), g_f_Text("lbl-Attach") + " - 2");
}

TEST_F(AttachPageTest, ContextMenuOffersTheCommandsForTheSelection)
{
    const std::string sGuid = OpenWithAttachment("one");
    // Builds a fresh context menu on each call and gives each item's label and enabled state in
    // menu order.
    const auto items = [this] {
        wxMenu oMenu;
        Page()->FillContextMenu(oMenu);
        std::vector<std::pair<wxString, bool>> v;
        for (const wxMenuItem* p : oMenu.GetMenuItems())
            v.emplace_back(p->GetItemLabelText(), p->IsEnabled());
        return v;
    };
    const wxString add = g_f_Text("lbl-add-file"), edit = g_f_Text("mnu-edit-row"),
                   del = g_f_Text("mnu-del-row"), open = g_f_Text("lbl-open-file"),
                   save = g_f_Text("lbl-save-as");
    Page()->GetList()->UnselectAll();
    EXPECT_EQ(items(),
              (std::vector<std::pair<wxString, bool>>{
                  {add, true}, {edit, false}, {del, false}, {open, false}, {save, false}}));
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));
    EXPECT_EQ(items(), (std::vector<std::pair<wxString, bool>>{
                           {add, true}, {edit, true}, {del, true}, {open, true}, {save, true}}));

    // A record not stored yet (a new one in its editor) has nothing to attach to.
    Page()->Load("");
    EXPECT_FALSE(Page()->FindWindow(ID_qpADD_FILE)->IsEnabled());
    EXPECT_EQ(items().front(), std::make_pair(add, false));
}

TEST_F(AttachPageTest, EditRenamesAndSaveAsWritesTheStoredBytes)
{
    const std::string sBytes("%PDF\0\x01\xff", 7);
    const std::string sGuid = OpenWithAttachment(sBytes);
    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));

    vhModalTest::PushDialog([](wxDialog* pDlg) {
        // ChangeValue sets the title without sending a text event.
        static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("AttachTitle", pDlg))
            ->ChangeValue("Tax 2026");
        wxCommandEvent evt(wxEVT_BUTTON, wxID_OK);
        evt.SetEventObject(pDlg);
        pDlg->GetEventHandler()->ProcessEvent(evt);
    });
    Command(ID_qpEDIT_ROW);
    EXPECT_EQ(Page()->GetList()->GetTextValue(0, 0), "Tax 2026");
    // Renaming changes only the header; the stored bytes stay the same.
    EXPECT_EQ(g_f_AttachmentData(sGuid), sBytes);

    ASSERT_TRUE(Page()->GetList()->SelectGuid(sGuid));
    vhModalTest::PushText(wxString::FromUTF8((m_dir / "out.pdf").string()));
    Command(ID_qpSAVE_AS);
    // The part before '|' is empty, and the default name joins the new title with the extension.
    EXPECT_EQ(vhModalTest::Calls().back().sCaption, "|Tax 2026.pdf");
    EXPECT_EQ(Read("out.pdf"), sBytes);

    // A file that cannot be made is only logged.
    vhModalTest::PushText(wxString::FromUTF8((m_dir / "no-dir" / "out.pdf").string()));
    // The folder does not exist, so the file cannot be created and the failure only reaches the
    // log.
    Command(ID_qpSAVE_AS);
    EXPECT_TRUE(Logged("Can't open"));
}

TEST_F(AttachPageTest, ListColumnWidthsAreRemembered)
{
    OpenWithAttachment("one");
    // Shows the attachment page and yields so the list gets its first layout before the width is
    // set.
    Tab(0)->GetBook()->SetSelection(1);
    wxYield();
    Page()->GetList()->GetColumn(0)->SetWidth(123);
    // The list takes the width when it is laid out again.
    EXPECT_TRUE(WaitFor([this] { return Page()->GetList()->GetColumn(0)->GetWidth() == 123; }));
    // Closing the safe stores the column widths under the configuration key checked below.
    PressEscape();
    EXPECT_EQ(ConfText("/Persistent_Options/wxDataViewCtrl_zel/ListAttach/Position0"), "123");

    Open(m_sSafe);
    ASSERT_TRUE(View()->SelectByGuid("n1"));
    Tab(0)->GetBook()->SetSelection(1);
    wxYield();
    // The reopened list starts with the remembered width.
    EXPECT_EQ(Page()->GetList()->GetColumn(0)->GetWidth(), 123);
}

}  // namespace
