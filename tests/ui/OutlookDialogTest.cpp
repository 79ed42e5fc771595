// The Outlook sync dialog opened from the main window's menu as a user would: without an
// Outlook (as on this system) it says so and fails cleanly; with one (the fake) the
// received contact shows in the list when the dialog closes.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "SafeViewFixture.h"
#include "UiDriving.h"
#include "platform/vhOutlookFake.h"
#include "ui/vhDbFrame.h"
#include "zel-lib/src/zelDataModel.h"

namespace {

class OutlookDialogTest : public vhtest::SafeViewTest {
protected:
    // Opens the dialog from the menu, presses Sync, closes it; the dialog's log.
    wxString SyncFromMenu()
    {
        wxString log;
        vhModalTest::PushDialog([&](wxDialog* p) {
            EXPECT_EQ(p->GetTitle(), "Sync Outlook");
            EXPECT_EQ(p->FindWindow("SyncButton")->GetLabel(), "Sync Outlook");
            EXPECT_TRUE(wxDynamicCast(p->FindWindow("SyncCatOutlook"), wxCheckBox)->GetValue());
            EXPECT_FALSE(wxDynamicCast(p->FindWindow("SyncSend"), wxCheckBox)->GetValue());
            vhtest::Click(p->FindWindow("SyncButton"));
            log = wxDynamicCast(p->FindWindow("SyncLog"), wxTextCtrl)->GetValue();
            vhtest::Click(p->FindWindow("SyncClose"));
        });
        wxCommandEvent cmd(wxEVT_MENU, ID_vhSYNC_OUTLOOK);
        m_pFrame->GetEventHandler()->ProcessEvent(cmd);
        Flush();
        return log;
    }
    unsigned Listed() const { return m_pFrame->GetDbFrame()->GetModel()->GetCount(); }
};

TEST_F(OutlookDialogTest, WithoutOutlookTheRunFailsWithItsLineAndWithOneContactsArrive)
{
    const std::string id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(id);

    wxString log = SyncFromMenu();
    EXPECT_TRUE(log.StartsWith("------------------------- Outlook Sync-------------------------\n"))
        << log;
    EXPECT_TRUE(log.Contains(" Could not create Outlook object.\n")) << log;
    EXPECT_TRUE(log.EndsWith(g_f_Text("msg-Sync-Failded") + "\n")) << log;
    EXPECT_EQ(Listed(), 1u);

    CvhOutlookFake fake;
    fake.Install();
    fake.Put(kOutlookContacts, "Bo Berg").mText["FirstName"] = "Bo";
    log = SyncFromMenu();
    EXPECT_TRUE(log.Contains("Connect to Folder - 'Contacts'")) << log;
    EXPECT_TRUE(log.Contains("Safe -'Home' Synchronized: Total items - 1")) << log;
    EXPECT_TRUE(log.EndsWith(g_f_Text("msg-Sync-Ok") + "\n")) << log;
    EXPECT_EQ(Listed(), 2u);
}
}  // namespace
