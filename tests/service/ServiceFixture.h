#pragma once
// vhService (ServiceProcess.h) with a data folder of its own, and the program's web client
// pointed at it through the CaFile option. Builds on the two copies of one safe of the sync
// tests: the open safe and its other copy play two machines of one user.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../sync/SyncFixture.h"
#include "../sync/TlsTestServer.h"
#include "ServiceProcess.h"
#include "store/vhGlobals.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncRows.h"
#include "sync/vhSyncSql.h"
#include "sync/vhWebClient.h"

namespace vhtest {

class ServiceTest : public TwoCopiesTest {
protected:
    static constexpr const char* kEmail = "ann@example.com";
    static constexpr const char* kPasswd = "account-pw";

    void SetUp() override
    {
        TwoCopiesTest::SetUp();
        m_data = MakeTempDir("vh-service-");
        m_tls = MakeTempDir("vh-service-tls-");
        WriteServiceTls(m_tls);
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
