// The web sync dialog offers the accounts the safe keeps through the suggestion combo.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "SafeViewFixture.h"
#include "sync/vhSyncWeb.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgSyncWeb.h"
#include "zel-lib/src/zelComboAuto.h"

namespace {

class WebSyncAccountsTest : public vhtest::SafeViewTest {};

TEST_F(WebSyncAccountsTest, ASavedAccountIsOfferedAndChoosingItFillsThePassword)
{
    const std::string id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(id);
    g_f_Web_RememberAccount({"ann@example.com", "pw-1"});
    g_f_Web_RememberAccount({"bob@example.com", "pw-2"});
    g_f_Web_RememberAccount({"ann@example.com", "pw-3"});  // the same account, a new password

    CvhDlgSyncWeb dlg(m_pFrame->GetDbFrame());
    auto* pCombo = dynamic_cast<CzelComboAuto*>(dlg.FindWindow("ComboAuto_ac_web_account"));
    ASSERT_NE(pCombo, nullptr);
    auto* pPasswd = wxDynamicCast(dlg.FindWindow("Passwd"), wxTextCtrl);
    ASSERT_NE(pPasswd, nullptr);
    // The first account fills both boxes when the dialog opens.
    EXPECT_EQ(pCombo->GetValue(), "ann@example.com");
    EXPECT_EQ(pPasswd->GetValue(), "pw-3");

    pCombo->ShowPopup();
    pCombo->FillList("bo");
    ASSERT_EQ(pCombo->GetRows().CountChilds("Row"), 1);
    pCombo->ActivateRow(0);
    EXPECT_EQ(pCombo->GetValue(), "bob@example.com");
    EXPECT_EQ(pPasswd->GetValue(), "pw-2");
}
}  // namespace
