// The CardDAV sync dialog from the safe view's command, against a Radicale server: its checks
// of the fields, a run on the worker, and the saved account offered next time.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <functional>

#include "../sync/RadicaleServer.h"
#include "SafeViewFixture.h"
#include "store/vhGlobals.h"
#include "sync/vhCardDav.h"
#include "ui/vhDbFrame.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"
#include "zel-lib/src/zelDataModel.h"

namespace {
// Fixture for the CardDAV dialog tests; its helpers find the dialog's children by the names the
// dialog gives them.
class SyncCardDavDialogTest : public vhtest::SafeViewTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so when the server cannot run, the base SetUp is not
        // called and the test body is skipped.
        if (!vhtest::RadicaleThere())
            GTEST_SKIP() << "radicale is not importable by " << vhtest::kPython;
        vhtest::SafeViewTest::SetUp();
    }
    static bool WaitFor(const std::function<bool()>& fnDone)
    {
        // Allows up to 1000 rounds of 10 ms, about ten seconds. Yield(true) lets log lines posted
        // by the worker thread reach the log control.
        for (int i = 0; i < 1000 && !fnDone(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        // One more yield and a final check, so a condition that became true during the last sleep
        // still counts.
        wxTheApp->Yield(true);
        return fnDone();
    }
    static wxString LogOf(wxDialog* p)
    {
        return wxDynamicCast(p->FindWindow("SyncLog"), wxTextCtrl)->GetValue();
    }
    static void Click(wxDialog* p, const char* szName)
    {
        wxWindow* pButton = p->FindWindow(szName);
        // Builds the event a real press would send; ProcessEvent runs the handler before Click
        // returns.
        wxCommandEvent click(wxEVT_BUTTON, pButton->GetId());
        click.SetEventObject(pButton);
        pButton->GetEventHandler()->ProcessEvent(click);
    }
    static wxTextCtrl* Text(wxDialog* p, const char* szName)
    {
        return wxDynamicCast(p->FindWindow(szName), wxTextCtrl);
    }
    static CzelComboAuto* User(wxDialog* p)
    {
        // dynamic_cast gives null if the named window is missing or of another type.
        return dynamic_cast<CzelComboAuto*>(p->FindWindow("ComboAuto_ac_carddav_account"));
    }
};

TEST_F(SyncCardDavDialogTest, ARunFromTheSafeViewBringsTheCardsAndKeepsTheAccount)
{
    vhtest::CRadicale server;
    // The address book's URL, built from the server's root; the dialog is later given only the
    // root.
    const std::string sBook = server.Url() + "/alice/contacts/";
    {
        // Scoped client that puts one card on the server before the dialog runs. The test requires
        // Put to return a non-empty string.
        CvhCardDav dav(sBook, "alice", "secret");
        dav.Discover();
        ASSERT_FALSE(dav.Put("/alice/contacts/bob.vcf",
                             "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob-1\r\nFN:Bob Stone\r\n"
                             "N:Stone;Bob;;;\r\nEND:VCARD\r\n",
                             "")
                         .empty());
    }
    // One note in the safe, so a successful sync leaves two rows.
    const std::string id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(id);
    CvhDbFrame* pView = m_pFrame->GetDbFrame();
    wxCommandEvent command(wxEVT_MENU, ID_vhSYNC_CARDDAV);

    // The pushed handler answers the dialog when the command shows it modally, in place of the
    // user.
    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(p->GetName(), "DlgSyncCardDav");
        EXPECT_TRUE(LogOf(p).StartsWith("------------------------- CardDAV Sync ----"));
        struct Case {
            const char* szUrl;
            const char* szUser;
            const char* szPasswd;
            wxString sTip;
        };
        // Each case is wrong in one field and names the expected tip. An ftp scheme is refused
        // like an empty URL, and a login of one space counts as empty.
        const Case cases[] = {
            {"", "alice", "secret", g_f_Text("msg-need-server-url")},
            {"ftp://x", "alice", "secret", g_f_Text("msg-need-server-url")},
            {sBook.c_str(), " ", "secret", vhTextWith("msg-Fill-field", g_f_Text("lbl-login"))},
            {sBook.c_str(), "alice", "", vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd"))},
        };
        for (const Case& c : cases) {
            // Clears the last tip so that a tip left by an earlier case cannot match.
            vhResetLastTip();
            Text(p, "CardDavUrl")->SetValue(c.szUrl);
            User(p)->SetValue(c.szUser);
            Text(p, "CardDavPasswd")->SetValue(c.szPasswd);
            Click(p, "SyncButton");
            EXPECT_EQ(vhLastTip(), c.sTip) << c.szUrl << "|" << c.szUser;
        }

        // A wrong password: the server's refusal is in the log and nothing is kept.
        Text(p, "CardDavUrl")->SetValue(" " + server.Url() + " ");
        User(p)->SetValue("alice");
        Text(p, "CardDavPasswd")->SetValue("wrong");
        Click(p, "SyncButton");
        // The server refuses the wrong password, and its 401 status must show in the log.
        ASSERT_TRUE(WaitFor([&] { return LogOf(p).Contains("401"); })) << LogOf(p);

        Text(p, "CardDavPasswd")->SetValue("secret");
        Click(p, "SyncButton");
        ASSERT_TRUE(WaitFor([&] { return LogOf(p).Contains(g_f_Text("msg-Sync-Ok")); }))
            << LogOf(p);
        EXPECT_TRUE(LogOf(p).Contains("End CardDAV Sync."));
        // The log must never echo the password.
        EXPECT_FALSE(LogOf(p).Contains("secret"));
        Click(p, "SyncClose");
    });
    // Sends the menu command the safe view handles; the pushed handler runs inside it.
    pView->GetEventHandler()->ProcessEvent(command);
    Flush();
    EXPECT_EQ(pView->GetModel()->GetCount(), 2u);  // the note and Bob

    // Next time the account is offered with its address and password.
    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(User(p)->GetValue(), "alice");
        // The URL was typed with surrounding spaces and is offered back without them.
        EXPECT_EQ(Text(p, "CardDavUrl")->GetValue(), server.Url());
        EXPECT_EQ(Text(p, "CardDavPasswd")->GetValue(), "secret");
        Click(p, "SyncClose");
    });
    pView->GetEventHandler()->ProcessEvent(command);
    Flush();
}
}  // namespace
