// The safe dialogs: manage (rename, delete), rename, profile and password change.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <functional>
#include <memory>

#include "UiFixture.h"
#include "store/vhDb.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "strata/Sha1.h"
#include "tests/store/SafeTemplate.h"
#include "ui/VarnholtFrame.h"
#include "ui/vhDlgChangePass.h"
#include "ui/vhDlgOrderDb.h"
#include "ui/vhDlgSafeProfile.h"
#include "ui/vhDlgSafeRename.h"
#include "ui/vhIds.h"
#include "ui/vhTip.h"

namespace fs = std::filesystem;

namespace {

// Each test gets the template in its folder and a fresh Init. TearDown closes any safe left open,
// so the next test starts with none.
class SafeDialogsTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        vhtest::InstallTemplate(m_dir);
        Init();
        // Clearing the last tip here means that vhLastTip checks see only tips raised by this
        // test.
        vhResetLastTip();
    }
    void TearDown() override
    {
        g_f_CloseSafe();
        UiTest::TearDown();
    }
    // The safe is closed right after creation, so tests reach it through the safe list or the
    // manage dialog, as the user would.
    std::string NewSafe(const std::string& sName, const std::string& sPassword = "pw1")
    {
        const std::string id = CreateSafe(sName, "Ann", "ann@example.com", "", sPassword, "hint");
        g_f_CloseSafe();
        return id;
    }
    void OpenListed(const std::string& id, const std::string& sPassword = "pw1")
    {
        // n is used as the zero-based position of id in the loaded list. The loop steps from the
        // first child n times to reach that entry.
        int n = 0;
        m_oSafes.SetName("Safes");
        g_f_LoadSafeList(&m_oSafes, id, &n);
        Strata::CTcpDataTreeItem* p = m_oSafes.GetFirstChild();
        for (int i = 0; i < n; ++i)
            p = p->GetNext();
        // The base file is named after the id with ".base". The key "k" and the name come from the
        // listed entry, and the title is derived from that entry.
        ASSERT_TRUE(OpenSafe(p, id + ".base", sPassword, p->GetChildText("k"), p->GetName(),
                             g_f_SafeTitle(*p)));
    }
    // The info file is read straight from safes/<id>.dat, so checks see what was written to disk,
    // not what is held in memory.
    std::unique_ptr<Strata::CTcpDataTreeItem> Info(const std::string& id)
    {
        auto p = std::make_unique<Strata::CTcpDataTreeItem>();
        g_f_LoadSafeInfo(wxString::FromUTF8((m_dir / "safes" / (id + ".dat")).string()), p.get());
        return p;
    }
    // Runs fn inside the modal loop of the next dialog shown, which must bear that name.
    static void WhenShown(const wxString& sName, std::function<void(wxDialog*)> fn)
    {
        // The name and callback are captured by value because the lambda runs later, inside the
        // next dialog's modal loop. The name is checked first, so a different dialog fails the
        // test.
        vhModalTest::PushDialog([sName, fn](wxDialog* pDlg) {
            EXPECT_EQ(pDlg->GetName(), sName);
            fn(pDlg);
        });
    }
    // The position of id is found by its "dbguid" rather than assumed, because the list order is
    // not fixed here. wxNOT_FOUND is returned when id is absent.
    static int Entry(CvhDlgOrderDb& dlg, const std::string& id)
    {
        for (unsigned i = 0; i < dlg.m_pList->GetCount(); ++i) {
            auto* p = static_cast<Strata::CTcpDataTreeItem*>(dlg.m_pList->GetClientData(i));
            if (p->GetChildText("dbguid") == id)
                return static_cast<int>(i);
        }
        return wxNOT_FOUND;
    }
    // This is the SHA-1 digest of the given text, used to predict the stored "PasswdSha".
    std::string Sha(const std::string& s) { return Strata::CSha1::Digest(s); }

    // The safe list is reloaded by each OpenListed call.
    Strata::CTcpDataTreeItem m_oSafes;
};

TEST_F(SafeDialogsTest, ManageDialogListsTheSafesAndDeletesOnlyAfterYesLeavingABackup)
{
    const std::string a = NewSafe("Home"), b = NewSafe("Work");
    CvhDlgOrderDb dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), g_f_Text("mnu-Safe-order"));
    EXPECT_EQ(dlg.m_pRename->GetLabel(), g_f_Text("btn-rename"));
    EXPECT_EQ(dlg.m_pDelete->GetLabel(), g_f_Text("btn-del"));
    ASSERT_EQ(dlg.m_pList->GetCount(), 2u);
    // The dialog opens with its first entry already selected.
    EXPECT_EQ(dlg.m_pList->GetSelection(), 0);
    const int nA = Entry(dlg, a);
    ASSERT_NE(nA, wxNOT_FOUND);
    // An entry reads as the safe name followed by the owner in brackets.
    EXPECT_EQ(dlg.m_pList->GetString(static_cast<unsigned>(nA)), "Home [Ann]");
    dlg.m_pList->SetSelection(nA);

    // The first delete is answered No and called directly. Exactly one question must be asked, and
    // the base file must stay.
    vhModalTest::PushAnswer(wxNO);
    dlg.DeleteSelected();
    ASSERT_EQ(vhModalTest::Calls().size(), 1u);
    EXPECT_EQ(vhModalTest::Calls()[0].sText, vhTextWith("msg-Check-Delete-safe", "Home [Ann]"));
    EXPECT_EQ(vhModalTest::Calls()[0].sCaption, g_f_Text("lbl-Delete-safe"));
    EXPECT_TRUE(fs::exists(m_dir / "base" / (a + ".base")));

    // The second delete goes through a button event, so the button wiring is tested too. Yes
    // removes both the .base and the .dat file of that safe only.
    vhModalTest::PushAnswer(wxYES);
    wxCommandEvent click(wxEVT_BUTTON, dlg.m_pDelete->GetId());
    click.SetEventObject(dlg.m_pDelete);
    dlg.m_pDelete->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(fs::exists(m_dir / "base" / (a + ".base")));
    EXPECT_FALSE(fs::exists(m_dir / "safes" / (a + ".dat")));
    EXPECT_TRUE(fs::exists(m_dir / "base" / (b + ".base")));
    ASSERT_EQ(dlg.m_pList->GetCount(), 1u);
    EXPECT_EQ(dlg.m_pList->GetString(0), "Work [Ann]");
    int nBackups = 0;
    // Only ".vhbak" files are counted, and deleting one safe must leave exactly one of them.
    for (const auto& e : fs::directory_iterator(m_dir / "backups"))
        nBackups += e.path().extension() == ".vhbak";
    EXPECT_EQ(nBackups, 1);
}

TEST_F(SafeDialogsTest, RenameTakesTheNewNameAndOwnerOnOkOnly)
{
    const std::string a = NewSafe("Home");
    NewSafe("Work");
    CvhDlgOrderDb dlg(nullptr);
    dlg.m_pList->SetSelection(Entry(dlg, a));

    // The name is edited and then cancelled, so the info file must keep "Home".
    WhenShown("DlgSafeRename", [](wxDialog* p) {
        auto* pDlg = static_cast<CvhDlgSafeRename*>(p);
        EXPECT_EQ(pDlg->m_pName->GetValue(), "Home");
        EXPECT_EQ(pDlg->m_pOwner->GetValue(), "Ann");
        pDlg->m_pName->SetValue("Changed");
        pDlg->EndModal(wxID_CANCEL);
    });
    dlg.RenameSelected();
    EXPECT_EQ(Info(a)->GetChildText("name"), "Home");

    // The non-ASCII name checks that UTF-8 survives the trip through the info file and back into
    // the list label.
    WhenShown("DlgSafeRename", [](wxDialog* p) {
        auto* pDlg = static_cast<CvhDlgSafeRename*>(p);
        pDlg->m_pName->SetValue(wxString::FromUTF8("Дом"));
        pDlg->m_pOwner->SetValue("Bob");
        pDlg->EndModal(wxID_OK);
    });
    dlg.RenameSelected();
    EXPECT_EQ(Info(a)->GetChildText("name"), "Дом");
    EXPECT_EQ(Info(a)->GetChildText("owner"), "Bob");
    EXPECT_EQ(dlg.m_pList->GetStringSelection(), wxString::FromUTF8("Дом [Bob]"));
}

TEST_F(SafeDialogsTest, ManageCommandClosesTheOpenSafeBeforeTheDialog)
{
    const std::string a = NewSafe("Home");
    OpenListed(a);
    auto* pFrame = new VarnholtFrame;
    bool bShown = false;
    // The checks run inside the manage dialog's modal loop. They show that the database was
    // disconnected and the current path cleared before the dialog appeared.
    WhenShown("DlgOrderDb", [&](wxDialog* p) {
        bShown = true;
        EXPECT_FALSE(g_oDbh.IsConnected());
        EXPECT_TRUE(g_pGlobals->m_sCurSafeDbPath.empty());
        p->EndModal(wxID_CANCEL);
    });
    wxCommandEvent evt(wxEVT_MENU, ID_vhSAFE_ORDER);
    pFrame->GetEventHandler()->ProcessEvent(evt);
    EXPECT_TRUE(bShown);
    pFrame->Destroy();
}

TEST_F(SafeDialogsTest, ProfileShowsTheSafeAndSavesRequiredFieldsIntoTheInfoFile)
{
    const std::string a = NewSafe("Home");
    OpenListed(a);
    CvhDlgSafeProfile dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), g_f_Text("mnu-safe-profile"));
    EXPECT_EQ(dlg.m_pSafeId->GetValue(), a);
    EXPECT_FALSE(dlg.m_pSafeId->IsEditable());
    EXPECT_EQ(dlg.m_pSafeId->GetToolTipText(), g_f_Text("help-safe-id"));
    EXPECT_EQ(dlg.m_pName->GetValue(), "Home");
    EXPECT_EQ(dlg.m_pEmail->GetValue(), "ann@example.com");
    EXPECT_EQ(dlg.m_pEmail2->GetValue(), "");

    // An owner made only of spaces counts as empty. Save refuses it, the tip names the owner
    // field, and the file keeps "Ann".
    dlg.m_pOwner->SetValue("  ");
    EXPECT_FALSE(dlg.Save());
    EXPECT_EQ(vhLastTip(), vhTextWith("msg-Fill-field", g_f_Text("lbl-safe-owner")));
    EXPECT_EQ(Info(a)->GetChildText("owner"), "Ann");

    dlg.m_pOwner->SetValue("Bob");
    dlg.m_pEmail2->SetValue("bob@example.com");
    EXPECT_TRUE(dlg.Save());
    const auto info = Info(a);
    EXPECT_EQ(info->GetChildText("owner"), "Bob");
    EXPECT_EQ(info->GetChildText("email2"), "bob@example.com");
    // Saving the profile must carry the current password hash over unchanged.
    EXPECT_EQ(info->GetChildText("PasswdSha"),
              g_pGlobals->m_pCurSafeInfo->GetChildText("PasswdSha"));
    EXPECT_EQ(g_pGlobals->m_pCurSafeInfo->GetChildText("owner"), "Bob");
    EXPECT_EQ(g_pGlobals->m_sCurSafeTitle, "Home [Bob]");

    // Its button leads to the password change.
    bool bShown = false;
    WhenShown("CvhDlgChangePass", [&](wxDialog* p) {
        bShown = true;
        p->EndModal(wxID_CANCEL);
    });
    wxCommandEvent click(wxEVT_BUTTON, dlg.m_pChangePass->GetId());
    dlg.m_pChangePass->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(bShown);
}

TEST_F(SafeDialogsTest, ChangePasswordChecksItsFieldsThenReKeysTheSafe)
{
    const std::string a = NewSafe("Home", "old-pw");
    OpenListed(a, "old-pw");
    // The stored hash is SHA-1 of the password followed by this "k". Because "k" is read once
    // here, re-keying is expected to keep it.
    const std::string k = g_pGlobals->m_pCurSafeInfo->GetChildText("k");
    {
        CvhDlgChangePass dlg(nullptr);
        EXPECT_EQ(dlg.GetTitle(), g_f_Text("lbl-change-passwd"));
        // "ab" with three trailing spaces is refused with 3 in the message, so the spaces do not
        // make up the length.
        dlg.m_pPassword->SetValue("ab   ");
        dlg.m_pHint->SetValue("a hint");
        EXPECT_FALSE(dlg.Save());
        EXPECT_EQ(vhLastTip(), vhTextWith("msg-Check-passwd", "3"));
        dlg.m_pPassword->SetValue("new-pw");
        // A hint of only blanks and a newline counts as empty.
        dlg.m_pHint->SetValue(" \n ");
        EXPECT_FALSE(dlg.Save());
        EXPECT_EQ(vhLastTip(), vhTextWith("msg-Fill-field", g_f_Text("lbl-Passwd-Hint")));
        // The two refused saves must leave the old hash in the file.
        EXPECT_EQ(Info(a)->GetChildText("PasswdSha"), Sha("old-pw" + k));
    }
    WhenShown("CvhDlgChangePass", [](wxDialog* p) {
        auto* pDlg = static_cast<CvhDlgChangePass*>(p);
        pDlg->m_pPassword->SetValue("new-pw");
        pDlg->m_pHint->SetValue("the new hint");
        // The OK event is sent to the dialog itself, so its handler performs the save before Run
        // returns.
        wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
        save.SetEventObject(pDlg);
        pDlg->GetEventHandler()->ProcessEvent(save);
    });
    EXPECT_TRUE(CvhDlgChangePass::Run(nullptr));
    EXPECT_EQ(Info(a)->GetChildText("PasswdSha"), Sha("new-pw" + k));
    EXPECT_EQ(Info(a)->GetChildText("PasswdHint"), "the new hint");
    // The in-memory key becomes the new password plus the same "k", matching the new hash.
    EXPECT_EQ(g_pGlobals->sPassK, "new-pw" + k);

    g_f_CloseSafe();
    // Reopening with the new password must succeed, because OpenListed asserts that the safe
    // opened.
    OpenListed(a, "new-pw");
}

}  // namespace
