// The web dialogs' own checks, which refuse an account before any service is asked.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "UiFixture.h"
#include "store/vhGlobals.h"
#include "ui/vhDlgWebRegistr.h"
#include "ui/vhTip.h"

namespace {

// The fixture points WebServiceUrl at a port where nothing listens. The test fills the
// registration dialog's three fields once per case and clicks OK. It then checks that the dialog
// stayed open and that the expected tip was shown. It also checks that nothing was shown besides
// the dialog.
class WebDialogsTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Init();
        // Nothing listens there: a call that went out would end in msg-bad-connection.
        g_pGlobals->SetOption("WebServiceUrl", wxString("https://127.0.0.1:9/"));
    }
};

TEST_F(WebDialogsTest, RegistrationRefusesIncompleteAccountsWithATipAtTheField)
{
    struct Case {
        const char *szName, *szEmail, *szPasswd;
        wxString sTip;
    } const cases[] = {
        {"", "ann@example.com", "abc", vhTextWith("msg-Fill-field", g_f_Text("lbl-Your-Name"))},
        {"Ann", "", "abc", vhTextWith("msg-Fill-field", g_f_Text("lbl-Email"))},
        {"Ann", "ann at example", "abc", g_f_Text("msg-need-check-email")},
        {"Ann", "ann@example.com", "", vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd"))},
        {"Ann", "ann@example.com", "ab", vhTextWith("msg-Check-passwd", "3")},
    };
    // Each case clears the queued modal answers and the last tip, so nothing from the previous
    // case is compared.
    for (const Case& c : cases) {
        vhModalTest::Reset();
        vhResetLastTip();
        bool bStayed = false;
        vhModalTest::PushDialog([&](wxDialog* p) {
            wxDynamicCast(p->FindWindow("Name"), wxTextCtrl)->ChangeValue(c.szName);
            wxDynamicCast(p->FindWindow("Email"), wxTextCtrl)->ChangeValue(c.szEmail);
            wxDynamicCast(p->FindWindow("Passwd"), wxTextCtrl)->ChangeValue(c.szPasswd);
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(p->FindWindow(wxID_OK));
            p->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
            // Read before EndModal, which would end the modal state.
            bStayed = p->IsModal();
            // Cancel is what lets ShowModal return.
            p->EndModal(wxID_CANCEL);
        });
        CvhDlgWebRegistr dlg(nullptr);
        EXPECT_EQ(wxID_CANCEL, dlg.ShowModal()) << c.szName << c.szPasswd;
        EXPECT_TRUE(bStayed) << c.sTip;
        EXPECT_EQ(c.sTip, vhLastTip());
        // Only the dialog itself was shown: no message, so no call was made.
        ASSERT_EQ(1u, vhModalTest::Calls().size()) << c.sTip;
    }
}

}  // namespace
