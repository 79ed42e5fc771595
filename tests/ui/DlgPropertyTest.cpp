/*
 * Checks the options dialog against the global option store: what its controls show when no option
 * was ever written, that OK writes every control's value while Cancel writes none, that only an
 * https web service address is kept, and that selecting a page hides the others. Each test calls
 * Init first, so the globals start fresh. A save is checked by freeing the globals and calling
 * Init again, so the values come back anew rather than from what was held in memory.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "store/vhBirthday.h"
#include "store/vhGlobals.h"
#include "sync/vhWebProtocol.h"
#include "ui/vhDlgProperty.h"

namespace {

class DlgPropertyTest : public vhtest::UiTest {};

// The dialog shows its own defaults (2, 10, 30, reminder on), but the option readers treat absent
// keys as off; the last check shows that merely building the dialog stored none of its defaults.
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
        // Cancel is sent to the dialog's own handler as a click would arrive; afterwards
        // options.ini must not even contain the CheckUpdates key.
        wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
        dlg.GetEventHandler()->ProcessEvent(close);
    }
    EXPECT_EQ(Read("ini/options.ini").find("CheckUpdates"), std::string::npos);
    {
        // This dialog changes four controls and saves; BirthdayRemind and ShowMiddleName, left at
        // their shown defaults, must still be written as true.
        CvhDlgProperty dlg(nullptr);
        dlg.m_pCheckUpdates->SetValue(true);
        dlg.m_pAttachMaxSize->SetValue(5);
        dlg.m_pLockAfterMinutes->SetValue(0);
        dlg.m_pClipboardClearSeconds->SetValue(45);
        wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
        dlg.GetEventHandler()->ProcessEvent(save);
    }
    // Freeing and re-initialising the globals makes the reads below see what was saved, not the
    // values still in memory.
    g_f_FreeGlobals();
    Init();
    EXPECT_TRUE(g_pGlobals->GetOptionBool("CheckUpdates", false));
    EXPECT_TRUE(g_f_BirthdayRemindOn());
    EXPECT_TRUE(g_pGlobals->GetOptionBool("ShowMiddleName", false));
    EXPECT_EQ(g_pGlobals->GetOptionInt("AttachMaxSize", 2), 5);
    // A 0 for LockAfterMinutes is stored as given and does not fall back to the default 10.
    EXPECT_EQ(g_pGlobals->GetOptionInt("LockAfterMinutes", 10), 0);
    EXPECT_EQ(g_pGlobals->GetOptionInt("ClipboardClearSeconds", 30), 45);
}

// The web service is spoken to over HTTPS only: another address is refused and nothing saved.
TEST_F(DlgPropertyTest, WebServiceAddressIsShownAndOnlyAnHttpsOneIsSaved)
{
    Init();
    // Each call builds a fresh dialog, checks that it shows the address stored so far, then
    // presses OK with the given text, so every call also checks what the previous one left.
    const auto save = [](const wxString& sUrl) {
        CvhDlgProperty dlg(nullptr);
        EXPECT_EQ(dlg.m_pWebServiceUrl->GetValue(), wxString::FromUTF8(g_f_Web_ServiceUrl()));
        dlg.m_pWebServiceUrl->SetValue(sUrl);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dlg.GetEventHandler()->ProcessEvent(ok);
    };
    EXPECT_EQ(g_f_Web_ServiceUrl(), vhWeb::kDefaultServiceUrl);
    // Neither a plain http address nor one with no scheme replaces the default.
    save("http://vh.example.org/");
    save("vh.example.org");
    EXPECT_EQ(g_f_Web_ServiceUrl(), vhWeb::kDefaultServiceUrl);
    // Blanks at both ends are cut before the address is checked and stored; the port and trailing
    // slash stay.
    save("  https://vh.example.org:8443/ ");
    EXPECT_EQ(g_f_Web_ServiceUrl(), "https://vh.example.org:8443/");
    // An empty box goes back to the default.
    save("");
    EXPECT_EQ(g_f_Web_ServiceUrl(), vhWeb::kDefaultServiceUrl);
}

TEST_F(DlgPropertyTest, SelectingAPageShowsOnlyThatPage)
{
    Init();
    CvhDlgProperty dlg(nullptr);
    // Show is needed because IsShownOnScreen is false for every control of a hidden dialog; page 0
    // holds the update check and page 1 the birthday reminder.
    dlg.Show();
    EXPECT_TRUE(dlg.m_pCheckUpdates->IsShownOnScreen());
    dlg.SelectPage(1);
    EXPECT_FALSE(dlg.m_pCheckUpdates->IsShownOnScreen());
    EXPECT_TRUE(dlg.m_pBirthdayRemind->IsShownOnScreen());
}

}  // namespace
