// The sync dialog base driven as a user would: its states during a run on the worker and
// on the user-interface thread, cancelling, failures, and the options panel.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <atomic>
#include <functional>

#include "SyncProbe.h"
#include "UiFixture.h"
#include "dbipp/Ex.h"
#include "store/vhGlobals.h"
#include "sync/vhSyncProgress.h"
#include "ui/vhDlgSyncBase.h"
#include "ui/vhPanelSyncSelCat.h"

namespace {
using vhtest::CDlgSyncProbe;

// Fixture with a hidden parent frame that counts the vhEVT_SYNC_FINISHED events its dialogs send.
class SyncDialogTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Globals are initialised before any dialog is built, because the expectations compare
        // against g_f_Text strings.
        Init();
        m_pParent = new wxFrame(nullptr, wxID_ANY, "parent");
        m_pParent->Bind(vhEVT_SYNC_FINISHED, [this](wxCommandEvent& e) {
            // Every finished event in these tests must carry id 1.
            EXPECT_EQ(e.GetId(), 1);
            ++m_nFinished;
        });
    }
    void TearDown() override
    {
        // Destroy only schedules the deletion; Flush carries it out before the base TearDown frees
        // the globals.
        m_pParent->Destroy();
        Flush();
        UiTest::TearDown();
    }

    // Lets events through until the condition holds (or five seconds have passed).
    static bool WaitFor(const std::function<bool()>& fnDone)
    {
        // Up to 500 rounds of 10 ms, about five seconds, yielding so worker messages get
        // delivered.
        for (int i = 0; i < 500 && !fnDone(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        wxTheApp->Yield(true);
        return fnDone();
    }
    static wxString LogOf(wxDialog* pDlg)
    {
        return wxDynamicCast(pDlg->FindWindow("SyncLog"), wxTextCtrl)->GetValue();
    }
    static wxButton* SyncButton(wxDialog* pDlg)
    {
        return wxDynamicCast(pDlg->FindWindow("SyncButton"), wxButton);
    }
    static void Click(wxDialog* pDlg, const char* szName)
    {
        wxWindow* pButton = pDlg->FindWindow(szName);
        wxCommandEvent click(wxEVT_BUTTON, pButton->GetId());
        click.SetEventObject(pButton);
        pButton->GetEventHandler()->ProcessEvent(click);
    }
    static int Count(const wxString& sText, const wxString& sPart)
    {
        int n = 0;
        // The search restarts one past each hit, so overlapping matches are counted: "aaa" holds
        // "aa" twice.
        for (size_t at = sText.find(sPart); at != wxString::npos; at = sText.find(sPart, at + 1))
            ++n;
        return n;
    }

    wxFrame* m_pParent = nullptr;
    int m_nFinished = 0;
};

TEST_F(SyncDialogTest, ASecondSyncDuringAWorkerRunIsRefusedAndTheRunReportsToTheDialog)
{
    CDlgSyncProbe dlg(m_pParent, "Web");
    std::atomic<bool> bRelease{false};
    std::atomic<int> nRuns{0};
    // Runs on the worker: it sets the gauge to 30 of 40, logs, then spins until the test releases
    // it. The flags are atomic because two threads use them.
    dlg.m_fnRun = [&] {
        ++nRuns;
        g_f_Sync_Range(40);
        g_f_Sync_Pos(30);
        g_f_Sync_Log("from the worker", true);
        while (!bRelease)
            wxMilliSleep(5);
        return true;
    };
    // Constructing the dialog makes it the target of the g_f_Sync_* calls.
    EXPECT_EQ(g_f_Sync_Target(), &dlg);
    EXPECT_EQ(SyncButton(&dlg)->GetLabel(), "Sync Web");
    EXPECT_TRUE(LogOf(&dlg).StartsWith("------------------------- Probe Sync"));
    EXPECT_EQ(dlg.GetSize(), wxSize(650, 500));

    vhModalTest::PushDialog([&](wxDialog* p) {
        Click(p, "SyncButton");
        ASSERT_TRUE(WaitFor([&] { return LogOf(p).Contains("from the worker"); }));
        auto* pGauge = wxDynamicCast(p->FindWindow("SyncGauge"), wxGauge);
        EXPECT_TRUE(pGauge->IsShown());
        EXPECT_EQ(pGauge->GetRange(), 40);
        EXPECT_EQ(pGauge->GetValue(), 30);
        // During a run the button is disabled.
        EXPECT_FALSE(SyncButton(p)->IsEnabled());

        // A second start while the run is going only logs a notice. nRuns stays 1 below.
        dlg.StartSync();  // as the button would, were it not disabled
        EXPECT_TRUE(LogOf(p).Contains("Sync in process..."));
        bRelease = true;
        // Once the run returns, the button is enabled again and the gauge is hidden.
        ASSERT_TRUE(WaitFor([&] { return SyncButton(p)->IsEnabled(); }));
        EXPECT_FALSE(pGauge->IsShown());
        Click(p, "SyncClose");
    });
    // SyncClose ends the modal loop with wxID_CANCEL.
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    Flush();
    EXPECT_EQ(nRuns, 1);
    // Exactly one success verdict, so the refused second start produced none.
    EXPECT_EQ(Count(LogOf(&dlg), g_f_Text("msg-Sync-Ok")), 1);
    // The finished event reaches the parent once.
    EXPECT_EQ(m_nFinished, 1);
}

TEST_F(SyncDialogTest, CloseDuringARunCancelsItAndASecondCloseEndsTheDialog)
{
    CDlgSyncProbe dlg(m_pParent, "Google");
    std::atomic<bool> bStarted{false};
    // The run polls IsCanceled and reports failure once it is set.
    dlg.m_fnRun = [&] {
        bStarted = true;
        while (!dlg.IsCanceled())
            wxMilliSleep(5);
        return false;
    };
    bool bStillOpen = false;
    vhModalTest::PushDialog([&](wxDialog* p) {
        Click(p, "SyncButton");
        ASSERT_TRUE(WaitFor([&] { return bStarted.load(); }));
        Click(p, "SyncClose");
        // Recorded right after the first close: the dialog must still be modal, because that close
        // only cancels.
        bStillOpen = p->IsModal();
        EXPECT_TRUE(LogOf(p).Contains("Wait canseled..."));
        // The dialog is idle again only after the worker has returned.
        ASSERT_TRUE(WaitFor([&] { return !dlg.IsRunning() && SyncButton(p)->IsEnabled(); }));
        Click(p, "SyncClose");
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(bStillOpen);
    const wxString log = LogOf(&dlg);
    const size_t nCancelled = log.find(g_f_Text("msg-Sync-CanceledByUser"));
    ASSERT_NE(nCancelled, wxString::npos) << log;
    // The failure verdict must come after the cancel message, so the search starts at the cancel
    // message's position.
    EXPECT_NE(log.find(g_f_Text("msg-Sync-Failded"), nCancelled), wxString::npos) << log;
}

TEST_F(SyncDialogTest, AThrownDatabaseErrorIsLoggedAndTheDialogIsIdleAgain)
{
    CDlgSyncProbe dlg(m_pParent, "Web");
    // The database exception is thrown on the worker thread and must not escape it.
    dlg.m_fnRun = []() -> bool { throw DBIpp::CEx("database disk image is malformed"); };
    vhModalTest::PushDialog([&](wxDialog* p) {
        Click(p, "SyncButton");
        ASSERT_TRUE(WaitFor([&] { return LogOf(p).Contains(g_f_Text("msg-Sync-Failded")); }));
        ASSERT_TRUE(WaitFor([&] { return SyncButton(p)->IsEnabled(); }));
        EXPECT_FALSE(dlg.IsRunning());
        Click(p, "SyncClose");
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    Flush();
    const wxString log = LogOf(&dlg);
    // find gives npos, the largest value, when text is absent, so this also fails when the error
    // text is missing. The verdict's presence was asserted earlier.
    EXPECT_LT(log.find("database disk image is malformed"), log.find(g_f_Text("msg-Sync-Failded")));
    // A thrown run sends no finished event.
    EXPECT_EQ(m_nFinished, 0);
}

// USB and Outlook runs stay on the user-interface thread: a run that returns false gets
// only the failed verdict, one that throws only its error.
TEST_F(SyncDialogTest, RunsOnTheUserInterfaceThread)
{
    struct Case {
        const char* kind;
        bool bThrow;
        bool bResult;
        const char* expect;
        const char* absent;
        int nFinished;
    };
    // A run that returns true gets Ok, one that returns false gets the failed verdict, and both
    // send a finished event. A throwing run logs only its message and sends none.
    const Case cases[] = {
        {"USB", false, true, "msg-Sync-Ok", "msg-Sync-Failded", 1},
        {"USB", false, false, "msg-Sync-Failded", "msg-Sync-Ok", 1},
        {"Outlook", true, false, "no such table", "msg-Sync-Failded", 0},
    };
    for (const Case& c : cases) {
        m_nFinished = 0;
        CDlgSyncProbe dlg(m_pParent, c.kind);
        bool bOnUiThread = false;
        dlg.m_fnRun = [&] {
            // Records whether the run executed on the main thread.
            bOnUiThread = wxThread::IsMain();
            if (c.bThrow)
                throw DBIpp::CEx("no such table");
            return c.bResult;
        };
        // StartSync runs these kinds synchronously; Flush then delivers what the run posted.
        dlg.StartSync();
        Flush();
        const wxString log = LogOf(&dlg);
        EXPECT_TRUE(bOnUiThread) << c.kind;
        // A thrown message is compared literally; the other expectations are text keys resolved
        // through g_f_Text.
        const wxString expect = c.bThrow ? wxString(c.expect) : g_f_Text(c.expect);
        EXPECT_TRUE(log.Contains(expect)) << c.kind << log;
        EXPECT_FALSE(log.Contains(g_f_Text(c.absent))) << c.kind << log;
        EXPECT_TRUE(SyncButton(&dlg)->IsEnabled());
        EXPECT_EQ(m_nFinished, c.nFinished) << c.kind;
    }
}

TEST_F(SyncDialogTest, OptionsPanelDefaultsFollowTheVariant)
{
    struct Case {
        const char* name;
        int variant;
        bool send, google, outlook;
        const char* firstCategory;  // null: no category boxes
    };
    // Only the Web variant sends by default, and it has no category boxes.
    const Case cases[] = {
        {"Google", CvhPanelSyncSelCat::kGoogle, false, true, false, "SyncCatGoogle"},
        {"Outlook", CvhPanelSyncSelCat::kOutlook, false, false, true, "SyncCatOutlook"},
        {"Web", CvhPanelSyncSelCat::kWeb, true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        auto* pPanel = new CvhPanelSyncSelCat(m_pParent, c.name, c.variant);
        auto* pReceive = wxDynamicCast(pPanel->FindWindow("SyncReceive"), wxCheckBox);
        auto* pSend = wxDynamicCast(pPanel->FindWindow("SyncSend"), wxCheckBox);
        // Both labels are text keys built from the variant's name, for example "lbl-Safe to Web".
        EXPECT_EQ(pReceive->GetLabel(), g_f_Text(wxString("lbl-") + c.name + " to Safe"));
        EXPECT_EQ(pSend->GetLabel(), g_f_Text(wxString("lbl-Safe to ") + c.name));
        const CvhContactSyncOptions o = pPanel->Options();
        // Receiving is on in every variant.
        EXPECT_TRUE(o.m_bReceive) << c.name;
        EXPECT_EQ(o.m_bSend, c.send) << c.name;
        EXPECT_EQ(o.m_bGoogle, c.google) << c.name;
        EXPECT_EQ(o.m_bOutlook, c.outlook) << c.name;
        if (c.firstCategory) {
            // The dialog's own category is listed first.
            wxWindow* pFirst = pPanel->FindWindow("SyncCatGoogle")->GetParent()->GetChildren()[0];
            EXPECT_EQ(pFirst->GetName(), c.firstCategory) << c.name;
        } else {
            EXPECT_EQ(pPanel->FindWindow("SyncCatGoogle"), nullptr);
        }
        // Each panel is destroyed before the next case builds another on the same parent.
        pPanel->Destroy();
    }
}
}  // namespace
