// The birthday reminder after a safe opens follows the option "BirthdayRemind": a missing
// option is off, although the options dialog offers the box set.
#include <gtest/gtest.h>
#include <wx/datetime.h>

#include "SafeViewFixture.h"
#include "store/vhBirthday.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgProperty.h"

namespace {

class BirthdayRemindTest : public vhtest::SafeViewTest {
protected:
    void TearDown() override
    {
        // Undoes the birthday notice hook the test installs before the base fixture tears down, so
        // the hook no longer reaches s_notices once this test has ended.
        g_f_ResetShowBirthdayNotice();
        SafeViewTest::TearDown();
    }
    // Static, because the hook lambda captures nothing and can only reach the collected notice
    // texts through a static member.
    static std::vector<std::string> s_notices;
};
std::vector<std::string> BirthdayRemindTest::s_notices;

TEST_F(BirthdayRemindTest, MissingOptionShowsNothingUntilTheOptionsDialogIsSaved)
{
    const std::string id = MakeSafe("S", {});
    StartFrame();
    Open(id);
    s_notices.clear();
    g_f_ShowBirthdayNotice = [](const std::string&, const std::string& sText) {
        s_notices.push_back(sText);
    };
    Strata::CTcpDataTreeItem rec;
    MakeNewRecord(rec, "Contact", "");
    Strata::CTcpDataTreeItem* pFields = rec.FindChild("Row")->FindChild("row_data_tree");
    pFields->SetChildText("FirstName", "Bea");
    // Exactly thirty years before today, so the month and day match today's date and the reminder
    // is due on this run.
    pFields->SetChildText(
        "birthday",
        wxDateTime::Today().Subtract(wxDateSpan::Years(30)).FormatISODate().ToStdString());
    SetRowHeader(rec, "Bea");
    ASSERT_TRUE(StoreRecord(rec, true));
    // Guards the case under test: the stored options file has no BirthdayRemind key at all.
    ASSERT_EQ(Read("ini/options.ini").find("BirthdayRemind"), std::string::npos);

    // Notify runs the timer's handler at once rather than waiting for the interval.
    m_pFrame->GetDbFrame()->m_oTimer.Notify();
    EXPECT_TRUE(s_notices.empty());

    {
        // The dialog shows the box checked although the option is missing, and its OK button
        // writes the option; the scope ends the dialog before the timer fires again.
        CvhDlgProperty dlg(m_pFrame);
        EXPECT_TRUE(dlg.m_pBirthdayRemind->GetValue());
        wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
        dlg.GetEventHandler()->ProcessEvent(save);
    }
    m_pFrame->GetDbFrame()->m_oTimer.Notify();
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_NE(s_notices[0].find("Bea"), std::string::npos);
}

}  // namespace
