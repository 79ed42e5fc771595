// Stored safes and row sync, end to end: upload, list, download, rows both ways, the
// other password, and two machines at once.
#include <algorithm>
#include <thread>

#include "ServiceFixture.h"
#include "dbipp/Owned.h"

namespace vhtest {
namespace {

// Before Upload the service reports SafeExists "0" and an empty Safes list; after it, the list
// names the safe with its name, owner and the fixture's id.
TEST_F(ServiceTest, AnUploadedSafeIsListedDownloadedWholeAndStaysEncrypted)
{
    Start();
    Register();
    SvhWebSafeAuth oAuth = Auth();
    EXPECT_EQ("0", Client()->GetAllRowsMapInfo(oAuth)->GetChildText("SafeExists"));
    EXPECT_TRUE(Client()->GetUserSafes({kEmail, kPasswd})->FindChild("Safes")->GetFirstChild() ==
                nullptr);
    Upload();

    auto pSafes = Client()->GetUserSafes({kEmail, kPasswd});
    const Strata::CTcpDataTreeItem* pDat =
        pSafes->FindChild("Safes")->GetFirstChild()->FindChild("dat");
    ASSERT_TRUE(pDat);
    EXPECT_EQ("Home", pDat->GetChildText("name"));
    EXPECT_EQ("Ann", pDat->GetChildText("owner"));
    EXPECT_EQ(m_sId, pDat->GetChildText("dbguid"));

    // GetPackSafe returns the info and database files byte for byte as they are stored locally.
    auto pPack = Client()->GetPackSafe({kEmail, kPasswd}, m_sId);
    const Strata::CTcpDataTreeItem* pFiles = pPack->FindChild("BinFiles");
    auto bytes = [&](const char* sz) {
        const Strata::CTcpDataTreeItem* p = pFiles->FindChild(sz);
        return std::string(p->GetData(), static_cast<size_t>(p->GetDataLen()));
    };
    EXPECT_EQ(ReadFile(InfoFile(m_sId)), bytes("SafeFile"));
    EXPECT_EQ(ReadFile(DbFile(m_sId)), bytes("BaseFile"));
    EXPECT_NE(0u, bytes("BaseFile").size());
    // A plain SQLite database begins with the 15 characters "SQLite format 3". A different start
    // shows the stored database bytes are not plaintext.
    EXPECT_NE(0, bytes("BaseFile").compare(0, 15, "SQLite format 3"));
}

// Each machine first gets its own row: a on Local, b on Other.
TEST_F(ServiceTest, RowsTravelBothWaysBetweenTwoMachines)
{
    Start();
    Register();
    Upload();
    Put(Local(), "a", {{"FirstName", "Ann"}}, "2024-01-01 10:00:00");
    Put(Other(), "b", {{"FirstName", "Bob"}}, "2024-01-01 10:00:00");
    // An attachment of Bob's, its bytes with zeros in them.
    const std::string sPdf("%PDF\0\1\2\xff end", 13);
    {
        DBIpp::CSthPtr p(Other().Prepare(
            "insert into vh_attach (guid, parent_guid, attach_header, attach_filename, "
            "attach_ext, attach_data, sha1, last_update) values ('f', 'b', 'Card', 'card.pdf', "
            "'pdf', ?1, 'x', '2024-01-01 10:00:00');"));
        // Bound as a blob with its byte count, so the zeros are stored rather than cutting the
        // value short.
        p->BindBlob(1, sPdf.data(), static_cast<int>(sPdf.size()));
        p->Execute();
    }
    auto pClient = Client();
    SvhWebSafeAuth oAuth = Auth();
    // Local, then Other, then Local again, so each machine syncs after the other has sent its row.
    Sync(*pClient, oAuth, Local());
    Sync(*pClient, oAuth, Other());
    Sync(*pClient, oAuth, Local());
    for (DBIpp::CDbh* p : {&Local(), &Other()}) {
        EXPECT_EQ("Ann", Fields(*p, "a")->GetChildText("FirstName"));
        EXPECT_EQ("Bob", Fields(*p, "b")->GetChildText("FirstName"));
        EXPECT_EQ(1, Found(*p, "bob"));  // the search row came along
    }
    Strata::CTcpDataTreeItem oAttach;
    oAttach.SetName("Rows");
    // Reads the attachment back from Local to compare its bytes, zeros included, with what Other
    // stored.
    g_f_Sync_LoadRows(Local(), "vh_attach", {"f"}, &oAttach);
    const Strata::CTcpDataTreeItem* pData = oAttach.FindChild("Row")->FindChild("attach_data");
    ASSERT_TRUE(pData);
    EXPECT_EQ(sPdf, std::string(pData->GetData(), static_cast<size_t>(pData->GetDataLen())));

    // A later change on one machine wins on the other.
    Put(Other(), "a", {{"FirstName", "Anna"}}, "2024-01-02 10:00:00");
    Sync(*pClient, oAuth, Other());
    Sync(*pClient, oAuth, Local());
    EXPECT_EQ("Anna", Fields(Local(), "a")->GetChildText("FirstName"));
    EXPECT_EQ("2024-01-02 10:00:00", Column(Local(), "a", "last_update"));
}

TEST_F(ServiceTest, ASafeHeldUnderAnotherPasswordIsReachedAfterThatPasswordIsGiven)
{
    Start();
    Register();
    Upload();
    auto pClient = Client();
    SvhWebSafeAuth oAuth = Auth();
    const std::string sStored = oAuth.sDbPasswdSha;
    oAuth.sDbPasswd = "newer";
    // 40 zeros cannot match the stored hash, so the call without a callback is refused.
    oAuth.sDbPasswdSha = std::string(40, '0');
    try {
        pClient->GetAllRowsMapInfo(oAuth);
        ADD_FAILURE() << "not refused";
    } catch (const CvhWebError& e) {
        EXPECT_STREQ("NotEq PasswdSha", e.what());
    }

    int nAsked = 0;
    std::string sSha, sHint;
    // Called with the stored hash and hint; it writes the password to try into *p and returns true
    // to go on.
    auto fnGive = [&](const std::string& sShaRemote, const std::string& sHintRemote,
                      std::string* p) {
        ++nAsked;
        sSha = sShaRemote;
        sHint = sHintRemote;
        *p = "pw";
        return true;
    };
    EXPECT_EQ("1", pClient->GetAllRowsMapInfo(oAuth, fnGive)->GetChildText("SafeExists"));
    // Asked exactly once, and given the stored hash and the stored hint.
    EXPECT_EQ(1, nAsked);
    EXPECT_EQ(sStored, sSha);
    EXPECT_EQ("hint", sHint);
    // The confirmed password serves the later calls.
    EXPECT_EQ("pw", oAuth.sDbPasswd);
    EXPECT_EQ(sStored, oAuth.sDbPasswdSha);
    EXPECT_NO_THROW(pClient->GetAllRowsMapInfo(oAuth));

    // A password that does not open the safe is refused, as is giving up.
    SvhWebSafeAuth oWrong = Auth();
    oWrong.sDbPasswdSha = std::string(40, '0');
    // A callback that offers a password which does not open the safe still ends in an error.
    EXPECT_THROW(
        pClient->GetAllRowsMapInfo(oWrong,
                                   [](const std::string&, const std::string&, std::string* p) {
                                       *p = "wrong";
                                       return true;
                                   }),
        CvhWebError);
    // Set again so this attempt also starts from a hash that does not match; a callback returning
    // false gives up and the call throws.
    oWrong.sDbPasswdSha = std::string(40, '0');
    EXPECT_THROW(pClient->GetAllRowsMapInfo(oWrong, [](const std::string&, const std::string&,
                                                       std::string*) { return false; }),
                 CvhWebError);
}

TEST_F(ServiceTest, TwoMachinesSendingToOneSafeAtOnceLoseNothing)
{
    Start();
    Register();
    Upload();
    // Each machine has rows of its own and sends them one call per row, both at once. The
    // calls are made ready first: a connection serves one thread at a time.
    const int kRows = 15;
    // Everything one SendRowsForSave call needs for a single row: the one-guid SendGuids map and
    // the full row.
    struct SCall {
        std::unique_ptr<Strata::CTcpDataTreeItem> pMap;
        Strata::CTcpDataTreeItem oRows;
    };
    std::vector<std::unique_ptr<SCall>> aCalls[2];
    DBIpp::CDbh* aDbh[2] = {&Local(), &Other()};
    for (int m = 0; m < 2; ++m) {
        for (int i = 0; i < kRows; ++i)
            Put(*aDbh[m], std::to_string(m) + "-" + std::to_string(i), {{"FirstName", "Ann"}},
                "2024-01-01 10:00:00");
        CvhSyncMap oMap;
        // Each machine's vh_row map is loaded once. For each guid, a Diff listing only that guid
        // selects the entry sent with it.
        g_f_Sync_LoadMap(*aDbh[m], "vh_row", oMap);
        for (int i = 0; i < kRows; ++i) {
            aCalls[m].push_back(std::make_unique<SCall>());
            const std::string sGuid = std::to_string(m) + "-" + std::to_string(i);
            Strata::CTcpDataTreeItem oDiff;
            oDiff.SetName("Diff");
            g_f_Web_DiffList({sGuid}, &oDiff);
            aCalls[m][i]->pMap = MapOf(oMap, oDiff, "SendGuids");
            aCalls[m][i]->oRows.SetName("RowsFull");
            g_f_Sync_LoadRows(*aDbh[m], "vh_row", {sGuid}, &aCalls[m][i]->oRows);
        }
    }
    std::string aError[2];
    const SvhWebSafeAuth oAuthBoth = Auth();
    auto send = [&](int m) {
        try {
            // Each thread has its own client and its own copy of the auth, because calls may
            // change the auth in place.
            CvhWebClient oClient(m_pService->Url());
            SvhWebSafeAuth oAuth = oAuthBoth;
            for (const auto& c : aCalls[m])
                oClient.SendRowsForSave(oAuth, "vh_row", *c->pMap, c->oRows);
        } catch (const std::exception& e) {
            // Failures are kept per machine and checked on the main thread after both threads have
            // joined.
            aError[m] = e.what();
        }
    };
    {
        std::thread a(send, 0);
        std::thread b(send, 1);
        a.join();
        b.join();
    }
    EXPECT_EQ("", aError[0]);
    EXPECT_EQ("", aError[1]);
    // Both lists are sorted the same lexicographic way ("0-10" before "0-2"), as std::includes
    // requires. All 30 sent guids must be stored, and other stored rows are allowed.
    std::vector<std::string> aGuids = RemoteGuids("vh_row");
    std::sort(aGuids.begin(), aGuids.end());
    std::vector<std::string> aWanted;
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < kRows; ++i)
            aWanted.push_back(std::to_string(m) + "-" + std::to_string(i));
    std::sort(aWanted.begin(), aWanted.end());
    EXPECT_TRUE(std::includes(aGuids.begin(), aGuids.end(), aWanted.begin(), aWanted.end()));
}

}  // namespace
}  // namespace vhtest
