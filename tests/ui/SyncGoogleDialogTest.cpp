// The Google sync dialog from the safe view's command, against the stand-in service: its
// checks of the account, a run on the worker, and the saved account offered next time.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <functional>

#include "../sync/GoogleStandIn.h"
#include "SafeViewFixture.h"
#include "UiDriving.h"
#include "store/vhGlobals.h"
#include "ui/vhDbFrame.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"
#include "zel-lib/src/zelDataModel.h"

namespace {
using vhtest::CGoogleStandIn;
using vhtest::CTestAuthority;

// Fixture for the Google sync dialog; its helpers find the account combo and the password field by
// name.
class SyncGoogleDialogTest : public vhtest::SafeViewTest {
protected:
    static CzelComboAuto* Account(wxDialog* p)
    {
        return dynamic_cast<CzelComboAuto*>(p->FindWindow("ComboAuto_ac_google_account"));
    }
    static wxTextCtrl* Passwd(wxDialog* p)
    {
        return wxDynamicCast(p->FindWindow("GooglePasswd"), wxTextCtrl);
    }
};

TEST_F(SyncGoogleDialogTest, ARunFromTheSafeViewBringsTheContactsAndKeepsTheAccount)
{
    // A test authority issues a certificate for localhost. Its PEM is written into the temporary
    // folder and set as the CaFile option.
    CTestAuthority authority("Google stand-in root");
    CGoogleStandIn google(authority.Issue("DNS:localhost,IP:127.0.0.1"), "ann@example.com", "pw");
    google.Add("<gd:name><gd:fullName>Bob Stone</gd:fullName></gd:name>",
               "2020-01-01T10:00:00.000Z");
    authority.WritePem((m_dir / "ca.pem").string());
    g_pGlobals->SetOption("CaFile", wxString::FromUTF8((m_dir / "ca.pem").string()));
    // The accounts URL and the contacts URL both point at the one local service.
    g_pGlobals->SetOption("GoogleAccountsUrl", wxString(google.Url()));
    g_pGlobals->SetOption("GoogleContactsUrl", wxString(google.Url()));

    const std::string id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(id);
    CvhDbFrame* pView = m_pFrame->GetDbFrame();
    wxCommandEvent command(wxEVT_MENU, ID_vhSYNC_GOOGLE);

    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(p->GetName(), "DlgSyncGoogle");
        EXPECT_TRUE(vhtest::SyncLogOf(p).StartsWith("------------------------- Google Sync ----"));
        struct Case {
            const char* szAccount;
            const char* szPasswd;
            wxString sTip;
        };
        // Each case fails a check before any request: a blank account, an address the dialog
        // rejects as malformed, and an empty password.
        const Case cases[] = {
            {"  ", "pw", vhTextWith("msg-Fill-field", g_f_Text("lbl-Email"))},
            {"a@example", "pw", g_f_Text("msg-need-check-email")},
            {"ann@example.com", "", vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd"))},
        };
        for (const Case& c : cases) {
            vhResetLastTip();
            Account(p)->SetValue(c.szAccount);
            Passwd(p)->SetValue(c.szPasswd);
            vhtest::Click(p, "SyncButton");
            EXPECT_EQ(vhLastTip(), c.sTip) << c.szAccount;
        }
        // None of the refused attempts reached the service.
        EXPECT_EQ(google.Requests().size(), 0u);

        // The spaces around the account are trimmed; the second dialog offers it back without
        // them.
        Account(p)->SetValue(" ann@example.com ");
        Passwd(p)->SetValue("pw");
        vhtest::Click(p, "SyncButton");
        // Uses the shared WaitFor, which allows about ten seconds by default.
        ASSERT_TRUE(vhtest::WaitFor([&] {
            return vhtest::SyncLogOf(p).Contains(g_f_Text("msg-Sync-Ok"));
        })) << vhtest::SyncLogOf(p);
        EXPECT_TRUE(vhtest::SyncLogOf(p).Contains("End Google Sync."));
        // The password must not appear as a line of the log.
        EXPECT_FALSE(vhtest::SyncLogOf(p).Contains("pw\n"));
        vhtest::Click(p, "SyncClose");
    });
    pView->GetEventHandler()->ProcessEvent(command);
    Flush();
    // One note plus the contact brought by the run.
    EXPECT_EQ(pView->GetModel()->GetCount(), 2u);  // the note and Bob

    // Next time the account is offered with its password.
    vhModalTest::PushDialog([&](wxDialog* p) {
        EXPECT_EQ(Account(p)->GetValue(), "ann@example.com");
        // The saved password is filled in again on the next opening.
        EXPECT_EQ(Passwd(p)->GetValue(), "pw");
        vhtest::Click(p, "SyncClose");
    });
    pView->GetEventHandler()->ProcessEvent(command);
    Flush();
}
}  // namespace
