// The CardDAV transport against a real Radicale server started on 127.0.0.1 for the test.
#include "sync/vhCardDav.h"
#include "sync/vhSyncCardDav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "RadicaleServer.h"
#include "SyncFixture.h"
#include "TlsTestServer.h"
#include "store/vhGlobals.h"
#include "store/vhRecords.h"
#include "sync/vhVCard.h"

namespace {
using vhtest::CRadicale;
using vhtest::kPython;
using vhtest::RadicaleThere;

// Builds a minimal vCard 3.0 with CRLF line ends, putting the same name in FN and in the first
// component of N, so Card("g1", "Ann") yields "UID:g1", "FN:Ann" and "N:Ann;;;;".
std::string Card(const std::string& sUid, const std::string& sName)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + sUid + "\r\nFN:" + sName + "\r\nN:" + sName +
           ";;;;\r\nEND:VCARD\r\n";
}

// Fixture for the transport tests: each test gets its own Radicale process, held in m_pServer and
// released when the fixture is destroyed after the test.
class CardDavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before the server is made, so a machine without radicale never tries to
        // start one.
        if (!RadicaleThere())
            GTEST_SKIP() << "radicale is not importable by " << kPython;
        m_pServer = std::make_unique<CRadicale>();
    }
    std::unique_ptr<CRadicale> m_pServer;
};
}  // namespace

// Discovery must end at the same address book, with a trailing slash, whether it starts at the
// server root or at the book's own URL without the slash.
TEST_F(CardDavTest, FindsTheAddressBookFromServerAndFromItsOwnUrl)
{
    CvhCardDav oRoot(m_pServer->Url(), "alice", "secret");
    EXPECT_EQ(oRoot.Discover(), m_pServer->Url() + "/alice/contacts/");
    CvhCardDav oBook(m_pServer->Url() + "/alice/contacts", "alice", "secret");
    EXPECT_EQ(oBook.Discover(), m_pServer->Url() + "/alice/contacts/");

    // A wrong password must make Discover throw rather than return an empty or partial URL.
    CvhCardDav oWrong(m_pServer->Url(), "alice", "wrong");
    EXPECT_THROW(oWrong.Discover(), std::runtime_error);
}

TEST_F(CardDavTest, WritesListsReadsAndDeletesUnderVersionConditions)
{
    CvhCardDav o(m_pServer->Url(), "alice", "secret");
    o.Discover();
    const std::string sHref = "/alice/contacts/g1.vcf";
    // An empty version on Put means create only; the returned ETag is what later conditional calls
    // must quote.
    const std::string sEtag = o.Put(sHref, Card("g1", "Ann"), "");
    ASSERT_FALSE(sEtag.empty());
    // A second "new" write of the same card is refused: someone else made it meanwhile.
    EXPECT_EQ(o.Put(sHref, Card("g1", "Other"), ""), "");

    // List returns href and ETag pairs; the single entry must carry exactly the ETag Put returned.
    const auto aCards = o.List();
    ASSERT_EQ(aCards.size(), 1u);
    EXPECT_EQ(aCards[0].sHref, sHref);
    EXPECT_EQ(aCards[0].sEtag, sEtag);
    // Get returns the card text and writes the current ETag through its second argument, which
    // must equal the one from the create.
    std::string sGot;
    EXPECT_NE(o.Get(sHref, &sGot).find("FN:Ann"), std::string::npos);
    EXPECT_EQ(sGot, sEtag);

    // Quoting the current ETag replaces the card and yields a new ETag, which makes sEtag stale
    // for the next two calls.
    const std::string sEtag2 = o.Put(sHref, Card("g1", "Anna"), sEtag);
    ASSERT_FALSE(sEtag2.empty());
    EXPECT_NE(sEtag2, sEtag);
    // Writes and deletes against an old version are refused and change nothing.
    EXPECT_EQ(o.Put(sHref, Card("g1", "Stale"), sEtag), "");
    EXPECT_FALSE(o.Delete(sHref, sEtag));
    EXPECT_NE(o.Get(sHref, nullptr).find("FN:Anna"), std::string::npos);

    // Several cards at once: each with its version and text; a path with no card is left out.
    const std::string sEtagB = o.Put("/alice/contacts/b&c.vcf", Card("g2", "Bob"), "");
    std::vector<SvhCardText> aTexts;
    // The "&" in one path checks that an href needing escaping in XML still matches; none.vcf
    // names no card and must simply be absent, leaving two results.
    ASSERT_TRUE(o.Multiget({sHref, "/alice/contacts/none.vcf", "/alice/contacts/b&c.vcf"}, aTexts));
    ASSERT_EQ(aTexts.size(), 2u);
    // Results are keyed by ETag because the test does not rely on the server's reply order.
    std::map<std::string, SvhCardText> mByEtag;
    for (const SvhCardText& t : aTexts)
        mByEtag[t.sEtag] = t;
    EXPECT_NE(mByEtag[sEtag2].sText.find("FN:Anna"), std::string::npos);
    EXPECT_NE(mByEtag[sEtagB].sText.find("FN:Bob"), std::string::npos);
    ASSERT_TRUE(o.Delete("/alice/contacts/b&c.vcf", sEtagB));

    // Deleting with the current ETag succeeds, after which the book must list nothing.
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
    // Even for a loopback client, an absolute link to another host must raise runtime_error
    // instead of being fetched.
    CvhCardDav oLocal("http://127.0.0.1:1/", "alice", "secret");
    EXPECT_THROW(oLocal.Get("https://elsewhere.example/card.vcf", nullptr), std::runtime_error);
}

namespace {
using Strata::CTcpDataTreeItem;

// Fixture for whole sync runs: a local store from TwoCopiesTest plus a fresh Radicale per test;
// the skip is checked before the base SetUp so nothing is prepared when radicale is absent.
class CardDavSync : public vhtest::TwoCopiesTest {
protected:
    void SetUp() override
    {
        if (!RadicaleThere())
            GTEST_SKIP() << "radicale is not importable by " << kPython;
        TwoCopiesTest::SetUp();
        m_pServer = std::make_unique<CRadicale>();
    }
    // Each call builds a new sync object with sending enabled and returns its success flag, so
    // every run starts from what the store and server hold, not from state left by a previous run.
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
        Edit(sGuid, szTime, szDeleted,
             [&](CTcpDataTreeItem& oFields) { oFields.SetChildText(szField, szValue); });
    }
    // Loads the stored record, lets fn edit its field tree, then sets the time and deletion mark;
    // sha1 is recomputed only after fn so the digest matches the edited fields, and the write is
    // committed inside its own transaction.
    void Edit(const std::string& sGuid, const char* szTime, const char* szDeleted,
              const std::function<void(CTcpDataTreeItem&)>& fn)
    {
        CTcpDataTreeItem oRecord;
        ASSERT_TRUE(g_f_LoadRecord(sGuid, oRecord));
        CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
        CTcpDataTreeItem* pFields = pRow->GetChild("row_data_tree");
        fn(*pFields);
        pRow->SetChildText("last_update", szTime);
        pRow->SetChildText("is_deleted", szDeleted);
        pRow->SetChildText("sha1", pFields->GetDigest());
        CvhTransaction oTx;
        g_f_StoreSyncedRecord(oRecord, nullptr);
        oTx.Commit();
    }
    // Cards the sync creates are named after the contact's GUID, so this finds them; Get throws
    // when the card is absent.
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
    // Only contacts filed under the CardDAV category are sent; gx lacks it.
    Put(Local(), "ga", {{"FirstName", "Ann"}}, "2020-01-01 10:00:00", "0", {kCat});
    Put(Local(), "gb", {{"FirstName", "Bob"}}, "2020-01-01 10:00:00", "0", {kCat});
    // Not filed for CardDAV: stays here.
    Put(Local(), "gx", {{"FirstName", "Xena"}}, "2020-01-01 10:00:00");
    ASSERT_TRUE(Run()) << m_oLog.All();
    // The dialog's gauge went through the two contacts sent.
    EXPECT_EQ(m_oLog.m_nRange, 2);
    EXPECT_EQ(m_oLog.m_nPos, 2);

    // A separate client stands in for another device looking at the same book.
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
    // An unchanged ETag after the second run shows that no card was rewritten.
    CardOf(o, "ga", &sSame);
    EXPECT_EQ(sSame, sEtagA);

    // Another client changes Ann and adds Carl with properties we do not map.
    ASSERT_FALSE(o.Put("/alice/contacts/ga.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ga\r\nFN:Anne\r\nN:;Anne;;;\r\n"
                       "END:VCARD\r\n",
                       sEtagA)
                     .empty());
    // The file name differs from the UID; the expectation further down shows the local contact is
    // keyed by the UID c-1, not by the file name.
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
    // Three cards remain: ga, gb and the other client's card, which was updated in place rather
    // than copied under a new name.
    EXPECT_EQ(o.List().size(), 3u);

    // Deleted on the server: deleted here; deleted here: deleted on the server.
    ASSERT_TRUE(o.Delete("/alice/contacts/ga.vcf", ""));
    Change("gb", "FirstName", "Robert", "2099-01-02 00:00:00", "1");
    ASSERT_TRUE(Run()) << m_oLog.All();
    EXPECT_NE(Column(Local(), "ga", "is_deleted"), "0");
    // Get throws for a card that no longer exists, so this proves gb was removed on the server.
    EXPECT_THROW(CardOf(o, "gb"), std::runtime_error);
    EXPECT_EQ(o.List().size(), 1u);
}

// Both sides changed: the later change wins, where the other client kept the REV it found
// the server's change is taken as the later one, and a contact changed here after its card
// was deleted on the server goes up again.
TEST_F(CardDavSync, ConflictsSettleByTheLaterChange)
{
    const char* kCat = g_szCategoryCardDavKey;
    // All four contacts are uploaded first so every later edit starts from a synced card.
    for (const char* szGuid : {"ga", "gb", "gc", "gd"})
        Put(Local(), szGuid, {{"FirstName", szGuid}}, "2020-01-01 10:00:00", "0", {kCat});
    ASSERT_TRUE(Run()) << m_oLog.All();

    CvhCardDav o(m_pServer->Url() + "/alice/contacts/", "alice", "secret");
    o.Discover();
    // Edits a card as another client would: the name goes into the given-name slot of N, and when
    // szRev is given the card's existing REV line, which must exist, is replaced up to its CRLF.
    auto serverEdit = [&](const char* szGuid, const char* szName, const char* szRev) {
        std::string sEtag;
        std::string sCard = CardOf(o, szGuid, &sEtag);
        const std::string sName = std::string("N:;") + szGuid + ";";
        const size_t nName = sCard.find(sName);
        ASSERT_NE(nName, std::string::npos) << sCard;
        // Three characters skip "N:;", so "N:;ga;" becomes "N:;Server ga;", which the sync reads
        // back as FirstName "Server ga".
        sCard.insert(nName + 3, std::string(szName) + " ");
        if (szRev) {
            const size_t nRev = sCard.find("REV:");
            ASSERT_NE(nRev, std::string::npos) << sCard;
            sCard.replace(nRev, sCard.find("\r\n", nRev) - nRev, std::string("REV:") + szRev);
        }
        ASSERT_FALSE(
            o.Put("/alice/contacts/" + std::string(szGuid) + ".vcf", sCard, sEtag).empty());
    };
    // ga: server REV June 2099 against a local change in January 2099, so the server must win.
    serverEdit("ga", "Server", "20990601T000000Z");  // later than the change here
    Change("ga", "FirstName", "Here", "2099-01-01 00:00:00");
    // gb: server REV 2030 against a local change in 2099, so the local name must go up.
    serverEdit("gb", "Server", "20300101T000000Z");  // earlier than the change here
    Change("gb", "FirstName", "Here", "2099-01-01 00:00:00");
    serverEdit("gc", "Server", nullptr);  // the REV this program wrote, kept
    ASSERT_TRUE(o.Delete("/alice/contacts/gd.vcf", ""));
    // gd was changed locally after its card was deleted on the server, so the run must upload it
    // again instead of deleting it here.
    Change("gd", "FirstName", "Here", "2025-01-01 00:00:00");  // before the run notices
    ASSERT_TRUE(Run()) << m_oLog.All();

    EXPECT_EQ(Fields(Local(), "ga")->GetChildText("FirstName"), "Server ga") << m_oLog.All();
    EXPECT_NE(CardOf(o, "ga").find("Server ga"), std::string::npos);
    EXPECT_EQ(Fields(Local(), "gb")->GetChildText("FirstName"), "Here");
    EXPECT_NE(CardOf(o, "gb").find("Here"), std::string::npos);
    EXPECT_EQ(Fields(Local(), "gc")->GetChildText("FirstName"), "Server gc") << m_oLog.All();
    EXPECT_EQ(Column(Local(), "gd", "is_deleted"), "0");
    EXPECT_NE(CardOf(o, "gd").find("Here"), std::string::npos) << m_oLog.All();
}

TEST_F(CardDavSync, PhotosTravelBothWaysByteForByte)
{
    std::string sPhoto;
    // 7919 is odd, so each run of 256 consecutive values of i gives all 256 byte values; 3000
    // bytes repeat that pattern.
    for (int i = 0; i < 3000; ++i)
        sPhoto += static_cast<char>((i * 7919) % 256);  // every byte value, NUL included
    Put(Local(), "gp", {{"FirstName", "Pia"}}, "2020-01-01 10:00:00", "0",
        {g_szCategoryCardDavKey});
    // The photo is set as binary data through Edit, keeping the timestamp, so the first run
    // uploads it with the contact.
    Edit("gp", "2020-01-01 10:00:00", "0", [&](CTcpDataTreeItem& oFields) {
        oFields.GetChild("photo")->SetBinary(static_cast<int>(sPhoto.size()), sPhoto.data());
    });
    ASSERT_TRUE(Run()) << m_oLog.All();

    CvhCardDav o(m_pServer->Url() + "/alice/contacts/", "alice", "secret");
    o.Discover();
    std::string sEtag;
    CTcpDataTreeItem oCards;
    // Reading the uploaded card back must give exactly one Card whose field tree holds the photo.
    ASSERT_EQ(g_f_VCard_Read(CardOf(o, "gp", &sEtag), oCards), 1);
    const CTcpDataTreeItem* pUp = oCards.FindChild("Card")->FindChild("row_data_tree");
    // The comparison uses the explicit length because the photo contains NUL bytes.
    EXPECT_TRUE(std::string(pUp->FindChild("photo")->GetData(),
                            pUp->FindChild("photo")->GetDataLen()) == sPhoto);

    // Another client puts a new picture on the card (in 3.0: the server's own vCard library
    // cuts a 4.0 data URI at its comma when it stores the card).
    std::reverse(sPhoto.begin(), sPhoto.end());
    CTcpDataTreeItem oFields;
    oFields.SetName("row_data_tree");
    oFields.SetChildText("FirstName", "Pia");
    oFields.GetChild("photo")->SetBinary(static_cast<int>(sPhoto.size()), sPhoto.data());
    // Written as vCard 3.0 with a 2099 REV and conditioned on the current ETag, so this server
    // version is later and must be taken.
    ASSERT_FALSE(o.Put("/alice/contacts/gp.vcf",
                       g_f_VCard_Write(oFields, "gp", "20990101T000000Z", "3.0"), sEtag)
                     .empty());
    ASSERT_TRUE(Run()) << m_oLog.All();
    const auto pDown = Fields(Local(), "gp");
    ASSERT_NE(pDown->FindChild("photo"), nullptr);
    // On failure the received length is printed, showing whether the data was cut short.
    EXPECT_TRUE(std::string(pDown->FindChild("photo")->GetData(),
                            pDown->FindChild("photo")->GetDataLen()) == sPhoto)
        << pDown->FindChild("photo")->GetDataLen() << m_oLog.All();
}

// A card's UID names its contact only when that joins nothing else: never a record of
// another type. (The server keeps UIDs unique within the address book.)
TEST_F(CardDavSync, ACardCannotTakeOverAnotherRecord)
{
    // n1 starts as a contact with a note field; the block below turns it into a record of type
    // Note.
    Put(Local(), "n1", {{"note", "my note"}}, "2020-01-01 10:00:00");
    {
        // Make n1 a note: the fixture stores contacts.
        CTcpDataTreeItem oRecord;
        ASSERT_TRUE(g_f_LoadRecord("n1", oRecord));
        oRecord.FindChild("Row")->SetChildText("row_type_name", "Note");
        CvhTransaction oTx;
        g_f_StoreSyncedRecord(oRecord, nullptr);
        oTx.Commit();
    }
    CvhCardDav o(m_pServer->Url() + "/alice/contacts/", "alice", "secret");
    o.Discover();
    // The card's UID collides with n1, the Note's GUID, under a different file name.
    ASSERT_FALSE(o.Put("/alice/contacts/x1.vcf", Card("n1", "Xavier"), "").empty());
    ASSERT_TRUE(Run()) << m_oLog.All();

    // n1 must keep its type and text; the card becomes a separate contact, the only one in the
    // store.
    EXPECT_EQ(Column(Local(), "n1", "row_type_name"), "Note");
    EXPECT_EQ(Fields(Local(), "n1")->GetChildText("note"), "my note");
    EXPECT_EQ(Count(Local(), "select count(*) from vh_row where row_type_name='Contact'"), 1);
    // A second run finds the card by its link and changes nothing.
    ASSERT_TRUE(Run()) << m_oLog.All();
    EXPECT_EQ(Count(Local(), "select count(*) from vh_row where row_type_name='Contact'"), 1);
}

// Over TLS the server's certificate is checked: refused while its authority is unknown,
// then the same run goes through with the authority as CaFile.
TEST_F(CardDavSync, OverTlsTheServerIsVerified)
{
    vhtest::CTestAuthority authority("CardDAV test root");
    const vhtest::STlsIdentity server = authority.Issue("IP:127.0.0.1");
    const std::string sCa = (m_dir / "ca.pem").string();
    const std::string sCert = (m_dir / "server.pem").string();
    const std::string sKey = (m_dir / "server.key").string();
    authority.WritePem(sCa);
    {
        FILE* f = std::fopen(sCert.c_str(), "w");
        ASSERT_EQ(PEM_write_X509(f, server.pCert), 1);
        std::fclose(f);
        f = std::fopen(sKey.c_str(), "w");
        // The key is written without a cipher so the server can read it without a passphrase.
        ASSERT_EQ(PEM_write_PrivateKey(f, server.pKey, nullptr, nullptr, 0, nullptr, nullptr), 1);
        std::fclose(f);
    }
    CRadicale tls(sCert, sKey);
    // Given a certificate and key, the server must be reachable only over https.
    ASSERT_EQ(tls.Url().compare(0, 8, "https://"), 0);
    Put(Local(), "ga", {{"FirstName", "Ann"}}, "2020-01-01 10:00:00", "0",
        {g_szCategoryCardDavKey});
    CvhContactSyncOptions oOptions;
    oOptions.m_bSend = true;

    const std::string sOther = (m_dir / "other.pem").string();
    vhtest::CTestAuthority("another root").WritePem(sOther);
    // With an unrelated root as CaFile the handshake must fail, the run must throw, and ga must
    // keep its old last_update.
    g_pGlobals->SetOption("CaFile", wxString::FromUTF8(sOther));
    EXPECT_ANY_THROW(CvhSyncCardDav(tls.Url(), "alice", "secret").Run(oOptions));
    EXPECT_EQ(Column(Local(), "ga", "last_update"), "2020-01-01 10:00:00");
    // The same run succeeds once CaFile names the authority that issued the server's certificate.
    g_pGlobals->SetOption("CaFile", wxString::FromUTF8(sCa));
    ASSERT_TRUE(CvhSyncCardDav(tls.Url(), "alice", "secret").Run(oOptions)) << m_oLog.All();
    CvhCardDav o(tls.Url() + "/alice/contacts/", "alice", "secret");
    EXPECT_NE(o.Get("/alice/contacts/ga.vcf", nullptr).find("Ann"), std::string::npos);
}

// A server that does not answer the report: the changed cards are read one GET each, and a
// card gone between the listing and its GET is passed over.
TEST_F(CardDavSync, WithoutTheReportCardsAreReadOneByOne)
{
    vhtest::CTestAuthority authority("CardDAV stand-in root");
    const std::string sCa = (m_dir / "ca.pem").string();
    authority.WritePem(sCa);
    g_pGlobals->SetOption("CaFile", wxString::FromUTF8(sCa));
    // A scripted TLS server replaces Radicale here so the run can meet a server that rejects
    // REPORT.
    const std::string sBook = "/book/";
    // Each reply closes the connection and states Content-Length, so the client reads exactly the
    // body sent.
    auto answer = [](SSL* pSsl, const std::string& sStatus, const std::string& sHeaders,
                     const std::string& sBody) {
        vhtest::TlsSend(pSsl, "HTTP/1.1 " + sStatus + "\r\n" + sHeaders +
                                  "Connection: close\r\nContent-Length: " +
                                  std::to_string(sBody.size()) + "\r\n\r\n" + sBody);
    };
    // One multistatus entry: an href with its properties and a 200 status.
    const auto response = [&](const std::string& sHref, const std::string& sProp) {
        return "<d:response><d:href>" + sHref + "</d:href><d:propstat><d:prop>" + sProp +
               "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    };
    const auto multistatus = [](const std::string& s) {
        return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
               "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">" +
               s + "</d:multistatus>";
    };
    vhtest::CTlsTestServer server(
        authority.Issue("DNS:localhost,IP:127.0.0.1"), [&](SSL* pSsl, const std::string& sReq) {
            // The method is the request line's first word; the branches below pick a reply from
            // it.
            const std::string sMethod = sReq.substr(0, sReq.find(' '));
            // A depth-0 PROPFIND is answered with the book as an address-book collection, which is
            // enough for discovery.
            if (sMethod == "PROPFIND" && sReq.find("Depth: 0") != std::string::npos) {
                answer(pSsl, "207 Multi-Status", "",
                       multistatus(response(sBook,
                                            "<d:resourcetype><d:collection/>"
                                            "<c:addressbook/></d:resourcetype>")));
            } else if (sMethod == "PROPFIND") {
                answer(pSsl, "207 Multi-Status", "",
                       multistatus(response(sBook + "a.vcf", "<d:getetag>\"1\"</d:getetag>") +
                                   response(sBook + "gone.vcf", "<d:getetag>\"2\"</d:getetag>")));
            } else if (sMethod == "GET" && sReq.find(sBook + "a.vcf") != std::string::npos) {
                answer(pSsl, "200 OK", "ETag: \"1\"\r\n", Card("u-a", "Ann"));
            } else {
                // REPORT gets 501 to force the one-by-one fallback; everything else, including the
                // GET of gone.vcf, gets 404.
                answer(pSsl, sMethod == "REPORT" ? "501 Not Implemented" : "404 Not Found", "", "");
            }
        });
    CvhContactSyncOptions oOptions;
    // Sending is left at the options' default, so this run only has to bring cards down.
    ASSERT_TRUE(CvhSyncCardDav(server.Url(sBook), "alice", "secret").Run(oOptions)) << m_oLog.All();
    // Card puts the name in N's first component, so it arrives as LastName.
    EXPECT_EQ(Fields(Local(), "u-a")->GetChildText("LastName"), "Ann");
    EXPECT_NE(m_oLog.All().find("Card gone meanwhile passed over: /book/gone.vcf"),
              std::string::npos)
        << m_oLog.All();
    // Exactly one REPORT shows the run asks once and then falls back to GETs instead of repeating
    // the report.
    int nReports = 0;
    for (const std::string& s : server.Requests())
        nReports += s.compare(0, 7, "REPORT ") == 0;
    EXPECT_EQ(nReports, 1);
}
