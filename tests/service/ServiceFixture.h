#pragma once
// vhService as a child process on 127.0.0.1 (any free port) with a certificate made at
// test time, a data folder of its own, and the program's web client pointed at it through
// the CaFile option. Builds on the two copies of one safe of the sync tests: the open safe
// and its other copy play two machines of one user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../sync/SyncFixture.h"
#include "../sync/TlsTestServer.h"
#include "store/vhGlobals.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncRows.h"
#include "sync/vhSyncSql.h"
#include "sync/vhWebClient.h"

namespace vhtest {

// The service process: started in the constructor, ended (SIGTERM, then waited for) in the
// destructor.
class CServiceProcess {
public:
    CServiceProcess(const std::filesystem::path& data, const std::filesystem::path& cert,
                    const std::filesystem::path& key)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        m_nPid = fork();
        if (m_nPid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execl(VH_SERVICE_EXE, VH_SERVICE_EXE, "--data", data.c_str(), "--listen", "127.0.0.1:0",
                  "--cert", cert.c_str(), "--key", key.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The first line tells the port: "vhService listening on https://127.0.0.1:N/".
        std::string sLine;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            sLine += c;
        close(fds[0]);
        const size_t nAt = sLine.rfind(':');
        if (nAt == std::string::npos)
            throw std::runtime_error("vhService did not start: '" + sLine + "'");
        m_nPort = std::stoi(sLine.substr(nAt + 1));
    }
    ~CServiceProcess()
    {
        kill(m_nPid, SIGTERM);
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
    }
    std::string Url() const { return "https://localhost:" + std::to_string(m_nPort) + "/"; }

private:
    pid_t m_nPid = -1;
    int m_nPort = 0;
};

inline void WritePem(const std::filesystem::path& p, EVP_PKEY* pKey, X509* pCert)
{
    FILE* f = std::fopen(p.c_str(), "w");
    const bool bOk =
        f && (pKey ? PEM_write_PrivateKey(f, pKey, nullptr, nullptr, 0, nullptr, nullptr)
                   : PEM_write_X509(f, pCert)) == 1;
    if (f)
        std::fclose(f);
    if (!bOk)
        throw std::runtime_error("cannot write " + p.string());
}

class ServiceTest : public TwoCopiesTest {
protected:
    static constexpr const char* kEmail = "ann@example.com";
    static constexpr const char* kPasswd = "account-pw";

    void SetUp() override
    {
        TwoCopiesTest::SetUp();
        m_data = MakeTempDir("vh-service-");
        const CTestAuthority oAuthority("vhService test authority");
        const STlsIdentity oServer = oAuthority.Issue("DNS:localhost,IP:127.0.0.1");
        m_tls = MakeTempDir("vh-service-tls-");
        WritePem(m_tls / "cert.pem", nullptr, oServer.pCert);
        WritePem(m_tls / "key.pem", oServer.pKey, nullptr);
        oAuthority.WritePem((m_tls / "ca.pem").string());
        g_pGlobals->SetOption("CaFile", wxString::FromUTF8((m_tls / "ca.pem").string()));
    }
    void TearDown() override
    {
        m_pService.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
        std::filesystem::remove_all(m_tls, ec);
        TwoCopiesTest::TearDown();
    }

    // Starts the service; settings go into service.ini first.
    void Start(const std::string& sIni = "")
    {
        if (!sIni.empty())
            WriteFile(m_data / "service.ini", sIni);
        m_pService =
            std::make_unique<CServiceProcess>(m_data, m_tls / "cert.pem", m_tls / "key.pem");
    }
    std::unique_ptr<CvhWebClient> Client() const
    {
        return std::make_unique<CvhWebClient>(m_pService->Url());
    }
    void Register(const std::string& sEmail = kEmail)
    {
        std::string sMess;
        ASSERT_TRUE(Client()->RegNewUser("Ann", sEmail, kPasswd, &sMess)) << sMess;
    }
    // The safe group of the open safe for the account.
    SvhWebSafeAuth Auth(const std::string& sEmail = kEmail) const
    {
        SvhWebSafeAuth o;
        o.sEmail = sEmail;
        o.sPasswd = kPasswd;
        o.sDbPasswd = "pw";
        o.sDbPasswdSha = m_pInfo()->GetChildText("PasswdSha");
        o.sSafeId = m_sId;
        return o;
    }
    // Stores the open safe's two files on the service.
    void Upload()
    {
        SvhWebSafeAuth o = Auth();
        ASSERT_TRUE(Client()->SendPackSafe(o, ReadFile(InfoFile(m_sId)), ReadFile(DbFile(m_sId))));
    }

    // One table both ways between a copy and the service, as the web sync does: the
    // service's rows that win come in first, then the copy's rows that win go out.
    static void SyncTable(CvhWebClient& oClient, SvhWebSafeAuth& oAuth, DBIpp::CDbh& oDbh,
                          const std::string& sTable)
    {
        auto pInfo = oClient.GetAllRowsMapInfo(oAuth);
        ASSERT_EQ("1", pInfo->GetChildText("SafeExists"));
        CvhSyncMap oRemote, oLocal;
        g_f_Web_TreeToMap(*pInfo->FindChild("AllRowsMapInfo")->FindChild(sTable), oRemote);
        g_f_Sync_LoadMap(oDbh, sTable, oLocal);

        Strata::CTcpDataTreeItem oDiff;
        oDiff.SetName("oMapDiff from web");
        g_f_Sync_DiffMaps(oDiff, oRemote, oLocal);
        if (oDiff.GetFirstChild()) {
            auto pRows = oClient.GetRowsFromTab(oAuth, sTable, *MapOf(oRemote, oDiff, "GetGuids"));
            ASSERT_TRUE(g_f_Sync_SaveRows(*pRows->FindChild("RowsMap"), oDbh, sTable, oDiff, true));
        }
        g_f_Sync_LoadMap(oDbh, sTable, oLocal);
        oDiff.SetName("oMapDiff from Local");
        g_f_Sync_DiffMaps(oDiff, oLocal, oRemote);
        if (oDiff.GetFirstChild()) {
            Strata::CTcpDataTreeItem oRows;
            oRows.SetName("RowsFull");
            g_f_Sync_LoadRows(oDbh, sTable, g_f_Sync_Guids(oDiff), &oRows);
            oClient.SendRowsForSave(oAuth, sTable, *MapOf(oLocal, oDiff, "SendGuids"), oRows);
        }
    }
    static void Sync(CvhWebClient& oClient, SvhWebSafeAuth& oAuth, DBIpp::CDbh& oDbh)
    {
        for (const char* szTable : vhWeb::kSyncTables)
            SyncTable(oClient, oAuth, oDbh, szTable);
    }
    // The entries of the map that the difference list names, in tree form.
    static std::unique_ptr<Strata::CTcpDataTreeItem> MapOf(const CvhSyncMap& oMap,
                                                           const Strata::CTcpDataTreeItem& oDiff,
                                                           const char* szName)
    {
        CvhSyncMap oPart;
        for (const std::string& s : g_f_Sync_Guids(oDiff)) {
            CvhSyncKey k;
            if (oMap.Find(s, &k))
                oPart.Add(k.m_sGuid, k.m_sSha1, k.m_sLastUpdate, k.m_sIsDeleted);
        }
        auto p = std::make_unique<Strata::CTcpDataTreeItem>();
        p->SetName(szName);
        g_f_Web_MapToTree(oPart, p.get());
        return p;
    }
    // The guids of the service's map of a table.
    std::vector<std::string> RemoteGuids(const std::string& sTable)
    {
        SvhWebSafeAuth o = Auth();
        auto p = Client()->GetAllRowsMapInfo(o);
        return g_f_Web_TreeGuids(*p->FindChild("AllRowsMapInfo")->FindChild(sTable));
    }
    // The message files of the outbox.
    std::vector<std::string> Outbox() const
    {
        std::vector<std::string> a;
        if (std::filesystem::exists(m_data / "outbox"))
            for (const auto& e : std::filesystem::directory_iterator(m_data / "outbox"))
                a.push_back(ReadFile(e.path()));
        return a;
    }

    std::filesystem::path m_data;
    std::filesystem::path m_tls;
    std::unique_ptr<CServiceProcess> m_pService;

private:
    const Strata::CTcpDataTreeItem* m_pInfo() const
    {
        return const_cast<ServiceTest*>(this)->Listed(m_sId);
    }
};

}  // namespace vhtest
