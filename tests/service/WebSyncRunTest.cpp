// The web sync run and the web restore of the program, end to end against vhService: the
// open safe is one machine, its other copy (synced through the service by the fixture's
// helper) the second.
#include <algorithm>
#include <functional>

#include "ServiceFixture.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncWeb.h"

namespace vhtest {
namespace {

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// The names of the files in the program folder's safes, base and temporary folders.
std::vector<std::string> FilesIn(const std::filesystem::path& home)
{
    std::vector<std::string> v;
    for (const char* szDir : {"safes", "base", "tmp_files"})
        if (std::filesystem::exists(home / szDir))
            for (const auto& e : std::filesystem::directory_iterator(home / szDir))
                v.push_back(e.path().string());
    std::sort(v.begin(), v.end());
    return v;
}

class WebSyncRunTest : public ServiceTest {
protected:
    // The run as the dialog and the command line make it, for the open safe.
    bool Run(const SvhWebSyncOptions& oOptions, EvhWebSync* pDone,
             const CvhWebClient::FnRemotePassword& fn = {})
    {
        m_oAuth = OpenSafeAuth("pw");
        return g_f_Web_Sync(*m_pClient, m_oAuth, oOptions, fn, pDone);
    }
    // The fixture's listings replace the info item the open safe points at: point it at
    // the current one first.
    SvhWebSafeAuth OpenSafeAuth(const std::string& sDbPasswd)
    {
        g_pGlobals->m_pCurSafeInfo = Listed(m_sId);
        return g_f_Web_OpenSafeAuth({kEmail, kPasswd}, sDbPasswd);
    }
    void SetUp() override
    {
        ServiceTest::SetUp();
        Start();
        Register();
        m_pClient = Client();
    }

    std::unique_ptr<CvhWebClient> m_pClient;
    SvhWebSafeAuth m_oAuth;
};

TEST_F(WebSyncRunTest, ASafeTheServiceLacksIsUploadedOnlyWhenSendingIsOn)
{
    SyncRecorder oLog;
    SvhWebSyncOptions oNoSend;
    oNoSend.bSend = false;
    EvhWebSync eDone = EvhWebSync::kSynced;
    EXPECT_TRUE(Run(oNoSend, &eDone)) << oLog.All();
    EXPECT_EQ(EvhWebSync::kNotFound, eDone);
    EXPECT_TRUE(Has(oLog.m_aLog, "Safe '" + m_sId + "' not found on server")) << oLog.All();
    EXPECT_FALSE(Has(oLog.m_aLog, "Send safe files to web"));
    SvhWebSafeAuth o = Auth();
    EXPECT_EQ("0", Client()->GetAllRowsMapInfo(o)->GetChildText("SafeExists"));

    EXPECT_TRUE(Run(SvhWebSyncOptions(), &eDone)) << oLog.All();
    EXPECT_EQ(EvhWebSync::kUploaded, eDone);
    EXPECT_TRUE(Has(oLog.m_aLog, "Server story files")) << oLog.All();
    EXPECT_EQ("1", Client()->GetAllRowsMapInfo(o)->GetChildText("SafeExists"));

    // The account that worked is kept with the safe.
    Strata::CTcpDataTreeItem oAccounts;
    g_f_Web_SavedAccounts(&oAccounts);
    ASSERT_TRUE(oAccounts.GetFirstChild());
    EXPECT_EQ(kEmail, oAccounts.GetFirstChild()->GetChildText("name"));
    EXPECT_EQ(kPasswd, oAccounts.GetFirstChild()->GetChildText("passwd"));
    EXPECT_EQ(1, oAccounts.CountChilds(kEmail));
}

TEST_F(WebSyncRunTest, EditsOnBothMachinesMeetThroughTheService)
{
    Put(Local(), "c", {{"FirstName", "Carl"}}, "2024-01-01 10:00:00");
    EvhWebSync eDone;
    ASSERT_TRUE(Run(SvhWebSyncOptions(), &eDone));
    ASSERT_EQ(EvhWebSync::kUploaded, eDone);

    // The second machine adds Bob; this one adds Ann and edits Carl.
    SvhWebSafeAuth oOther = Auth();
    Sync(*Client(), oOther, Other());
    Put(Other(), "b", {{"FirstName", "Bob"}}, "2024-01-02 12:00:00");
    Sync(*Client(), oOther, Other());
    Put(Local(), "a", {{"FirstName", "Ann"}}, "2024-01-02 12:00:00");
    Put(Local(), "c", {{"FirstName", "Carla"}}, "2024-01-02 12:00:00");

    SyncRecorder oLog;
    ASSERT_TRUE(Run(SvhWebSyncOptions(), &eDone)) << oLog.All();
    EXPECT_EQ(EvhWebSync::kSynced, eDone);
    EXPECT_EQ(Column(Other(), "b", "sha1"), Column(Local(), "b", "sha1"));
    EXPECT_EQ(1, g_oSyncCounters.m_oRows.m_nReceivedNew);
    EXPECT_EQ(1, g_oSyncCounters.m_oRows.m_nSentNew);
    EXPECT_EQ(1, g_oSyncCounters.m_oRows.m_nSentUpdated);
    EXPECT_TRUE(Has(oLog.m_aLog, "End Web Sync.")) << oLog.All();
    Sync(*Client(), oOther, Other());
    EXPECT_EQ(Column(Local(), "a", "sha1"), Column(Other(), "a", "sha1"));

    // A receive-only run sends nothing.
    Put(Local(), "d", {{"FirstName", "Dora"}}, "2024-01-03 12:00:00");
    Put(Other(), "e", {{"FirstName", "Emil"}}, "2024-01-03 12:00:00");
    Sync(*Client(), oOther, Other());
    SvhWebSyncOptions oReceiveOnly;
    oReceiveOnly.bSend = false;
    ASSERT_TRUE(Run(oReceiveOnly, &eDone));
    EXPECT_FALSE(Has(RemoteGuids("vh_row"), "d"));
    EXPECT_EQ(Column(Other(), "e", "sha1"), Column(Local(), "e", "sha1"));
}

// A list kept by an earlier version names every account "account"; later ones are named
// by their e-mail.
TEST_F(WebSyncRunTest, EverySavedAccountIsKeptAndListed)
{
    Strata::CTcpDataTreeItem oOld;
    oOld.SetName("ac_web_account");
    for (const char* szName : {"ann@example.com", "bob@example.com"}) {
        Strata::CTcpDataTreeItem* p = oOld.AddChild("account");
        p->SetChildText("name", szName);
        p->SetChildText("passwd", "old");
    }
    SetConf("ac_web_account", oOld);
    for (const SvhWebAccount& o :
         {SvhWebAccount{"cy@example.com", "three"}, SvhWebAccount{"bob@example.com", "two-new"}})
        g_f_Web_RememberAccount(o);
    Strata::CTcpDataTreeItem oAccounts;
    g_f_Web_SavedAccounts(&oAccounts);
    std::vector<std::string> aListed;
    for (const Strata::CTcpDataTreeItem* p = oAccounts.GetFirstChild(); p; p = p->GetNext())
        aListed.push_back(p->GetChildText("name") + " " + p->GetChildText("passwd"));
    EXPECT_EQ((std::vector<std::string>{"ann@example.com old", "bob@example.com two-new",
                                        "cy@example.com three"}),
              aListed);
}

// Records both machines and the service hold already: later edits on either machine
// replace the service's copies and reach the other machine. Several rows go in one call,
// edits beside a new record.
TEST_F(WebSyncRunTest, EditsOfRecordsTheServiceHoldsReachTheServiceAndTheOtherMachine)
{
    Put(Local(), "b", {{"FirstName", "Bert"}}, "2024-01-01 10:00:00");
    Put(Local(), "c", {{"FirstName", "Carl"}}, "2024-01-01 10:00:00");
    EvhWebSync eDone;
    ASSERT_TRUE(Run(SvhWebSyncOptions(), &eDone));
    ASSERT_EQ(EvhWebSync::kUploaded, eDone);
    SvhWebSafeAuth oOther = Auth();
    Sync(*Client(), oOther, Other());
    ASSERT_EQ("Carl", Fields(Other(), "c")->GetChildText("FirstName"));

    // Each record as the service's map and the receiving machine have it, against the
    // machine it came from.
    auto expectArrived = [&](DBIpp::CDbh& oFrom, DBIpp::CDbh& oTo,
                             std::initializer_list<const char*> guids) {
        SvhWebSafeAuth o = Auth();
        auto pMaps = Client()->GetAllRowsMapInfo(o);
        CvhSyncMap oRemote;
        g_f_Web_TreeToMap(*pMaps->FindChild("AllRowsMapInfo")->FindChild("vh_row"), oRemote);
        for (const char* szGuid : guids) {
            CvhSyncKey k;
            ASSERT_TRUE(oRemote.Find(szGuid, &k)) << szGuid;
            EXPECT_EQ(Column(oFrom, szGuid, "sha1"), std::string(k.m_sSha1)) << szGuid;
            EXPECT_EQ(Column(oFrom, szGuid, "last_update"), std::string(k.m_sLastUpdate)) << szGuid;
            EXPECT_EQ(Column(oFrom, szGuid, "sha1"), Column(oTo, szGuid, "sha1")) << szGuid;
            EXPECT_EQ(Fields(oFrom, szGuid)->GetChildText("FirstName"),
                      Fields(oTo, szGuid)->GetChildText("FirstName"))
                << szGuid;
        }
    };

    // Edited and added here, sent by the sync run.
    Put(Local(), "a", {{"FirstName", "Ann"}}, "2024-01-02 12:00:00");
    Put(Local(), "b", {{"FirstName", "Berta"}}, "2024-01-02 12:00:00");
    Put(Local(), "c", {{"FirstName", "Carla"}}, "2024-01-02 12:00:00");
    SyncRecorder oLog;
    ASSERT_TRUE(Run(SvhWebSyncOptions(), &eDone)) << oLog.All();
    EXPECT_EQ(1, g_oSyncCounters.m_oRows.m_nSentNew);
    EXPECT_EQ(2, g_oSyncCounters.m_oRows.m_nSentUpdated);
    Sync(*Client(), oOther, Other());
    expectArrived(Local(), Other(), {"a", "b", "c"});

    // Edited and added on the other machine, sent by the fixture's helper, taken by the
    // sync run.
    Put(Other(), "b", {{"FirstName", "Bertha"}}, "2024-01-03 12:00:00");
    Put(Other(), "c", {{"FirstName", "Carlotta"}}, "2024-01-03 12:00:00");
    Put(Other(), "d", {{"FirstName", "Dora"}}, "2024-01-03 12:00:00");
    Sync(*Client(), oOther, Other());
    ASSERT_TRUE(Run(SvhWebSyncOptions(), &eDone)) << oLog.All();
    EXPECT_EQ(1, g_oSyncCounters.m_oRows.m_nReceivedNew);
    EXPECT_EQ(2, g_oSyncCounters.m_oRows.m_nReceivedUpdated);
    expectArrived(Other(), Local(), {"b", "c", "d"});
    EXPECT_EQ("Carlotta", Fields(Local(), "c")->GetChildText("FirstName"));
}

TEST_F(WebSyncRunTest, TheServicesPasswordIsAskedOnceAndServesTheWholeRun)
{
    Upload();
    Put(Local(), "a", {{"FirstName", "Ann"}}, "2024-01-02 12:00:00");
    SvhWebSafeAuth oOther = Auth();
    Put(Other(), "b", {{"FirstName", "Bob"}}, "2024-01-02 12:00:00");
    Sync(*Client(), oOther, Other());

    // This machine's password changed since the upload.
    m_oAuth = OpenSafeAuth("newer");
    m_oAuth.sDbPasswdSha = std::string(40, '0');
    int nAsked = 0;
    SyncRecorder oLog;
    const bool bOk =
        g_f_Web_Sync(*m_pClient, m_oAuth, SvhWebSyncOptions(),
                     [&](const std::string&, const std::string& sHint, std::string* p) {
                         ++nAsked;
                         EXPECT_EQ("hint", sHint);
                         *p = "pw";
                         return true;
                     });
    EXPECT_TRUE(bOk) << oLog.All();
    EXPECT_EQ(1, nAsked);
    EXPECT_TRUE(Has(RemoteGuids("vh_row"), "a"));
    EXPECT_EQ(Column(Other(), "b", "sha1"), Column(Local(), "b", "sha1"));

    // Giving up ends the run with the service's message and nothing moved.
    Put(Local(), "z", {{"FirstName", "Zoe"}}, "2024-01-03 12:00:00");
    m_oAuth = OpenSafeAuth("newer");
    m_oAuth.sDbPasswdSha = std::string(40, '0');
    oLog.m_aLog.clear();
    EXPECT_FALSE(
        g_f_Web_Sync(*m_pClient, m_oAuth, SvhWebSyncOptions(),
                     [](const std::string&, const std::string&, std::string*) { return false; }));
    EXPECT_TRUE(Has(oLog.m_aLog, "NotEq PasswdSha")) << oLog.All();
    EXPECT_FALSE(Has(RemoteGuids("vh_row"), "z"));
}

// A service of the test's own for answers vhService never gives.
class WebRestoreAnswerTest : public WebSyncRunTest {
protected:
    // Serves oAnswer to every call.
    std::unique_ptr<CTlsTestServer> Serve(Strata::CTcpDataTreeObj& oAnswer)
    {
        const std::string sBody = g_f_Web_AnswerBytes(oAnswer);
        m_pAuthority = std::make_unique<CTestAuthority>("fake service authority");
        m_pIdentity =
            std::make_unique<STlsIdentity>(m_pAuthority->Issue("DNS:localhost,IP:127.0.0.1"));
        m_pAuthority->WritePem((m_tls / "fake-ca.pem").string());
        g_pGlobals->SetOption("CaFile", wxString::FromUTF8((m_tls / "fake-ca.pem").string()));
        const std::string sHttp =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" +
            sBody;
        return std::make_unique<CTlsTestServer>(
            *m_pIdentity, [sHttp](SSL* pSsl, const std::string&) { TlsSend(pSsl, sHttp); });
    }
    std::unique_ptr<CTestAuthority> m_pAuthority;
    std::unique_ptr<STlsIdentity> m_pIdentity;
};

TEST_F(WebRestoreAnswerTest, ARestoreWithoutBothFilesOrOfAnotherSafeWritesNothing)
{
    const std::string sInfo = ReadFile(InfoFile(m_sId));
    const std::string sOtherId = "other-safe";
    struct Case {
        const char* szWhat;
        bool bInfo, bBase;
        std::string sAsked;
    } const cases[] = {
        {"no BaseFile", true, false, sOtherId},
        {"no SafeFile", false, true, sOtherId},
        {"files of another safe", true, true, sOtherId},
        {"a dbguid that is a path", true, true, "../other-safe"},
    };
    const std::vector<std::string> aBefore = FilesIn(m_dir);
    for (const Case& c : cases) {
        auto pAnswer = g_f_Web_NewRequest("GetPackSafe");
        pAnswer->SetChildText("Status", "OK");
        Strata::CTcpDataTreeItem* pFiles = pAnswer->AddChild("BinFiles");
        if (c.bInfo)
            pFiles->SetChildBinary("SafeFile", static_cast<int>(sInfo.size()), sInfo.data());
        if (c.bBase)
            pFiles->SetChildBinary("BaseFile", 5, "bytes");
        auto pServer = Serve(*pAnswer);
        CvhWebClient oClient(pServer->Url("/"));
        const std::string sError = ErrorOf([&] {
            g_f_Web_RestoreSafe(oClient, {kEmail, kPasswd}, c.sAsked);
        });
        EXPECT_NE("<no exception>", sError) << c.szWhat;
        EXPECT_EQ(aBefore, FilesIn(m_dir)) << c.szWhat << ": " << sError;
    }
}

}  // namespace
}  // namespace vhtest
