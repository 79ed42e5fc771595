// What the service refuses: another account's safe, ids and tables that are not plain,
// oversized requests, and rows that would damage the stored safe. A crash while a safe's
// files are replaced leaves a whole pair.
#include "ServiceFixture.h"
#include "strata/FileMem.h"

namespace vhtest {
namespace {

std::string MessOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CvhWebError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("transport: ") + e.what();
    }
    return "accepted";
}

TEST_F(ServiceTest, AnotherAccountNeverReachesASafeAndIdsMustBePlain)
{
    Start();
    Register();
    Upload();
    Register("eve@example.com");
    auto pClient = Client();
    Strata::CTcpDataTreeItem oEmpty;
    oEmpty.SetName("x");

    SvhWebSafeAuth oEve = Auth("eve@example.com");
    EXPECT_EQ("0", pClient->GetAllRowsMapInfo(oEve)->GetChildText("SafeExists"));
    struct {
        const char* szWhat;
        std::function<void()> fn;
        const char* szMess;
    } const cases[] = {
        {"eve downloads",
         [&] {
             pClient->GetPackSafe({"eve@example.com", kPasswd}, m_sId);
         },
         "Safe not found"},
        {"eve reads rows", [&] { pClient->GetRowsFromTab(oEve, "vh_row", oEmpty); },
         "Safe not found"},
        {"eve writes rows", [&] { pClient->SendRowsForSave(oEve, "vh_row", oEmpty, oEmpty); },
         "Safe not found"},
        {"climbing id",
         [&] {
             pClient->GetPackSafe({kEmail, kPasswd}, "../1/" + m_sId);
         },
         "Bad safe id"},
        {"climbing Safe-Id",
         [&] {
             SvhWebSafeAuth o = Auth();
             o.sSafeId = "../2/" + m_sId;
             pClient->GetAllRowsMapInfo(o);
         },
         "Bad safe id"},
        {"table not synced",
         [&] {
             SvhWebSafeAuth o = Auth();
             pClient->GetRowsFromTab(o, "vh_row where 1=1; --", oEmpty);
         },
         "Bad table"},
        {"wrong account password",
         [&] {
             SvhWebSafeAuth o = Auth();
             o.sPasswd = "wrong";
             pClient->GetAllRowsMapInfo(o);
         },
         "Wrong e-mail or password"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.szMess, MessOf(c.fn)) << c.szWhat;
    // Eve storing a safe of the same id keeps it apart from Ann's.
    SvhWebSafeAuth oEveUp = oEve;
    EXPECT_TRUE(pClient->SendPackSafe(oEveUp, ReadFile(InfoFile(m_sId)), ReadFile(DbFile(m_sId))));
    EXPECT_EQ(1u,
              pClient->GetUserSafes({kEmail, kPasswd})->FindChild("Safes")->CountChilds("Safe"));
}

TEST_F(ServiceTest, RequestsOverTheLimitsAreRefused)
{
    Start("max_body = 200000\nmax_rows = 2\n");
    Register();
    Upload();
    auto pClient = Client();
    SvhWebSafeAuth oAuth = Auth();

    const std::string sBig(300000, 'x');
    // The service answers before it has read the body; a client still sending may see the
    // connection go instead of the answer.
    const std::string sBigMess = MessOf([&] { pClient->SendPackSafe(oAuth, sBig, sBig); });
    EXPECT_TRUE(sBigMess == "Request too large" || sBigMess.rfind("transport: ", 0) == 0)
        << sBigMess;

    Strata::CTcpDataTreeItem oGuids;
    oGuids.SetName("GetGuids");
    for (const char* sz : {"a", "b", "c"})
        oGuids.AddChild(sz);
    EXPECT_EQ("Too many rows in one call",
              MessOf([&] { pClient->GetRowsFromTab(oAuth, "vh_row", oGuids); }));

    // A packed request that claims more than the document limit is not unpacked.
    Strata::CTcpDataTreeObj oReq(false);
    oReq.SetChildText("Function", vhWeb::kGetUserSafes);
    oReq.SetChildText("Pad", std::string(1000, 'p'));
    oReq.Compress(false);
    oReq.FindChild("CompressedRoot")->SetChildText("OrigLen", "4000000000");
    EXPECT_EQ("Bad request document", MessOf([&] { pClient->WebCall(oReq); }));
    // The stored safe is untouched by all of it.
    EXPECT_EQ(ReadFile(DbFile(m_sId)), ReadFile(m_data / "safes" / "1" / (m_sId + ".base")));
}

// A vh_conf row for SendRowsForSave (named by its key, as the table's rows are) and its
// entry in the list of rows sent.
void AddConfRow(Strata::CTcpDataTreeItem& oRows, Strata::CTcpDataTreeItem& oMap, const char* szKey,
                const char* szValue)
{
    Strata::CTcpDataTreeItem* p = oRows.AddChild("Row");
    p->SetChildText("guid", szKey);
    p->SetChildText("key_name", szKey);
    p->SetChildText("key_val", szValue);
    p->SetChildText("last_update", "2099-01-01 00:00:00");
    oMap.AddChild(szKey)->SetChildText("last_update", "2099-01-01 00:00:00");
}

TEST_F(ServiceTest, SentRowsNeverReplaceTheKeysOfTheStoredCopy)
{
    Start();
    Register();
    Upload();
    auto pClient = Client();
    SvhWebSafeAuth oAuth = Auth();
    // A vh_conf row named "k" (the stored safe's key part) and one whose guid and key differ.
    Strata::CTcpDataTreeItem oRows, oMap;
    oRows.SetName("RowsFull");
    oMap.SetName("SendGuids");
    for (const char* sz : {"k", "ldbguid"})
        AddConfRow(oRows, oMap, sz, "replaced");
    pClient->SendRowsForSave(oAuth, "vh_conf", oMap, oRows);
    auto pBack = pClient->GetRowsFromTab(oAuth, "vh_conf", oMap);
    for (const Strata::CTcpDataTreeItem* p = pBack->FindChild("RowsMap")->GetFirstChild(); p;
         p = p->GetNext())
        EXPECT_NE("replaced", p->GetChildText("key_val")) << p->GetChildText("key_name");
    EXPECT_EQ("1", pClient->GetAllRowsMapInfo(oAuth)->GetChildText("SafeExists"));
}

TEST_F(ServiceTest, ACallThatListsRowsItDoesNotCarryStoresNothing)
{
    Start();
    Register();
    Upload();
    auto pClient = Client();
    SvhWebSafeAuth oAuth = Auth();
    Strata::CTcpDataTreeItem oRows, oMap;
    oRows.SetName("RowsFull");
    oMap.SetName("SendGuids");
    AddConfRow(oRows, oMap, "sent-key", "v");
    oMap.AddChild("missing-key")->SetChildText("last_update", "2099-01-01 00:00:00");
    EXPECT_EQ("Rows listed but not sent: 1",
              MessOf([&] { pClient->SendRowsForSave(oAuth, "vh_conf", oMap, oRows); }));
    auto pBack = pClient->GetRowsFromTab(oAuth, "vh_conf", oMap);
    EXPECT_EQ(pBack->FindChild("RowsMap")->GetFirstChild(), nullptr);
}

TEST_F(ServiceTest, AReplacementCutShortByACrashIsFinishedBeforeTheSafeIsUsed)
{
    Start();
    Register();
    Upload();
    m_pService.reset();
    // As a killed SendPackSafe leaves it: both new files written, the journal naming them
    // committed, only the database moved into place.
    const std::filesystem::path dir = m_data / "safes" / "1";
    WriteFile(dir / (m_sId + ".base"), "new database");
    WriteFile(dir / "vh-0123456789.tmp", "new info");
    WriteFile(dir / (m_sId + ".journal"), "vh-gone.tmp\nvh-0123456789.tmp\n");
    Start();
    auto pPack = Client()->GetPackSafe({kEmail, kPasswd}, m_sId);
    const Strata::CTcpDataTreeItem* pFiles = pPack->FindChild("BinFiles");
    auto bytes = [&](const char* sz) {
        const Strata::CTcpDataTreeItem* p = pFiles->FindChild(sz);
        return std::string(p->GetData(), static_cast<size_t>(p->GetDataLen()));
    };
    EXPECT_EQ("new info", bytes("SafeFile"));
    EXPECT_EQ("new database", bytes("BaseFile"));
    EXPECT_FALSE(std::filesystem::exists(dir / (m_sId + ".journal")));
}

}  // namespace
}  // namespace vhtest
