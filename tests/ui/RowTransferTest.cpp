// Records leaving and entering a safe from the list: row files with and without a
// password, e-mail through the mail layer, and copy and paste between safes.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>

#include "SafeViewFixture.h"
#include "platform/vhMailSenderFake.h"
#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "tests/store/QueryRows.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDbFrame.h"
#include "ui/vhModal.h"
#include "ui/vhSecretClipboard.h"
#include "zel-lib/src/zelDataModel.h"

namespace fs = std::filesystem;

namespace {

class RowTransferTest : public vhtest::SafeViewTest {
protected:
    void SetUp() override
    {
        SafeViewTest::SetUp();
        auto pMail = std::make_unique<CvhMailSenderFake>();
        m_pMail = pMail.get();
        CvhMailSender::Install(std::move(pMail));
        m_home = MakeSafe(
            "Home",
            {{"Note", "Loan", "Tuesday-secret"}, {"Note", "Visa", "b"}, {"Note", "Gym", "c"}});
        m_other = MakeSafe("Other", {{"Note", "Other's own", "d"}});
        StartFrame();
    }
    void TearDown() override
    {
        vhSetSecretClearAfter(-1);
        vhClearCopiedSecret();
        CvhMailSender::Install(nullptr);
        SafeViewTest::TearDown();
    }

    void TreeCommand(int nId)
    {
        wxCommandEvent evt(wxEVT_MENU, nId);
        View()->m_pTreeCategory->GetEventHandler()->ProcessEvent(evt);
        Flush();
    }
    void SelectAll()
    {
        View()->m_pList->SelectAll();
        View()->m_pList->SetCurrentItem(Model()->GetItem(0));
    }
    std::string GuidOf(const std::string& sHeader) const
    {
        return vhtest::QueryOne("select guid from vh_row where row_header='" + sHeader + "';",
                                "guid");
    }
    static int Count(const std::string& sSql) { return std::stoi(vhtest::QueryOne(sSql, "n")); }
    // An attachment of the record with that guid, in the open safe.
    static void Attach(const std::string& sGuid, const std::string& sParent)
    {
        Strata::CTcpDataTreeItem rec;
        rec.SetName("Record");
        Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetAttr("table", "vh_attach");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("parent_guid", sParent);
        pRow->SetChildText("attach_header", "scan");
        pRow->SetChildBinary("attach_data", 3, "pdf");
        FzelGetSqlSave(rec, false, nullptr);
    }
    // A category of the open safe, selected in the tree as the user would.
    std::string SelectNewCategory(const std::string& sTitle)
    {
        const std::string sKey = CategoryKey(*CreateCategory(g_f_GetCategoryTree(), sTitle));
        View()->m_pTreeCategory->Reload();
        View()->m_pTreeCategory->SelectCategory(sKey);
        Flush();
        EXPECT_EQ(View()->GetSelectedCategory(), sKey);
        return sKey;
    }
    // The next password dialog: types the two fields (the second only when it has one)
    // and presses OK; a dialog that stays open is then cancelled.
    static void AnswerPassword(const wxString& sPassword, const wxString& sRepeat = "same")
    {
        vhModalTest::PushDialog([=](wxDialog* pDlg) {
            EXPECT_EQ(pDlg->GetName(), "CvhDlgRowPassword");
            static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("RowPassword", pDlg))
                ->ChangeValue(sPassword);
            if (auto* p =
                    static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("RowPasswordRepeat", pDlg)))
                p->ChangeValue(sRepeat == "same" ? sPassword : sRepeat);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(pDlg->FindWindow(wxID_OK));
            pDlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            if (pDlg->IsModal())
                pDlg->EndModal(wxID_CANCEL);
        });
    }
    static bool Asked(const char* szKind, const wxString& sText)
    {
        for (const auto& c : vhModalTest::Calls())
            if (c.sKind == szKind && (sText.empty() || c.sText == sText))
                return true;
        return false;
    }

    static bool ClipboardHasRecords()
    {
        wxClipboardLocker oLock;
        return !!oLock && wxTheClipboard->IsSupported(wxDataFormat("Strata::CTcpDataTreeItem"));
    }

    CvhMailSenderFake* m_pMail = nullptr;
    std::string m_home, m_other;
};

TEST_F(RowTransferTest, RecordsSentByMailWithAPasswordImportIntoAnotherSafe)
{
    Open(m_home);
    Attach("att-1", GuidOf("Loan"));
    SelectAll();
    AnswerPassword("file pw");
    Command(ID_vhSEND_BY_EMAIL);

    ASSERT_EQ(m_pMail->m_sent.size(), 1u);
    const SvhMail mail = m_pMail->m_sent[0];
    EXPECT_EQ(mail.sTo, "");
    EXPECT_EQ(mail.sSubject, g_f_TextUtf8("msg-Data-for-Varnolht-Safe"));
    std::string sBody = g_f_TextUtf8("msg-Attach-Mail-body");
    for (size_t i; (i = sBody.find("\\n")) != std::string::npos;)
        sBody.replace(i, 2, "\n");
    EXPECT_EQ(mail.sBody, sBody);
    EXPECT_NE(mail.sBody.find('\n'), std::string::npos);
    EXPECT_EQ(mail.sBody.find("file pw"), std::string::npos);
    // Named after the first record of the list, in the temporary-files folder.
    const fs::path file(mail.sAttachment);
    EXPECT_EQ(file.parent_path(), fs::path(g_pGlobals->m_sTmpDir.ToStdString()));
    EXPECT_EQ(file.extension(), ".vhrows");
    ASSERT_TRUE(fs::exists(file));
    // A second send of the same records, its mail not sent yet either, leaves the first file.
    const auto firstBytes = Read(fs::relative(file, m_dir));
    AnswerPassword("other pw");
    Command(ID_vhSEND_BY_EMAIL);
    ASSERT_EQ(m_pMail->m_sent.size(), 2u);
    EXPECT_NE(m_pMail->m_sent[1].sAttachment, mail.sAttachment);
    EXPECT_EQ(fs::path(m_pMail->m_sent[1].sAttachment).extension(), ".vhrows");
    EXPECT_TRUE(fs::exists(m_pMail->m_sent[1].sAttachment));
    EXPECT_EQ(Read(fs::relative(file, m_dir)), firstBytes);

    PressEscape();
    Open(m_other);
    const std::string sKey = SelectNewCategory("From Ann");
    // A wrong password imports nothing.
    vhModalTest::PushText(wxString::FromUTF8(file.string()));
    AnswerPassword("file PW");
    Command(ID_vhLOAD_ROWS_FROM_FILE);
    EXPECT_TRUE(Asked("message", g_f_Text("msg-Incorrect-password")));
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 1);

    vhModalTest::PushText(wxString::FromUTF8(file.string()));
    AnswerPassword("file pw");
    Command(ID_vhLOAD_ROWS_FROM_FILE);
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 4);
    EXPECT_EQ(Count("select count(*) as n from vh_attach where guid='att-1';"), 1);
    // The list shows what came in: the category is selected, so the three records.
    EXPECT_EQ(Model()->GetCount(), 3u);
    EXPECT_EQ(
        Count("select count(*) as n from vh_row_keys where vh_categorys like '%" + sKey + "%';"),
        3);

    // The mail program needed the file until now; the program's end takes it.
    CloseFrame();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RowTransferTest, AFileWithoutPasswordLoadsWithoutAskingAndUpdatesTheSameSafe)
{
    Open(m_home);
    SelectAll();
    const fs::path file = m_dir / "three";
    AnswerPassword("");
    vhModalTest::PushText(wxString::FromUTF8(file.string()));
    Command(ID_vhSAVE_ROWS_TO_FILE);
    EXPECT_TRUE(Asked("file", "Save Varnholt rows"));
    ASSERT_TRUE(fs::exists(file.string() + ".vhrows"));

    const std::string sKey = SelectNewCategory("Again");
    vhModalTest::Reset();
    vhModalTest::PushText(wxString::FromUTF8(file.string() + ".vhrows"));
    Command(ID_vhLOAD_ROWS_FROM_FILE);
    EXPECT_FALSE(Asked("dialog", ""));
    EXPECT_FALSE(Asked("message", ""));
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 3);
    EXPECT_EQ(Model()->GetCount(), 3u);  // all three filed under the selected category
    EXPECT_EQ(
        Count("select count(*) as n from vh_row_keys where vh_categorys like '%" + sKey + "%';"),
        3);
}

TEST_F(RowTransferTest, PasswordsThatDifferAreRefusedAndNothingIsWritten)
{
    Open(m_home);
    SelectAll();
    vhResetLastTip();
    AnswerPassword("one", "two");
    Command(ID_vhSAVE_ROWS_TO_FILE);
    EXPECT_EQ(vhLastTip(), g_f_Text("msg-Passwords-differ"));
    EXPECT_FALSE(Asked("file", ""));

    // Without a mail program the user is told, and the written copy goes at once.
    m_pMail->m_bAvailable = false;
    AnswerPassword("");
    Command(ID_vhSEND_BY_EMAIL);
    EXPECT_TRUE(Asked("message", "Can not found Email sender"));
    for (const auto& entry : fs::directory_iterator(g_pGlobals->m_sTmpDir.ToStdString()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(RowTransferTest, PasteBringsAttachmentsFromAnotherSafeOnly)
{
    Open(m_home);
    const std::string sLoan = GuidOf("Loan");
    Attach("att-1", sLoan);
    SelectAll();
    Command(ID_vhCOPY);
    {
        wxClipboardLocker oLock;
        ASSERT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("Strata::CTcpDataTreeItem")));
    }

    // Into the same safe: the records stay three, their attachment is not stored again.
    g_oDbh.Do("delete from vh_attach;");
    const std::string sKey = SelectNewCategory("Pasted");
    Command(ID_vhPASTE);
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 3);
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 0);
    EXPECT_EQ(Model()->GetCount(), 3u);

    PressEscape();
    Open(m_other);
    Command(ID_vhPASTE);
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 4);
    EXPECT_EQ(Count("select count(*) as n from vh_attach where parent_guid='" + sLoan + "';"), 1);
}

TEST_F(RowTransferTest, CopiedRecordsLeaveTheClipboardAfterTheTimeUnlessReplaced)
{
    Open(m_home);
    SelectAll();
    vhSetSecretClearAfter(200);
    Command(ID_vhCOPY);
    ASSERT_TRUE(ClipboardHasRecords());
    {
        wxClipboardLocker oLock;
        EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("x-kde-passwordManagerHint")));
    }
    for (int i = 0; i < 50 && ClipboardHasRecords(); ++i)
        RunTimers(100);
    EXPECT_FALSE(ClipboardHasRecords());

    // Something the user copied meanwhile stays.
    Command(ID_vhCOPY);
    {
        wxClipboardLocker oLock;
        wxTheClipboard->SetData(new wxTextDataObject("mine"));
    }
    RunTimers(600);
    wxTextDataObject oText;
    {
        wxClipboardLocker oLock;
        ASSERT_TRUE(wxTheClipboard->GetData(oText));
    }
    EXPECT_EQ(oText.GetText(), "mine");

    // Without a time they outlast the safe (to be pasted into another), not the program.
    vhSetSecretClearAfter(0);
    Command(ID_vhCOPY);
    PressEscape();
    EXPECT_TRUE(ClipboardHasRecords());
    CloseFrame();
    EXPECT_FALSE(ClipboardHasRecords());
}

TEST_F(RowTransferTest, TheCategoryMenuSavesTheCategorysRecordsAndLoadsIntoIt)
{
    Open(m_home);
    const std::string sKey = SelectNewCategory("Money");
    Strata::CTcpDataTreeItem container;
    g_f_MakeRowContainer({GuidOf("Loan"), GuidOf("Visa")}, container);
    g_f_FileRowContainer(container, sKey, "Money", false);
    const fs::path file = m_dir / "money.vhrows";
    AnswerPassword("");
    vhModalTest::PushText(wxString::FromUTF8(file.string()));
    TreeCommand(ID_vhSAVE_ROWS_FROM_CATEGORY);
    ASSERT_TRUE(fs::exists(file));

    PressEscape();
    Open(m_other);
    SelectNewCategory("Imported");
    vhModalTest::PushText(wxString::FromUTF8(file.string()));
    TreeCommand(ID_vhLOAD_ROWS_TO_CATEGORY);
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 3);
    EXPECT_EQ(Model()->GetCount(), 2u);  // the two of the category, filed under this one
}

}  // namespace
