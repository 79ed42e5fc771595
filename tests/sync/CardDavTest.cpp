// The CardDAV transport against a real Radicale server started on 127.0.0.1 for the test.
#include "sync/vhCardDav.h"
#include "sync/vhSyncCardDav.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "RadicaleServer.h"
#include "SyncFixture.h"
#include "store/vhRecords.h"

namespace {
using vhtest::CRadicale;
using vhtest::kPython;
using vhtest::RadicaleThere;

std::string Card(const std::string& sUid, const std::string& sName)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + sUid + "\r\nFN:" + sName + "\r\nN:" + sName +
           ";;;;\r\nEND:VCARD\r\n";
}

class CardDavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RadicaleThere())
            GTEST_SKIP() << "radicale is not importable by " << kPython;
        m_pServer = std::make_unique<CRadicale>();
    }
    std::unique_ptr<CRadicale> m_pServer;
};
}  // namespace

TEST_F(CardDavTest, FindsTheAddressBookFromServerAndFromItsOwnUrl)
{
    CvhCardDav oRoot(m_pServer->Url(), "alice", "secret");
    EXPECT_EQ(oRoot.Discover(), m_pServer->Url() + "/alice/contacts/");
    CvhCardDav oBook(m_pServer->Url() + "/alice/contacts", "alice", "secret");
    EXPECT_EQ(oBook.Discover(), m_pServer->Url() + "/alice/contacts/");

    CvhCardDav oWrong(m_pServer->Url(), "alice", "wrong");
    EXPECT_THROW(oWrong.Discover(), std::runtime_error);
}

TEST_F(CardDavTest, WritesListsReadsAndDeletesUnderVersionConditions)
{
    CvhCardDav o(m_pServer->Url(), "alice", "secret");
    o.Discover();
    const std::string sHref = "/alice/contacts/g1.vcf";
    const std::string sEtag = o.Put(sHref, Card("g1", "Ann"), "");
    ASSERT_FALSE(sEtag.empty());
    // A second "new" write of the same card is refused: someone else made it meanwhile.
    EXPECT_EQ(o.Put(sHref, Card("g1", "Other"), ""), "");

    const auto aCards = o.List();
    ASSERT_EQ(aCards.size(), 1u);
    EXPECT_EQ(aCards[0].sHref, sHref);
    EXPECT_EQ(aCards[0].sEtag, sEtag);
    std::string sGot;
    EXPECT_NE(o.Get(sHref, &sGot).find("FN:Ann"), std::string::npos);
    EXPECT_EQ(sGot, sEtag);

    const std::string sEtag2 = o.Put(sHref, Card("g1", "Anna"), sEtag);
    ASSERT_FALSE(sEtag2.empty());
    EXPECT_NE(sEtag2, sEtag);
    // Writes and deletes against an old version are refused and change nothing.
    EXPECT_EQ(o.Put(sHref, Card("g1", "Stale"), sEtag), "");
    EXPECT_FALSE(o.Delete(sHref, sEtag));
    EXPECT_NE(o.Get(sHref, nullptr).find("FN:Anna"), std::string::npos);

    EXPECT_TRUE(o.Delete(sHref, sEtag2));
    EXPECT_TRUE(o.List().empty());
    EXPECT_TRUE(o.Delete(sHref, ""));  // gone already
}

TEST(CardDavUrlTest, PlainHttpOnlyToThisMachineAndLinksStayOnTheServer)
{
    CvhCardDav o("http://192.0.2.1:5232/", "alice", "secret");
    try {
        o.Discover();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Plain http only to 127.0.0.1");
    }
    CvhCardDav oLocal("http://127.0.0.1:1/", "alice", "secret");
    EXPECT_THROW(oLocal.Get("https://elsewhere.example/card.vcf", nullptr), std::runtime_error);
}

namespace {
using Strata::CTcpDataTreeItem;

class CardDavSync : public vhtest::TwoCopiesTest {
protected:
    void SetUp() override
    {
        if (!RadicaleThere())
            GTEST_SKIP() << "radicale is not importable by " << kPython;
        TwoCopiesTest::SetUp();
        m_pServer = std::make_unique<CRadicale>();
    }
    bool Run()
    {
        CvhContactSyncOptions o;
        o.m_bSend = true;
        CvhSyncCardDav oSync(m_pServer->Url(), "alice", "secret");
        return oSync.Run(o);
    }
    // Changes one field (or the deletion mark) of a stored contact, keeping its links.
    void Change(const std::string& sGuid, const char* szField, const char* szValue,
                const char* szTime, const char* szDeleted = "0")
    {
        CTcpDataTreeItem oRecord;
        ASSERT_TRUE(g_f_LoadRecord(sGuid, oRecord));
        CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
        CTcpDataTreeItem* pFields = pRow->GetChild("row_data_tree");
        pFields->SetChildText(szField, szValue);
        pRow->SetChildText("last_update", szTime);
        pRow->SetChildText("is_deleted", szDeleted);
        pRow->SetChildText("sha1", pFields->GetDigest());
        CvhTransaction oTx;
        g_f_StoreSyncedRecord(oRecord, nullptr);
        oTx.Commit();
    }
    std::string CardOf(CvhCardDav& o, const std::string& sGuid, std::string* psEtag = nullptr)
    {
        return o.Get("/alice/contacts/" + sGuid + ".vcf", psEtag);
    }
    vhtest::SyncRecorder m_oLog;
    std::unique_ptr<CRadicale> m_pServer;
};
}  // namespace

TEST_F(CardDavSync, ContactsTravelBothWaysAndForeignPropertiesSurvive)
{
    const char* kCat = g_szCategoryCardDavKey;
    Put(Local(), "ga", {{"FirstName", "Ann"}}, "2020-01-01 10:00:00", "0", {kCat});
    Put(Local(), "gb", {{"FirstName", "Bob"}}, "2020-01-01 10:00:00", "0", {kCat});
    // Not filed for CardDAV: stays here.
    Put(Local(), "gx", {{"FirstName", "Xena"}}, "2020-01-01 10:00:00");
    ASSERT_TRUE(Run()) << m_oLog.All();

    CvhCardDav o(m_pServer->Url() + "/alice/contacts/", "alice", "secret");
    o.Discover();
    ASSERT_EQ(o.List().size(), 2u);
    std::string sEtagA;
    const std::string sCardA = CardOf(o, "ga", &sEtagA);
    EXPECT_NE(sCardA.find("UID:ga"), std::string::npos);
    EXPECT_NE(sCardA.find("Ann"), std::string::npos);
    EXPECT_EQ(Fields(Local(), "ga")->GetChildText("carddav-href"), "/alice/contacts/ga.vcf");

    // A second run with nothing changed writes nothing.
    ASSERT_TRUE(Run()) << m_oLog.All();
    std::string sSame;
    CardOf(o, "ga", &sSame);
    EXPECT_EQ(sSame, sEtagA);

    // Another client changes Ann and adds Carl with properties we do not map.
    ASSERT_FALSE(o.Put("/alice/contacts/ga.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ga\r\nFN:Anne\r\nN:;Anne;;;\r\n"
                       "END:VCARD\r\n",
                       sEtagA)
                     .empty());
    ASSERT_FALSE(o.Put("/alice/contacts/other-client-carl.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Carl\r\nN:;Carl;;;\r\n"
                       "X-OTHER-APP;TYPE=pet:Rex\r\nEND:VCARD\r\n",
                       "")
                     .empty());
    ASSERT_TRUE(Run()) << m_oLog.All();
    EXPECT_EQ(Fields(Local(), "ga")->GetChildText("FirstName"), "Anne");
    EXPECT_EQ(Fields(Local(), "c-1")->GetChildText("FirstName"), "Carl");

    // Changes in the safe go up, to the card the other client made as well, whose foreign
    // property comes back unchanged.
    Change("gb", "FirstName", "Robert", "2099-01-01 00:00:00");
    Change("c-1", "FirstName", "Carlos", "2099-01-01 00:00:00");
    ASSERT_EQ(Column(Local(), "gb", "last_update"), "2099-01-01 00:00:00");
    ASSERT_EQ(Fields(Local(), "gb")->GetChildText("FirstName"), "Robert");
    ASSERT_TRUE(Run()) << m_oLog.All();
    EXPECT_NE(CardOf(o, "gb").find("Robert"), std::string::npos) << m_oLog.All();
    const std::string sCarl = o.Get("/alice/contacts/other-client-carl.vcf", nullptr);
    EXPECT_NE(sCarl.find("Carlos"), std::string::npos);
    EXPECT_NE(sCarl.find("X-OTHER-APP;TYPE=pet:Rex"), std::string::npos) << sCarl;
    EXPECT_EQ(o.List().size(), 3u);

    // Deleted on the server: deleted here; deleted here: deleted on the server.
    ASSERT_TRUE(o.Delete("/alice/contacts/ga.vcf", ""));
    Change("gb", "FirstName", "Robert", "2099-01-02 00:00:00", "1");
    ASSERT_TRUE(Run()) << m_oLog.All();
    EXPECT_NE(Column(Local(), "ga", "is_deleted"), "0");
    EXPECT_THROW(CardOf(o, "gb"), std::runtime_error);
    EXPECT_EQ(o.List().size(), 1u);
}
