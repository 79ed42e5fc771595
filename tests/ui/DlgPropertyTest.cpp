#include <gtest/gtest.h>

#include "UiFixture.h"
#include "store/vhBirthday.h"
#include "store/vhGlobals.h"
#include "ui/vhDlgProperty.h"

namespace {

class DlgPropertyTest : public vhtest::UiTest {};

TEST_F(DlgPropertyTest, ShowsDialogDefaultsWhenOptionsAreAbsent)
{
    Init();
    CvhDlgProperty dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), g_f_Text("mnu-Options"));
    EXPECT_FALSE(dlg.m_pCheckUpdates->GetValue());
    EXPECT_TRUE(dlg.m_pShowMiddleName->GetValue());
    EXPECT_TRUE(dlg.m_pBirthdayRemind->GetValue());
    EXPECT_EQ(dlg.m_pAttachMaxSize->GetValue(), 2);
    EXPECT_EQ(dlg.m_pLockAfterMinutes->GetValue(), 10);
    EXPECT_EQ(dlg.m_pClipboardClearSeconds->GetValue(), 30);
    // ...while the features themselves read the absent keys as off.
    EXPECT_FALSE(g_f_BirthdayRemindOn());
}

TEST_F(DlgPropertyTest, SaveWritesAllOptionsAndCloseWritesNothing)
{
    Init();
    {
        CvhDlgProperty dlg(nullptr);
        dlg.m_pCheckUpdates->SetValue(true);
        dlg.m_pAttachMaxSize->SetValue(5);
        wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
        dlg.GetEventHandler()->ProcessEvent(close);
    }
    EXPECT_EQ(Read("ini/options.ini").find("CheckUpdates"), std::string::npos);
    {
        CvhDlgProperty dlg(nullptr);
        dlg.m_pCheckUpdates->SetValue(true);
        dlg.m_pAttachMaxSize->SetValue(5);
        dlg.m_pLockAfterMinutes->SetValue(0);
        dlg.m_pClipboardClearSeconds->SetValue(45);
        wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
        dlg.GetEventHandler()->ProcessEvent(save);
    }
    g_f_FreeGlobals();
    Init();
    EXPECT_TRUE(g_pGlobals->GetOptionBool("CheckUpdates", false));
    EXPECT_TRUE(g_f_BirthdayRemindOn());
    EXPECT_TRUE(g_pGlobals->GetOptionBool("ShowMiddleName", false));
    EXPECT_EQ(g_pGlobals->GetOptionInt("AttachMaxSize", 2), 5);
    EXPECT_EQ(g_pGlobals->GetOptionInt("LockAfterMinutes", 10), 0);
    EXPECT_EQ(g_pGlobals->GetOptionInt("ClipboardClearSeconds", 30), 45);
}

TEST_F(DlgPropertyTest, SelectingAPageShowsOnlyThatPage)
{
    Init();
    CvhDlgProperty dlg(nullptr);
    dlg.Show();
    EXPECT_TRUE(dlg.m_pCheckUpdates->IsShownOnScreen());
    dlg.SelectPage(1);
    EXPECT_FALSE(dlg.m_pCheckUpdates->IsShownOnScreen());
    EXPECT_TRUE(dlg.m_pBirthdayRemind->IsShownOnScreen());
}

}  // namespace
