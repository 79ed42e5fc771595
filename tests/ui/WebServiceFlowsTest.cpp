// The program's web flows end to end against vhService on 127.0.0.1: the web sync dialog
// with a copy on the service keyed under another password, and the login panel's request
// to mail a safe's password hint.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/htmllbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

#include "../service/ServiceProcess.h"
#include "SafeViewFixture.h"
#include "UiDriving.h"
#include "store/vhRowStore.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeObj.h"
#include "sync/vhSyncSql.h"
#include "sync/vhSyncWeb.h"
#include "sync/vhWebClient.h"
#include "sync/vhWebProtocol.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgRestoreWeb.h"
#include "ui/vhDlgSyncWeb.h"
#include "zel-lib/src/zelComboAuto.h"

namespace {

constexpr const char* kEmail = "ann@example.com";
constexpr const char* kAccountPasswd = "account-pw";

class WebServiceFlowsTest : public vhtest::SafeViewTest {
protected:
    void SetUp() override
    {
        SafeViewTest::SetUp();
        m_pHost = std::make_unique<vhtest::CServiceHost>();
        g_pGlobals->SetOption("WebServiceUrl", wxString::FromUTF8(m_pHost->Url()));
        g_pGlobals->SetOption("CaFile", wxString::FromUTF8(m_pHost->CaFile().string()));
        std::string sMess;
        ASSERT_TRUE(Client().RegNewUser("Ann", kEmail, kAccountPasswd, &sMess)) << sMess;
    }
    void TearDown() override
    {
        SafeViewTest::TearDown();
        m_pHost.reset();
    }

    CvhWebClient Client() const { return CvhWebClient(m_pHost->Url()); }
    std::string SafeFile(const std::string& id) { return Read("safes/" + id + ".dat"); }
    std::string BaseFile(const std::string& id) { return Read("base/" + id + ".base"); }
    // The safe group for the safe keyed under sDbPasswd.
    SvhWebSafeAuth Auth(const std::string& id, const std::string& sDbPasswd)
    {
        Strata::CTcpDataTreeItem oInfo;
        g_f_LoadSafeInfo(wxString::FromUTF8((m_dir / "safes" / (id + ".dat")).string()), &oInfo);
        SvhWebSafeAuth o;
        o.sEmail = kEmail;
        o.sPasswd = kAccountPasswd;
        o.sDbPasswd = sDbPasswd;
        o.sDbPasswdSha = g_f_PasswordCheck(sDbPasswd, oInfo.GetChildText("k"));
        o.sSafeId = id;
        return o;
    }
    // Stores the safe's two files, as they are on disk now, on the service.
    void Upload(const std::string& id, const std::string& sDbPasswd)
    {
        SvhWebSafeAuth o = Auth(id, sDbPasswd);
        ASSERT_TRUE(Client().SendPackSafe(o, SafeFile(id), BaseFile(id)));
    }
    // Adds a note to the open safe; returns its guid.
    static std::string AddNote(const std::string& sHeader)
    {
        Strata::CTcpDataTreeItem rec;
        MakeNewRecord(rec, "Note", "");
        SetRowHeader(rec, sHeader);
        EXPECT_TRUE(StoreRecord(rec, true));
        return rec.FindChild("Row")->GetChildText("guid");
    }
    static bool HasRow(DBIpp::CDbh& oDbh, const std::string& sGuid)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_Sync_QueryRows(oDbh, "select guid from vh_row where guid=" + g_f_SqlLiteral(sGuid),
                           &rows);
        return rows.FindChild("Row") != nullptr;
    }

    // Lets events through until the condition holds (or 60 seconds have passed: every call
    // to the service checks the account's password with a deliberately slow hash).
    static bool WaitFor(const std::function<bool()>& fnDone) { return vhtest::WaitFor(fnDone, 60); }

    std::unique_ptr<vhtest::CServiceHost> m_pHost;
};

// The other computer uploaded the safe with a note of its own; this one changed the safe's
// password since. The sync asks for the password the service holds the safe under, offers
// that copy's hint on the third wrong one, and with the right one the run goes through.
TEST_F(WebServiceFlowsTest, AServiceCopyUnderAnotherPasswordIsReachedWithTheRightOne)
{
    const std::string id = MakeSafe("Home", Notes(1));
    const std::string sInfoHere = SafeFile(id), sBaseHere = BaseFile(id);
    StartFrame();
    Open(id);
    const std::string sWebGuid = AddNote("From the other computer");
    Upload(id, "pw1");
    PressEscape();
    ASSERT_FALSE(m_pFrame->IsSafeOpen());
    // Back to this computer's files, without that note.
    Write("safes/" + id + ".dat", sInfoHere);
    Write("base/" + id + ".base", sBaseHere);
    Open(id);
    ASSERT_FALSE(HasRow(g_oDbh, sWebGuid));
    ChangePassword("pw2", "a new hint");
    const std::string sLocalGuid = AddNote("From this computer");
    g_f_Web_RememberAccount({kEmail, kAccountPasswd});

    CvhDlgSyncWeb dlg(m_pFrame->GetDbFrame());
    vhModalTest::PushDialog([&](wxDialog* p) {
        vhtest::Click(p->FindWindow("SyncButton"));
        EXPECT_TRUE(WaitFor([&] {
            return vhtest::SyncLogOf(p).Contains(g_f_Text("msg-Sync-Ok")) ||
                   vhtest::SyncLogOf(p).Contains(g_f_Text("msg-Sync-Failded"));
        })) << vhtest::SyncLogOf(p);
        EXPECT_TRUE(WaitFor([&] { return !dlg.IsRunning(); }));
        // A second run of the dialog uses the confirmed password without asking again.
        const wxString sBefore = vhtest::SyncLogOf(p);
        vhtest::Click(p->FindWindow("SyncButton"));
        EXPECT_TRUE(WaitFor([&] {
            return vhtest::SyncLogOf(p).Mid(sBefore.length()).Contains(g_f_Text("msg-Sync-Ok"));
        })) << vhtest::SyncLogOf(p);
        EXPECT_TRUE(WaitFor([&] { return !dlg.IsRunning(); }));
        vhtest::Click(p->FindWindow("SyncClose"));
    });
    std::vector<std::string> aTips;
    bool bStayedOpen = true;
    vhModalTest::PushDialog([&](wxDialog* p) {
        auto* pPassword = wxDynamicCast(p->FindWindow("RemotePassword"), wxTextCtrl);
        if (!pPassword) {
            ADD_FAILURE() << "no password field";
            p->EndModal(wxID_CANCEL);
            return;
        }
        // The password of this copy is the likeliest mistake.
        for (const char* szWrong : {"pw2", "pw", "pw3"}) {
            vhResetLastTip();
            pPassword->ChangeValue(szWrong);
            vhtest::Click(p->FindWindow(wxID_OK));
            aTips.push_back(vhLastTip().ToStdString(wxConvUTF8));
            bStayedOpen = bStayedOpen && p->IsModal();
        }
        pPassword->ChangeValue("pw1");
        vhtest::Click(p->FindWindow(wxID_OK));
        if (p->IsModal()) {
            ADD_FAILURE() << "the right password was refused";
            p->EndModal(wxID_CANCEL);
        }
    });
    dlg.ShowModal();
    Flush();

    const wxString sLog = vhtest::SyncLogOf(&dlg);
    EXPECT_TRUE(bStayedOpen);
    const std::string sWrong = g_f_Text("msg-Incorrect-password").ToStdString(wxConvUTF8);
    EXPECT_EQ(aTips, (std::vector<std::string>{sWrong, sWrong, "the hint"}));
    // Asked once; the confirmed password serves every later call.
    const auto& calls = vhModalTest::Calls();
    EXPECT_EQ(1, std::count_if(calls.begin(), calls.end(), [](const vhModalTest::Call& c) {
                  return c.sText == "DlgGetRemotePass";
              }));
    EXPECT_TRUE(sLog.Contains("End Web Sync.")) << sLog;
    EXPECT_TRUE(sLog.Contains(g_f_Text("msg-Sync-Ok"))) << sLog;
    EXPECT_TRUE(HasRow(g_oDbh, sWebGuid)) << sLog;
    SvhWebSafeAuth oService = Auth(id, "pw1");
    auto pMaps = Client().GetAllRowsMapInfo(oService);
    ASSERT_EQ("1", pMaps->GetChildText("SafeExists"));
    const std::vector<std::string> aRemote =
        g_f_Web_TreeGuids(*pMaps->FindChild("AllRowsMapInfo")->FindChild("vh_row"));
    EXPECT_NE(std::find(aRemote.begin(), aRemote.end(), sLocalGuid), aRemote.end());
}

// After three wrong passwords the user lets the service mail the safe's hint: it goes to
// the address stored with the safe.
TEST_F(WebServiceFlowsTest, TheLoginPanelsHintRequestIsMailedByTheService)
{
    const std::string id = CreateSafe("Home", "Ann", kEmail, "bob@example.com", "pw1",
                                      "\xd0\xba\xd0\xbe\xd1\x82 Tom");  // "кот Tom"
    g_f_CloseSafe();
    Upload(id, "pw1");
    StartFrame();
    ChooseSafe(id);
    vhModalTest::PushAnswer(wxYES);
    for (int i = 0; i < 3; ++i)
        EnterPassword("wrong");
    EXPECT_EQ(vhLastTip(), vhTextWith("lbl-Sended-passwd-hint", kEmail));
    const std::vector<std::string> aMail = m_pHost->Outbox();
    ASSERT_EQ(1u, aMail.size());
    EXPECT_NE(std::string::npos, aMail[0].find("To: ann@example.com, bob@example.com\r\n"))
        << aMail[0];
    EXPECT_NE(std::string::npos, aMail[0].find(": \xd0\xba\xd0\xbe\xd1\x82 Tom\r\n")) << aMail[0];
    EXPECT_FALSE(m_pFrame->IsSafeOpen());
}

// The restore lists the account's safes; one on this computer already is refused before
// anything is downloaded, and the other comes back whole.
TEST_F(WebServiceFlowsTest, TheRestoreBringsBackASafeAndLeavesOneThatIsHere)
{
    const std::string idHere = MakeSafe("Home", Notes(1));
    g_f_CloseSafe();
    Upload(idHere, "pw1");
    const std::string idAway = MakeSafe("Away", Notes(2));
    g_f_CloseSafe();
    Upload(idAway, "pw1");
    const std::string sInfoAway = SafeFile(idAway), sBaseAway = BaseFile(idAway);
    const std::string sBaseHere = BaseFile(idHere);
    std::filesystem::remove(m_dir / "safes" / (idAway + ".dat"));
    std::filesystem::remove(m_dir / "base" / (idAway + ".base"));
    StartFrame();

    CvhDlgRestoreWeb dlg(m_pFrame);
    vhModalTest::PushDialog([&](wxDialog* p) {
        dynamic_cast<CzelComboAuto*>(p->FindWindow("ComboAuto_ac_web_account"))->SetValue(kEmail);
        wxDynamicCast(p->FindWindow("Passwd"), wxTextCtrl)->SetValue(kAccountPasswd);
        vhtest::Click(p, "GetSafes");
        auto* pList = wxDynamicCast(p->FindWindow("WebSafes"), wxSimpleHtmlListBox);
        ASSERT_EQ(pList->GetCount(), 2u);
        const auto guidAt = [&](unsigned n) {
            return static_cast<Strata::CTcpDataTreeItem*>(pList->GetClientData(n))
                ->GetChildText("dbguid");
        };
        const unsigned nHere = guidAt(0) == idHere ? 0 : 1;
        EXPECT_TRUE(pList->GetString(nHere).Contains("#cccccc"));
        EXPECT_FALSE(pList->GetString(1 - nHere).Contains("#cccccc"));

        pList->SetSelection(static_cast<int>(nHere));
        vhModalTest::Reset();
        vhtest::Click(p->FindWindow(wxID_OK));
        ASSERT_TRUE(p->IsModal());
        ASSERT_EQ(vhModalTest::Calls().size(), 1u);
        EXPECT_EQ(vhModalTest::Calls()[0].sText, g_f_Text("msg-Need-Select-Safe"));

        pList->SetSelection(static_cast<int>(1 - nHere));
        vhtest::Click(p->FindWindow(wxID_OK));
        if (p->IsModal())
            p->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.GetDbguid(), idAway);
    EXPECT_EQ(SafeFile(idAway), sInfoAway);
    EXPECT_EQ(BaseFile(idAway), sBaseAway);
    EXPECT_EQ(BaseFile(idHere), sBaseHere);
}

}  // namespace
