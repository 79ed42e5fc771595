// Google contacts sync against the stand-in service: paging, the received mapping, the
// batch and its answers, photos, refused tokens, and values that must travel unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../store/OpenSafeFixture.h"
#include "GoogleStandIn.h"
#include "SyncFixture.h"
#include "store/vhGlobals.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "sync/vhGoogleClient.h"
#include "sync/vhGoogleFeed.h"
#include "sync/vhSyncGoogle.h"

namespace {
using Strata::CTcpDataTreeItem;
using vhtest::CGoogleStandIn;
using vhtest::CTestAuthority;

const char kAccount[] = "ann.lee@example.com";
// Holds '&', ';', a space and '%', so it must pass form encoding at login and storage in the safe
// unchanged.
const char kPasswd[] = "pa&amp;ss w%rd";
// Times in the feed's form; kOld is stored locally as date and time joined by a space, without
// 'T', fraction or zone. kLater sorts after kOld.
const char kOld[] = "2020-01-01T10:00:00.000Z";
const char kLater[] = "2020-06-01T10:00:00.000Z";

// An empty sGiven still writes an empty gd:givenName; both names are escaped, so they may hold
// markup.
std::string Name(const std::string& sFull, const std::string& sGiven = "")
{
    return "<gd:name><gd:fullName>" + CGoogleStandIn::Escape(sFull) +
           "</gd:fullName><gd:givenName>" + CGoogleStandIn::Escape(sGiven) +
           "</gd:givenName></gd:name>";
}

class GoogleSync : public vhtest::OpenSafeTest {
protected:
    static void SetUpTestSuite() { s_pAuthority = new CTestAuthority("Google stand-in root"); }
    static void TearDownTestSuite() { delete s_pAuthority; }

    void SetUp() override
    {
        OpenSafeTest::SetUp();
        const std::string sCa = (m_dir / "ca.pem").string();
        s_pAuthority->WritePem(sCa);
        m_pGoogle = std::make_unique<CGoogleStandIn>(
            s_pAuthority->Issue("DNS:localhost,IP:127.0.0.1"), kAccount, kPasswd);
        g_pGlobals->SetOption("CaFile", wxString::FromUTF8(sCa));
        g_pGlobals->SetOption("GoogleAccountsUrl", wxString(m_pGoogle->Url()));
        // Unlike the accounts URL, the contacts URL gets a trailing '/'.
        g_pGlobals->SetOption("GoogleContactsUrl", wxString(m_pGoogle->Url() + "/"));
    }
    void TearDown() override
    {
        // The server goes first, before the safe it synced with is torn down.
        m_pGoogle.reset();
        OpenSafeTest::TearDown();
    }

    // One Google-category run with the options' default for receiving, sending only when bSend is
    // set. A refused login shows as an exception, not as false.
    bool Run(bool bSend)
    {
        CvhSyncGoogle oSync(kAccount, kPasswd, "2013-02-08T10:00:00");
        CvhContactSyncOptions oOptions;
        oOptions.m_bSend = bSend;
        oOptions.m_bGoogle = true;
        return oSync.Run(oOptions);
    }

    // The local contact linked to the Google id: its row with the fields unpacked.
    static std::unique_ptr<CTcpDataTreeItem> Local(const std::string& sGoogleId)
    {
        // Unpacks each contact row's row_data into row_data_tree and returns a copy of the first
        // row whose google-id matches. Rows that do not unpack are skipped, and no match gives
        // null.
        auto pRows = Rows("select * from vh_row where row_type_name='Contact';");
        for (CTcpDataTreeItem* p = pRows->FindChild("Row"); p; p = p->FindNext("Row")) {
            if (!p->UnpackChild("row_data", "row_data_tree"))
                continue;
            if (p->FindChild("row_data_tree")->GetChildText("google-id") == sGoogleId) {
                auto pOut = std::make_unique<CTcpDataTreeItem>();
                pOut->CopyFrom(p);
                return pOut;
            }
        }
        return nullptr;
    }
    static std::string Field(const std::string& sGoogleId, const char* szField)
    {
        auto p = Local(sGoogleId);
        return p ? p->FindChild("row_data_tree")->GetChildText(szField) : "<none>";
    }
    // Stores a change of the local contact now, as the editor would.
    static void Edit(const std::string& sGoogleId,
                     const std::function<void(CTcpDataTreeItem& oFields)>& fn)
    {
        // Loads the whole record by the row's guid, lets fn change its fields, and stores it. A
        // failing ASSERT returns from this helper only, not from the test.
        CTcpDataTreeItem oRecord;
        ASSERT_TRUE(g_f_LoadRecord(Local(sGoogleId)->GetChildText("guid"), oRecord));
        fn(*oRecord.FindChild("Row")->FindChild("row_data_tree"));
        ASSERT_TRUE(StoreRecord(oRecord, true));
    }
    // Returns a copy; an unknown id gives an empty SContact with null pFields.
    const CGoogleStandIn::SContact Remote(const std::string& sId) const
    {
        for (const CGoogleStandIn::SContact& c : m_pGoogle->Contacts())
            if (c.sId == sId)
                return c;
        return {};
    }
    // Exact matches only, so lines ending in a space must be given with it.
    bool Logged(const std::string& sLine) const
    {
        for (const std::string& s : m_oLog.m_aLog)
            if (s == sLine)
                return true;
        return false;
    }

    static CTestAuthority* s_pAuthority;
    std::unique_ptr<CGoogleStandIn> m_pGoogle;
    vhtest::SyncRecorder m_oLog;
};
CTestAuthority* GoogleSync::s_pAuthority = nullptr;

// Fifteen contacts fit one page and log no "Loaded" line, while sixteen need a second page.
// TearDown and SetUp give each case a fresh safe and server. The last contact's row header shows
// the last page was stored, and one login serves all pages.
TEST_F(GoogleSync, ContactsArriveAPageOfFifteenAtATime)
{
    struct Case {
        int nContacts;
        int nPages;
        const char* szLoaded;  // null: no line
    };
    const Case cases[] = {{15, 1, nullptr}, {16, 2, "Loaded 16 contacts of 16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nContacts);
        TearDown();
        SetUp();
        std::string sLast;
        for (int i = 1; i <= c.nContacts; ++i)
            sLast = m_pGoogle->Add(Name("Person " + std::to_string(i)), kOld);
        EXPECT_TRUE(Run(false)) << m_oLog.All();
        EXPECT_EQ(m_pGoogle->CountRequests("GET /m8/feeds/contacts/default/full?"), c.nPages);
        EXPECT_EQ(m_pGoogle->CountRequests("POST /accounts/ClientLogin"), 1);
        EXPECT_EQ(One("select count(*) as n from vh_row where row_type_name='Contact';", "n"),
                  std::to_string(c.nContacts));
        EXPECT_EQ(Field(sLast, "row_header"), "Person " + std::to_string(c.nContacts));
        if (c.szLoaded) {
            EXPECT_TRUE(Logged(c.szLoaded)) << m_oLog.All();
        }
        EXPECT_TRUE(Logged("End Google Sync.")) << m_oLog.All();
        m_oLog.m_aLog.clear();
    }
}

// Close during the run: the reading stops before the next page and nothing is stored.
TEST_F(GoogleSync, ACancelStopsBetweenPages)
{
    // Sets m_bCancel once the loading line is logged and keeps it set, so the cancel is seen
    // before the second of the two pages sixteen contacts need.
    struct CancelOnFirstPage : vhtest::SyncRecorder {
        void SyncLog(const std::string& sText, bool b) override
        {
            SyncRecorder::SyncLog(sText, b);
            m_bCancel = m_bCancel || sText == "Loading Google Contacts...";
        }
    } oCancel;
    for (int i = 1; i <= 16; ++i)
        m_pGoogle->Add(Name("Person " + std::to_string(i)), kOld);
    EXPECT_FALSE(Run(true));
    EXPECT_EQ(m_pGoogle->CountRequests("GET /m8/feeds/contacts/default/full?"), 1);
    EXPECT_EQ(One("select count(*) as n from vh_row where row_type_name='Contact';", "n"), "0");
}

// A total the feed never reaches ends with the first page that brings nothing.
TEST_F(GoogleSync, AnEmptyPageEndsTheReading)
{
    for (int i = 1; i <= 16; ++i)
        m_pGoogle->Add(Name("Person " + std::to_string(i)), kOld);
    // With the total far above what is held, pages of 15 bring 15, then 1, then nothing; the empty
    // third page ends the reading at 16 rows.
    m_pGoogle->InflateTotal(1000000);
    EXPECT_TRUE(Run(false)) << m_oLog.All();
    EXPECT_EQ(m_pGoogle->CountRequests("GET /m8/feeds/contacts/default/full?"), 3);
    EXPECT_EQ(One("select count(*) as n from vh_row where row_type_name='Contact';", "n"), "16");
}

TEST_F(GoogleSync, ReceivedEntriesMapOntoContactFields)
{
    // The rel prefix of typed phones, emails and addresses.
    const std::string sG = "http://schemas.google.com/g/2005#";
    const std::string sFull = m_pGoogle->Add(
        Name("Ann Lee", "Ann") + "<content>Met in Riga</content>" + "<gd:phoneNumber rel=\"" + sG +
            "work_fax\">1</gd:phoneNumber>" + "<gd:phoneNumber rel=\"" + sG +
            "mobile\" primary=\"true\">2</gd:phoneNumber>" + "<gd:phoneNumber rel=\"" + sG +
            "other\">3</gd:phoneNumber>" + "<gd:phoneNumber label=\"Boat\">4</gd:phoneNumber>" +
            "<gd:phoneNumber label=\"grandcentral\">5</gd:phoneNumber>" + "<gd:email rel=\"" + sG +
            "work\" address=\"a@w.example\"/>" + "<gd:email rel=\"" + sG +
            "other\" address=\"o@example.com\"/>" +
            "<gd:email label=\"Club\" address=\"c@example.com\"/>" +
            "<gd:structuredPostalAddress rel=\"" + sG +
            "home\"><gd:city>Riga</gd:city><gd:postcode>LV-1010</gd:postcode>"
            "</gd:structuredPostalAddress>" +
            "<gContact:birthday when=\"1980-05-04\"/>",
        kOld);
    // Without any gd:name, the row header falls back to "No Name".
    const std::string sNameless =
        m_pGoogle->Add("<gd:phoneNumber rel=\"" + sG + "home\">6</gd:phoneNumber>", kOld);
    ASSERT_TRUE(Run(false)) << m_oLog.All();

    auto pAnn = Local(sFull);
    ASSERT_TRUE(pAnn);
    const CTcpDataTreeItem& f = *pAnn->FindChild("row_data_tree");
    EXPECT_EQ(pAnn->GetChildText("row_header"), "Ann Lee");
    EXPECT_EQ(pAnn->GetChildText("last_update"), "2020-01-01 10:00:00");
    EXPECT_EQ(f.GetChildText("FirstName"), "Ann");
    EXPECT_EQ(f.GetChildText("FaxWork"), "1");
    EXPECT_EQ(f.GetChildText("PhoneMobil"), "2");
    EXPECT_EQ(f.FindChild("PhoneMobil")->GetAttr("primary"), "true");
    // The "grandcentral" label gets its own field. Labels the mapping does not know end up as
    // lines of the note after the content, and the "other" email gets no field.
    EXPECT_EQ(f.GetChildText("GoogleVoice"), "5");
    EXPECT_EQ(f.GetChildText("EmailWork"), "a@w.example");
    EXPECT_EQ(f.FindChild("EmailHome"), nullptr);  // the "other" one is not taken
    EXPECT_EQ(f.FindChild("Phone"), nullptr);
    EXPECT_EQ(f.GetChildText("AddressCityHome"), "Riga");
    EXPECT_EQ(f.GetChildText("AddressPostalCodeHome"), "LV-1010");
    EXPECT_EQ(f.GetChildText("birthday"), "1980-05-04");
    EXPECT_EQ(f.GetChildText("note"), "Met in Riga\nTel. Boat: 4\nEmail - Club: c@example.com");
    // A received contact is filed under the contacts, Google and added categories.
    for (const char* szCat : {"0-sync-contacts", "0-1-sync-google", "0-added-after-syns"})
        EXPECT_TRUE(f.FindChild("categorys")->FindChild(szCat)) << szCat;

    EXPECT_EQ(Field(sNameless, "row_header"), "No Name");
    EXPECT_EQ(Field(sNameless, "PhoneHome"), "6");
}

TEST_F(GoogleSync, TheTokenAndPasswordStayInTheSafeAndOutOfTheLog)
{
    m_pGoogle->Add(Name("Ann Lee"), kOld);
    ASSERT_TRUE(Run(false)) << m_oLog.All();
    // The token and the password are kept in the safe per account, and neither shows up in any
    // logged line.
    EXPECT_EQ(g_f_Google_StoredToken(kAccount), m_pGoogle->Token());
    CTcpDataTreeItem oAccounts;
    g_f_Google_LoadAccounts(oAccounts);
    ASSERT_TRUE(oAccounts.FindChild(kAccount));
    EXPECT_EQ(oAccounts.FindChild(kAccount)->GetChildText("passwd"), kPasswd);
    EXPECT_EQ(m_oLog.All().find(m_pGoogle->Token()), std::string::npos);
    EXPECT_EQ(m_oLog.All().find(kPasswd), std::string::npos);

    // A wrong password ends the run with the message, and logs no part of it either.
    CvhSyncGoogle oWrong(kAccount, "wrong", "2013-02-08T10:00:00");
    try {
        // The service's 403 body "Error=BadAuthentication" yields an exception whose message opens
        // with the code.
        oWrong.Run(CvhContactSyncOptions());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("BadAuthentication: ", 0), 0u) << e.what();
    }
}

TEST_F(GoogleSync, ATokenRefusedTwiceEndsTheRunFailed)
{
    m_pGoogle->Add(Name("Ann Lee"), kOld);
    // Logins succeed but every other request gets 401. The run logs "Token invalid...", logs in
    // once more, and gives up after the second refusal. No contacts page is ever requested, so
    // both refusals come before the feed.
    m_pGoogle->RefuseTokens(true);
    EXPECT_FALSE(Run(true));
    EXPECT_EQ(m_pGoogle->CountRequests("POST /accounts/ClientLogin"), 2);
    EXPECT_EQ(m_pGoogle->CountRequests("GET /m8/feeds/contacts"), 0);
    int nInvalid = 0;
    for (const std::string& s : m_oLog.m_aLog)
        nInvalid += s == "Token invalid...";
    EXPECT_EQ(nInvalid, 2);
}

TEST_F(GoogleSync, DeletionsOnBothSidesSendNothingAndAContactChangedAfterItsDeletionReturns)
{
    const std::string sBoth = m_pGoogle->Add(Name("Both Gone"), kOld);
    const std::string sBack = m_pGoogle->Add(Name("Comes Back"), kOld);
    // The first run only receives; no local row differs, so no batch goes out.
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    EXPECT_EQ(m_pGoogle->CountRequests("POST /m8/feeds/contacts/default/full/batch"), 0);

    // Both contacts are deleted at Google at kLater. Locally, one is trashed and the other edited
    // now, after kLater, so the edit is the newer change.
    m_pGoogle->Delete(sBoth, kLater);
    m_pGoogle->Delete(sBack, kLater);
    ASSERT_NO_THROW(g_f_TrashRecords({Local(sBoth)->GetChildText("guid")}));
    // Only the guid arrives at Google: the new contact must carry it to be linked back.
    const std::string sGuid = Local(sBack)->GetChildText("guid");
    Edit(sBack, [](CTcpDataTreeItem& f) { f.SetChildText("FirstName", "Again"); });

    ASSERT_TRUE(Run(true)) << m_oLog.All();
    const auto requests = m_pGoogle->Requests();
    // One batch is sent. It has no delete for the contact gone on both sides, and the edited
    // contact goes as an insert since its entry is deleted.
    ASSERT_EQ(m_pGoogle->CountRequests("POST /m8/feeds/contacts/default/full/batch"), 1);
    std::string sBatch;
    for (const std::string& s : requests)
        if (s.rfind("POST /m8/feeds/contacts/default/full/batch", 0) == 0)
            sBatch = s;
    EXPECT_EQ(sBatch.find("type=\"delete\""), std::string::npos) << sBatch;
    EXPECT_EQ(sBatch.find("<id>"), std::string::npos) << sBatch;  // an insert, without id

    const auto contacts = m_pGoogle->Contacts();
    // The two deleted entries stay listed beside the new one.
    ASSERT_EQ(contacts.size(), 3u);
    const CGoogleStandIn::SContact& added = contacts.back();
    EXPECT_FALSE(added.bDeleted);
    EXPECT_EQ(added.pFields->FindChild("gd:name")->GetChildText("gd:givenName"), "Again");
    auto pLocal = Local(added.sId);
    ASSERT_TRUE(pLocal) << "the record is linked to the new contact";
    EXPECT_EQ(pLocal->GetChildText("guid"), sGuid);
    // The local time is Google's answer time: characters 0 to 9 and 11 to 18 of sUpdated, the date
    // and the time without 'T', fraction or zone.
    EXPECT_EQ(pLocal->GetChildText("last_update"),
              added.sUpdated.substr(0, 10) + " " + added.sUpdated.substr(11, 8));
    // The logged line ends with a space after the header.
    EXPECT_TRUE(Logged("Created in Google contact: Comes Back ")) << m_oLog.All();
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nSentNew, 1);
}

TEST_F(GoogleSync, PhotosFollowTheirVersions)
{
    const std::string sId = m_pGoogle->Add(Name("Ann Lee"), kOld);
    // The explicit length keeps the bytes after the literal's zero byte; the log line counts all
    // 11.
    m_pGoogle->SetPhoto(sId, std::string("\xFF\xD8jpeg\0bytes", 11));
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    auto pAnn = Local(sId);
    const CTcpDataTreeItem* pPhoto = pAnn->FindChild("row_data_tree")->FindChild("photo");
    ASSERT_TRUE(pPhoto);
    EXPECT_EQ(std::string(pPhoto->GetData(), pPhoto->GetDataLen()),
              std::string("\xFF\xD8jpeg\0bytes", 11));
    // The stored etag is what later runs compare with the service's.
    EXPECT_EQ(pPhoto->GetAttr("google-etag"), Remote(sId).sPhotoEtag);
    EXPECT_TRUE(Logged("Loading photo 11 byte")) << m_oLog.All();

    // Unchanged at Google: not fetched again.
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    // Contact and etag are unchanged, so the one earlier GET stays the only one.
    EXPECT_EQ(m_pGoogle->CountRequests("GET /m8/feeds/photos"), 1);

    // Removed in the safe: deleted at Google with the next send of the contact.
    Edit(sId, [](CTcpDataTreeItem& f) { f.FindChild("photo")->Remove(); });
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    EXPECT_EQ(m_pGoogle->CountRequests("DELETE /m8/feeds/photos"), 1);
    EXPECT_TRUE(Remote(sId).sPhoto.empty());
    EXPECT_TRUE(Logged("Deleting photo from google contact: Ann Lee")) << m_oLog.All();

    // A new picture in the safe goes up, also to a contact that has none. (The contact's
    // time is now Google's answer to the last send: the change must be a second later.)
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Edit(sId, [](CTcpDataTreeItem& f) {
        f.SetChildBinary("photo", 3, "new")->SetAttr("google-etag", "");
    });
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    EXPECT_EQ(Remote(sId).sPhoto, "new");
}

// The token goes to the contacts host only, whatever a feed's links name.
TEST_F(GoogleSync, APhotoLinkToAnotherHostIsNotFollowed)
{
    // Certified by the same authority, so only the client's host rule keeps this server unasked.
    CGoogleStandIn other(s_pAuthority->Issue("DNS:localhost,IP:127.0.0.1"), kAccount, kPasswd);
    m_pGoogle->SetPhotoBase(other.Url());
    const std::string sId = m_pGoogle->Add(Name("Ann Lee"), kOld);
    m_pGoogle->SetPhoto(sId, "jpeg");
    EXPECT_TRUE(Run(true)) << m_oLog.All();
    EXPECT_TRUE(other.Requests().empty());
    // The contact is still received, just without a photo.
    EXPECT_EQ(Field(sId, "row_header"), "Ann Lee");
    EXPECT_EQ(Local(sId)->FindChild("row_data_tree")->FindChild("photo"), nullptr);
}

TEST_F(GoogleSync, MarkupAndCyrillicTravelBothWaysUnchanged)
{
    // Holds &, <, >, double quotes and Cyrillic, which must survive XML both ways.
    const std::string sValue = "Tom & <Jerry> \"Ёжик\" в тумане";
    // The content also carries an entity escaped twice, which decodes once to entity text.
    const std::string sId =
        m_pGoogle->Add(Name(sValue, sValue) + "<content>" + CGoogleStandIn::Escape(sValue) +
                           " &amp;amp;</content>",
                       kOld);
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    EXPECT_EQ(Field(sId, "row_header"), sValue);
    EXPECT_EQ(Field(sId, "FirstName"), sValue);
    // Decoded once: an escaped entity stays the text it stands for.
    EXPECT_EQ(Field(sId, "note"), sValue + " &amp;");

    // Adds text that looks like a closing tag, and markup in a phone number. The service parses
    // the batch as XML, so these arrive intact only if the batch escaped them.
    Edit(sId, [&](CTcpDataTreeItem& f) {
        f.SetChildText("LastName", sValue + " </gd:name>");
        f.SetChildText("PhoneWork", "<1> & 2");
    });
    ASSERT_TRUE(Run(true)) << m_oLog.All();
    const CGoogleStandIn::SContact c = Remote(sId);
    ASSERT_TRUE(c.pFields && c.pFields->FindChild("gd:name"));
    EXPECT_EQ(c.pFields->FindChild("gd:name")->GetChildText("gd:familyName"),
              sValue + " </gd:name>");
    // gd:fullName comes from the row header, which the edit did not touch.
    EXPECT_EQ(c.pFields->FindChild("gd:name")->GetChildText("gd:fullName"), sValue);
    EXPECT_EQ(c.pFields->GetChildText("content"), sValue + " &amp;");
    EXPECT_EQ(c.pFields->GetChildText("gd:phoneNumber"), "<1> & 2");
    EXPECT_TRUE(Logged("Updated in Google contact: " + sValue + " ")) << m_oLog.All();
}

TEST(GoogleFeed, TheBatchFeedEscapesEveryValue)
{
    // Builds one insert entry straight from a fields tree and parses the whole feed as XML; each
    // checked value holds a character that would break XML if written raw. The fourth argument
    // becomes a gd:extendedProperty value, and the group href joins the base URL, the account and
    // "/base/6".
    CTcpDataTreeItem oFields;
    oFields.SetName("row_data_tree");
    oFields.SetChildText("row_header", "a<b");
    oFields.SetChildText("Email", "x\"@y.example");
    oFields.SetChildText("note", "line 1\nline 2 & </content>");
    const std::string sFeed =
        g_f_Google_BatchHead() +
        g_f_Google_BatchEntry("insert", "", oFields, "g'1", "a&b@example.com", "https://h") +
        g_f_Google_BatchTail();
    CTcpDataTreeItem oDoc;
    oDoc.SetName("doc");
    ASSERT_NO_THROW(oDoc.LoadXml(sFeed)) << sFeed;
    const CTcpDataTreeItem* pEntry = oDoc.FindChild("feed")->FindChild("entry");
    EXPECT_EQ(pEntry->FindChild("gd:name")->GetChildText("gd:fullName"), "a<b");
    EXPECT_EQ(pEntry->FindChild("gd:email")->GetAttr("address"), "x\"@y.example");
    EXPECT_EQ(pEntry->GetChildText("content"), "line 1\nline 2 & </content>");
    EXPECT_EQ(pEntry->FindChild("gd:extendedProperty")->GetAttr("value"), "g'1");
    EXPECT_EQ(pEntry->FindChild("gContact:groupMembershipInfo")->GetAttr("href"),
              "https://h/m8/feeds/groups/a&b@example.com/base/6");
}
}  // namespace
