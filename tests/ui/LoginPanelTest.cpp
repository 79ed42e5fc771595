// The login panel and the safe-creation wizard, with the real main window.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <filesystem>

#include "SafeViewFixture.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "ui/WizardPage1.h"
#include "ui/WizardPage3.h"
#include "ui/WizardPageNewDb.h"
#include "ui/vhWizardMakeSafe.h"

namespace fs = std::filesystem;

namespace {

class LoginPanelTest : public vhtest::SafeViewTest {
protected:
    // Presses the wizard's Next (or Finish) button as a click does.
    static void Next(CvhWizardMakeSafe* pWizard)
    {
        // Next and Finish use the same wxID_FORWARD, so this helper moves through every page and
        // also finishes on the last; the event goes to the button's own handler, as a real click's
        // would.
        wxWindow* pButton = pWizard->FindWindow(wxID_FORWARD);
        ASSERT_NE(pButton, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
        click.SetEventObject(pButton);
        pButton->GetEventHandler()->ProcessEvent(click);
    }
    static void Fill(CWizardPageNewDb* p, const wxString& sName, const wxString& sOwner,
                     const wxString& sEmail, const wxString& sPassword, const wxString& sHint)
    {
        // ChangeValue fills each field without sending a text-change event.
        p->m_pName->ChangeValue(sName);
        p->m_pOwner->ChangeValue(sOwner);
        p->m_pEmail->ChangeValue(sEmail);
        p->m_pPassword->ChangeValue(sPassword);
        p->m_pHint->ChangeValue(sHint);
    }
    int SafeFiles() const
    {
        int n = 0;
        // Counts entries in the safes and base folders, leaving out the template empty1.base; one
        // safe made by MakeSafe thus counts 2, its info file and its base.
        for (const char* dir : {"safes", "base"})
            for (const auto& e : fs::directory_iterator(m_dir / dir))
                n += e.path().filename() != "empty1.base";
        return n;
    }
    int MessagesAsked() const
    {
        int n = 0;
        // Counts only recorded message boxes, not dialogs passing through the seam.
        for (const auto& c : vhModalTest::Calls())
            n += c.sKind == "message";
        return n;
    }
    std::unique_ptr<Strata::CTcpDataTreeItem> Info(const std::string& id)
    {
        auto p = std::make_unique<Strata::CTcpDataTreeItem>();
        // Reads the safe's info file from disk, so checks see what was saved rather than the item
        // the login panel holds.
        g_f_LoadSafeInfo(wxString::FromUTF8((m_dir / "safes" / (id + ".dat")).string()), p.get());
        return p;
    }
    std::string Title(const std::string& id, const std::string& sName)
    {
        // The window title of an open safe, in the form the instance finder is asked about; the
        // owner part is fixed as Ann, matching the safes these tests make.
        return "Varnholt - " + sName + " [Ann] - [" + (m_dir / "safes" / (id + ".dat")).string() +
               "]";
    }
};

TEST_F(LoginPanelTest, EmptyFolderStartsTheWizardWhoseNewSafeIsThenSelected)
{
    bool bDriven = false;
    // The callback runs when StartFrame finds no safe and opens the wizard; the first call through
    // the seam must therefore be that wizard.
    vhModalTest::PushDialog([&](wxDialog* pDlg) {
        bDriven = true;
        auto* pWizard = static_cast<CvhWizardMakeSafe*>(pDlg);
        EXPECT_EQ(pWizard->GetTitle(), g_f_Text("lbl-make-safe"));
        EXPECT_EQ(pWizard->GetCurrentPage(), pWizard->m_pPage1);
        EXPECT_EQ(pWizard->FindWindow(wxID_FORWARD)->GetLabel(), g_f_Text("btn-next"));
        EXPECT_EQ(pWizard->FindWindow(wxID_BACKWARD)->GetLabel(), g_f_Text("btn-back"));
        Next(pWizard);
        ASSERT_EQ(pWizard->GetCurrentPage(), pWizard->m_pPageNewDb);
        // Blanks and line breaks around the fields go; the second address stays as typed.
        Fill(pWizard->m_pPageNewDb, "  Home ", "Ann\n", " ann@example.com ", " secret ",
             "\n my cat \n");
        pWizard->m_pPageNewDb->m_pEmail2->ChangeValue(" second ");
        Next(pWizard);
    });
    StartFrame();
    ASSERT_TRUE(bDriven);
    ASSERT_FALSE(vhModalTest::Calls().empty());
    EXPECT_EQ(vhModalTest::Calls()[0].sText, "CvhWizardMakeSafe");

    wxChoice* pChoice = Login()->m_pChoice;
    // The list holds the new safe as name [owner], then the create entry in angle brackets, and
    // the new safe is the selected one.
    ASSERT_EQ(pChoice->GetCount(), 2u);
    EXPECT_EQ(pChoice->GetSelection(), 0);
    EXPECT_EQ(pChoice->GetString(0), "Home [Ann]");
    EXPECT_EQ(pChoice->GetString(1), "<" + g_f_Text("mnu-Safe-create") + ">");
    const Strata::CTcpDataTreeItem* pInfo = Login()->GetSelectedSafe();
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->GetChildText("email"), "ann@example.com");
    EXPECT_EQ(pInfo->GetChildText("email2"), " second ");
    EXPECT_EQ(pInfo->GetChildText("PasswdHint"), "my cat");
    // The safe's base file is named by its dbguid.
    EXPECT_TRUE(fs::exists(m_dir / "base" / (pInfo->GetChildText("dbguid") + ".base")));
    // The wizard leaves no safe open: the new one is opened with its password like any.
    EXPECT_FALSE(g_oDbh.IsConnected());

    EnterPassword("secret");
    EXPECT_TRUE(m_pFrame->IsSafeOpen());
}

TEST_F(LoginPanelTest, NewSafePageRefusesEachMissingOrBadFieldWithItsTip)
{
    struct SCase {
        const char *szName, *szOwner, *szEmail, *szPassword, *szHint;
        wxString sTip;
    };
    // Each case leaves one field wrong and expects the tip naming it. A blank or a line break
    // alone counts as empty; " ab " trims to two characters and gets the password tip with 3
    // filled in.
    const SCase cases[] = {
        {" ", "Ann", "a@b.org", "pw1", "h",
         vhTextWith("msg-Fill-field", g_f_Text("lbl-safe-name"))},
        {"Home", "", "a@b.org", "pw1", "h",
         vhTextWith("msg-Fill-field", g_f_Text("lbl-safe-owner"))},
        {"Home", "Ann", "\n", "pw1", "h", vhTextWith("msg-Fill-field", g_f_Text("lbl-Email"))},
        {"Home", "Ann", "a@b.org", "  ", "h", vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd"))},
        {"Home", "Ann", "a@b.org", "pw1", " \n ",
         vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd-Hint"))},
        {"Home", "Ann", "a@b.org", " ab ", "h", vhTextWith("msg-Check-passwd", "3")},
        {"Home", "Ann", "not an address", "pw1", "h", g_f_Text("msg-need-check-email")},
    };
    // The wizard is built but never shown; TransferDataFromWindow runs the new-safe page's checks
    // directly.
    CvhWizardMakeSafe oWizard(nullptr, false);
    for (const SCase& c : cases) {
        vhResetLastTip();
        Fill(oWizard.m_pPageNewDb, c.szName, c.szOwner, c.szEmail, c.szPassword, c.szHint);
        EXPECT_FALSE(oWizard.m_pPageNewDb->TransferDataFromWindow()) << c.sTip;
        EXPECT_EQ(vhLastTip(), c.sTip);
    }
    // Field errors appear only as tips, never as message boxes.
    EXPECT_EQ(MessagesAsked(), 0);
    // Good fields, but no template to make the safe from: the failure is shown and the
    // page stays.
    fs::remove(m_dir / "base" / "empty1.base");
    vhResetLastTip();
    Fill(oWizard.m_pPageNewDb, "Home", "Ann", "ann@example.com", "pw1", "h");
    // With valid fields the page tries to make the safe; without the template it fails with one
    // message box, leaves no file behind and gives no dbguid.
    EXPECT_FALSE(oWizard.m_pPageNewDb->TransferDataFromWindow());
    ASSERT_EQ(MessagesAsked(), 1);
    EXPECT_EQ(vhModalTest::Calls().back().sCaption, "Message");
    EXPECT_FALSE(vhModalTest::Calls().back().sText.empty());
    EXPECT_EQ(SafeFiles(), 0);
    EXPECT_TRUE(oWizard.GetDbguid().empty());
}

TEST_F(LoginPanelTest, PasswordIsRefusedEmptyOrWrongAndTakenWithBlanksAtEitherEnd)
{
    const std::string id = MakeSafe("Home", {});
    StartFrame();
    EXPECT_EQ(Login()->GetSelectedSafe()->GetChildText("dbguid"), id);

    // A password of blanks only gets the enter-password tip and is not counted; "wrong" and "pw 1"
    // make the two failures counted below.
    EnterPassword("   ");
    EXPECT_EQ(vhLastTip(), g_f_Text("lbl-Enter-password"));
    EnterPassword("wrong");
    EXPECT_EQ(vhLastTip(), g_f_Text("msg-Incorrect-password"));
    EnterPassword("pw 1");
    EXPECT_EQ(Login()->GetFailureCount(), 2);
    EXPECT_FALSE(m_pFrame->IsSafeOpen());
    EXPECT_EQ(m_pFrame->GetTitle(), "Varnholt");

    // Creation trims both ends; the text typed then opens the safe.
    EnterPassword("  pw1  ");
    ASSERT_TRUE(m_pFrame->IsSafeOpen());
    // Success resets the failure count, clears the password box and hides the panel.
    EXPECT_EQ(Login()->GetFailureCount(), 0);
    EXPECT_TRUE(Login()->GetPassword().empty());
    EXPECT_FALSE(Login()->IsShown());
    EXPECT_EQ(m_pFrame->GetTitle().ToStdString(wxConvUTF8), Title(id, "Home"));
    // The opened safe's id is kept in conf as safe_guid, and the finder was asked once whether
    // that title is shown elsewhere.
    EXPECT_EQ(ConfText("safe_guid"), id);
    ASSERT_EQ(m_pFinder->m_searched.size(), 1u);
    EXPECT_EQ(m_pFinder->m_searched[0], Title(id, "Home"));
}

TEST_F(LoginPanelTest, ThreeFailuresInARowOfferTheHintAndAnotherSafeStartsTheCountAgain)
{
    // Two failures on a, then choosing b sets the count back to 0, so b's next two failures stay
    // short of three.
    const std::string a = MakeSafe("Home", {}), b = MakeSafe("Work", {});
    StartFrame();
    ChooseSafe(a);
    EnterPassword("x");
    EnterPassword("x");
    ChooseSafe(b);
    EXPECT_EQ(Login()->GetFailureCount(), 0);
    EnterPassword("x");
    EnterPassword("x");
    EXPECT_EQ(MessagesAsked(), 0);

    EnterPassword("x");  // the third in a row; no answer queued means No
    ASSERT_EQ(MessagesAsked(), 1);
    EXPECT_EQ(vhModalTest::Calls().back().sText,
              vhTextWith("lbl-Send-passwd-hint", "ann@example.com"));
    EXPECT_EQ(vhModalTest::Calls().back().sCaption, g_f_Text("lbl-Passwd-Hint"));
    // After the question the count starts again from 0, so three more failures ask again.
    EXPECT_EQ(Login()->GetFailureCount(), 0);

    // Yes: without the web service the user learns that it could not be reached.
    vhModalTest::PushAnswer(wxYES);
    // PushAnswer queues Yes for the next message box; with no service the question is followed by
    // a bad-connection message, taking the total from 1 to 3.
    for (int i = 0; i < 3; ++i)
        EnterPassword("x");
    ASSERT_EQ(MessagesAsked(), 3);
    EXPECT_EQ(vhModalTest::Calls().back().sText, g_f_Text("msg-bad-connection"));

    // With a service that answers, the request names the safe's addresses and hint.
    static Strata::CTcpDataTreeItem s_request;
    // The lambda captures nothing, so the request it receives is copied into this static for the
    // checks below.
    s_request.Clear();
    // The previous hook is kept and put back after the three entries, so later tests again have no
    // service.
    const auto pfnNoService = CvhLoginPanel::s_pfnPostRequest;
    CvhLoginPanel::s_pfnPostRequest = [](const Strata::CTcpDataTreeItem& oRequest,
                                         Strata::CTcpDataTreeItem* pAnswer) {
        s_request.CopyFrom(&oRequest);
        pAnswer->SetChildText("Status", "OK");
        pAnswer->SetChildText("PasswdRemindResult", "OK");
        return true;
    };
    vhModalTest::PushAnswer(wxYES);
    for (int i = 0; i < 3; ++i)
        EnterPassword("x");
    CvhLoginPanel::s_pfnPostRequest = pfnNoService;
    EXPECT_EQ(s_request.GetChildText("Function"), "PasswdRemind_safe");
    EXPECT_EQ(s_request.GetChildText("email"), "ann@example.com");
    // "the hint" is the hint MakeSafe stored for the safe.
    EXPECT_EQ(s_request.GetChildText("PasswdHint"), "the hint");
    // A successful answer is reported by a tip naming the address.
    EXPECT_EQ(vhLastTip(), vhTextWith("lbl-Sended-passwd-hint", "ann@example.com"));
}

TEST_F(LoginPanelTest, ReloadingTheListWhileASafeIsOpenKeepsItsItemAlive)
{
    const std::string a = MakeSafe("Home", {});
    MakeSafe("Work", {});
    StartFrame();
    Open(a);
    // The profile dialog's save ends so: the list is read again from the info files.
    m_pFrame->LoadSafes(wxString(a));
    // After the reload the current safe pointer and the panel's selected item are one object, and
    // a password change writes the new hint through it to the info file.
    Strata::CTcpDataTreeItem* pCurrent = g_pGlobals->m_pCurSafeInfo;
    ASSERT_EQ(pCurrent, Login()->GetSelectedSafe());
    EXPECT_EQ(pCurrent->GetChildText("dbguid"), a);
    ChangePassword("new-pw", "a new hint");
    EXPECT_EQ(Info(a)->GetChildText("PasswdHint"), "a new hint");
}

TEST_F(LoginPanelTest, SafeShownByAnotherInstanceIsRaisedThereAndNotOpenedHere)
{
    const std::string id = MakeSafe("Home", {});
    // The stub finder reports this title as already shown, so the right password raises that
    // window instead of opening the safe; nothing is connected and safe_guid stays empty.
    m_pFinder->m_titles.insert(Title(id, "Home"));
    StartFrame();
    ChooseSafe(id);
    EnterPassword("pw1");
    EXPECT_FALSE(m_pFrame->IsSafeOpen());
    ASSERT_EQ(m_pFinder->m_raised.size(), 1u);
    EXPECT_EQ(m_pFinder->m_raised[0], Title(id, "Home"));
    EXPECT_FALSE(g_oDbh.IsConnected());
    EXPECT_EQ(m_pFrame->GetTitle(), "Varnholt");
    EXPECT_EQ(ConfText("safe_guid"), "");
}

TEST_F(LoginPanelTest, EscapeClosesTheSafeAndThenTheProgram)
{
    const std::string id = MakeSafe("Home", {});
    StartFrame();
    Open(id);
    // The first Escape closes the safe and returns to the login panel, destroying the window named
    // DbFrame; the second closes the main window.
    PressEscape();
    EXPECT_FALSE(m_pFrame->IsSafeOpen());
    EXPECT_TRUE(Login()->IsShown());
    EXPECT_FALSE(g_oDbh.IsConnected());
    EXPECT_EQ(m_pFrame->GetTitle(), "Varnholt");
    EXPECT_EQ(wxWindow::FindWindowByName("DbFrame"), nullptr);

    PressEscape();
    m_pFrame = nullptr;  // closing destroyed it
    EXPECT_EQ(wxWindow::FindWindowByName("VarnholtFrame"), nullptr);
}

TEST_F(LoginPanelTest, BringingASafeInQueuesTheChosenRestoreForTheMainWindow)
{
    MakeSafe("Home", {});
    StartFrame();
    int nCommand = 0;
    // Records the id of whichever restore command reaches the frame.
    for (int id : {ID_vhSAFE_RESTORE_BACKUP, ID_vhSAFE_RESTORE_USB, ID_vhSAFE_RESTORE_WEB})
        m_pFrame->Bind(
            wxEVT_MENU, [&nCommand](wxCommandEvent& e) { nCommand = e.GetId(); }, id);
    vhModalTest::PushDialog([](wxDialog* pDlg) {
        auto* pWizard = static_cast<CvhWizardMakeSafe*>(pDlg);
        EXPECT_EQ(pWizard->m_pPage1->m_pChoice->GetSelection(), 1);  // the import command
        Next(pWizard);
        ASSERT_EQ(pWizard->GetCurrentPage(), pWizard->m_pPage3);
        // Choice 2 on page 3 is the web restore, as the expected ID_vhSAFE_RESTORE_WEB shows.
        pWizard->m_pPage3->m_pChoice->SetSelection(2);
        Next(pWizard);
    });
    wxCommandEvent import(wxEVT_MENU, ID_vhSAFE_IMPORT);
    m_pFrame->GetEventHandler()->ProcessEvent(import);
    EXPECT_EQ(nCommand, 0);  // only once the wizard has closed
    // Flush runs the restore command queued when the wizard closed.
    Flush();
    EXPECT_EQ(nCommand, ID_vhSAFE_RESTORE_WEB);
    // Bringing in a safe made no new files: only Home's two remain.
    EXPECT_EQ(SafeFiles(), 2);
}

TEST_F(LoginPanelTest, LanguageSwitchRelabelsThePanel)
{
    MakeSafe("Home", {});
    StartFrame();
    const wxString sEnglish = Login()->m_pEnter->GetLabel();
    // SwitchLanguage is called directly; the panel's button, label and create entry take the new
    // texts at once.
    m_pFrame->SwitchLanguage("Russian");
    EXPECT_EQ(Login()->m_pEnter->GetLabel(), g_f_Text("btn-Enter"));
    EXPECT_NE(Login()->m_pEnter->GetLabel(), sEnglish);
    EXPECT_EQ(Login()->m_pLblPasswd->GetLabel(), g_f_Text("lbl-Passwd"));
    EXPECT_EQ(Login()->m_pChoice->GetString(1), "<" + g_f_Text("mnu-Safe-create") + ">");
    // Relabelling must leave the card at least 400 pixels wide.
    EXPECT_GE(Login()->GetCardRect().width, 400);
}

}  // namespace
