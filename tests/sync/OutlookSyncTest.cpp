// The Outlook sync over the fake Outlook: what arrives, what is sent, deletions both
// ways, refused steps and the temporary picture files.
#include <gtest/gtest.h>

#include <filesystem>

#include "SyncFixture.h"
#include "platform/vhOutlookFake.h"
#include "store/vhExStd.h"
#include "store/vhNotify.h"
#include "sync/vhSyncOutlook.h"

namespace {
namespace fs = std::filesystem;
using Strata::CTcpDataTreeItem;
using Contact = CvhOutlookFake::Contact;
using vhtest::Field;

// A fixed past time for records, so a copy that Outlook modifies afterwards counts as newer and
// comes back on a receiving run.
const char* const kOld = "2020-01-01 10:00:00";
// The picture bytes contain a zero byte, so the string is built from a pointer and a length.
// sizeof minus one drops only the literal's terminating null and keeps every byte after the
// embedded zero.
const char kJpegBytes[] = "\xff\xd8\xff\xe0 a picture\0 with a zero";
const std::string kJpeg(kJpegBytes, sizeof kJpegBytes - 1);

// Outlook property and record field as the mapping pairs them.
const std::pair<const char*, const char*> kPairs[] = {
    {"Categories", "outlook-categories"},
    {"FirstName", "FirstName"},
    {"MiddleName", "MiddleName"},
    {"LastName", "LastName"},
    {"NickName", "NickName"},
    {"PrimaryTelephoneNumber", "Phone"},
    {"MobileTelephoneNumber", "PhoneMobil"},
    {"HomeTelephoneNumber", "PhoneHome"},
    {"BusinessTelephoneNumber", "PhoneWork"},
    {"HomeFaxNumber", "FaxHome"},
    {"BusinessFaxNumber", "FaxWork"},
    {"Email1Address", "Email"},
    {"Email2Address", "EmailHome"},
    {"Email3Address", "EmailWork"},
    {"HomeAddressStreet", "AddressStreetHome"},
    {"HomeAddressCity", "AddressCityHome"},
    {"HomeAddressState", "AddressStateHome"},
    {"HomeAddressPostalCode", "AddressPostalCodeHome"},
    {"HomeAddressCountry", "AddressCountryHome"},
    {"HomeAddressPostOfficeBox", "AddressPostOfficeBoxHome"},
    {"BusinessHomePage", "WWWPageHome"},
    {"BusinessAddressStreet", "AddressStreetWork"},
    {"BusinessAddressCity", "AddressCityWork"},
    {"BusinessAddressState", "AddressStateWork"},
    {"BusinessAddressPostalCode", "AddressPostalCodeWork"},
    {"BusinessAddressCountry", "AddressCountryWork"},
    {"BusinessAddressPostOfficeBox", "AddressPostOfficeBoxWork"},
    {"CompanyName", "CompanyName"},
    {"JobTitle", "JobTitle"},
    {"Department", "Department"},
    {"AssistantName", "AssistantName"},
    {"AssistantTelephoneNumber", "AssistantTelephoneNumber"},
    {"Body", "note"},
};

// Collects the messages that the notify guard passes to Shown. It is cleared in SetUp and before
// each refusal case, so each check sees only one run's messages.
std::vector<std::string> s_aShown;
void Shown(const std::string& s)
{
    s_aShown.push_back(s);
}

// Two copies of a safe plus a fake Outlook. Records are put into the local safe and contacts into
// the fake's folders, and then one sync run is checked from both sides.
class OutlookSync : public vhtest::TwoCopiesTest {
protected:
    void SetUp() override
    {
        TwoCopiesTest::SetUp();
        // Installed in SetUp, so every Run in a test uses this fake unless a test installs another
        // one, as the refusal test does in its loop.
        m_oFake.Install();
        s_aShown.clear();
    }

    // A contact record filed for Outlook, stored as a sync would with its time.
    void Record(const std::string& guid, const std::vector<Field>& fields, const std::string& time,
                const char* deleted = "0", const std::string& photo = std::string(),
                const std::string& header = std::string())
    {
        // The header defaults to the guid, and the same value goes into both the row and its data
        // tree. With header "Ann Lee" and guid "ann", Outlook's FullName should become "Ann Lee".
        const std::string sHeader = header.empty() ? guid : header;
        CTcpDataTreeItem rec;
        rec.SetName("Record");
        CTcpDataTreeItem* pRow = rec.AddChild("Row");
        // The id is read from the local row of this guid and is "" when there is none. A second
        // Record call for the same guid therefore replaces that row instead of adding a new one.
        pRow->SetChildText("id", Column(Local(), guid, "id"));
        pRow->SetChildText("guid", guid);
        pRow->SetChildText("row_type_name", "Contact");
        pRow->SetChildText("row_header", sHeader);
        pRow->SetChildText("last_update", time);
        pRow->SetChildText("is_deleted", deleted);
        CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
        pTree->SetChildText("row_header", sHeader);
        for (const Field& f : fields)
            pTree->SetChildText(f.name, f.value);
        // The photo is stored as binary data with an explicit length, so the zero byte inside
        // kJpeg survives.
        if (!photo.empty())
            pTree->SetChildBinary("photo", static_cast<int>(photo.size()), photo.data());
        // Every record gets the Outlook category key, which files it for the Outlook sync.
        pTree->AddChild("categorys")->AddChild(g_szCategoryOutlookKey);
        // The digest covers the finished tree, so it must be computed after all fields, the photo
        // and the categories are in place. Any child added later would leave sha1 stale.
        pRow->SetChildText("sha1", pTree->GetDigest());
        // The transaction is committed before returning, so the sync run that follows sees the
        // record.
        CvhTransaction tx;
        g_f_StoreSyncedRecord(rec, nullptr);
        tx.Commit();
    }
    // An Outlook contact that belongs to the record: it names the guid, the record its id.
    Contact& Linked(EvhOutlookFolder folder, const std::string& guid)
    {
        Contact& c = m_oFake.Put(folder, guid);
        // The guid written into the contact's user property is what ties it to the record with
        // that guid.
        c.mUser[g_szOutlookGuidProperty] = guid;
        return c;
    }
    // The Outlook flag is always set, and each test picks the directions. "Home" is the safe name
    // that shows up in the total line. A refused step makes this return false.
    bool Run(bool bReceive, bool bSend)
    {
        CvhContactSyncOptions opt;
        opt.m_bReceive = bReceive;
        opt.m_bSend = bSend;
        opt.m_bOutlook = true;
        return g_f_Outlook_Sync(opt, "Home");
    }
    int Contacts()
    {
        // Deleted rows are counted too. In the deletions test "binned" and "gone" end up deleted,
        // yet together with "revived" the count is 3.
        return Count(Local(), "select count(*) from vh_row where row_type_name='Contact'");
    }
    // With the error_code overload, a missing tmp_files folder gives an empty list instead of
    // throwing, so "no folder" passes as "no files".
    std::vector<fs::path> TmpFiles() const
    {
        std::vector<fs::path> a;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_dir / "tmp_files", ec))
            a.push_back(e.path());
        return a;
    }
    size_t Items(EvhOutlookFolder folder) { return m_oFake.GetFolder(folder).aItems.size(); }

    CvhOutlookFake m_oFake;
};

TEST_F(OutlookSync, AllMappedPropertiesGoThereAndBack)
{
    // Every mapped field with a value of its own, the birthday and a photo.
    std::vector<std::string> values;
    // Each value is "v-" plus its record field name, so a swapped mapping shows up as a wrong
    // value. For example, Phone carries "v-Phone" and must arrive in PrimaryTelephoneNumber.
    for (const auto& p : kPairs)
        values.push_back(std::string("v-") + p.second);
    std::vector<Field> all = {{"birthday", "1970-05-17"}};
    // Field only holds char pointers, so the strings stay in the values vector. That vector is not
    // changed afterwards, which keeps every c_str() pointer in all valid.
    for (size_t i = 0; i < values.size(); ++i)
        all.push_back({kPairs[i].second, values[i].c_str()});
    // The header differs from the guid to show that FullName comes from row_header.
    Record("ann", all, kOld, "0", kJpeg, "Ann Lee");

    // The record exists only in the safe, so sending creates exactly one new contact and counts it
    // as one sent new row.
    ASSERT_TRUE(Run(true, true)) << m_oLog.All();
    ASSERT_EQ(Items(kOutlookContacts), 1u);
    const Contact& c = *m_oFake.GetFolder(kOutlookContacts).aItems[0];
    EXPECT_TRUE(c.bSaved);
    EXPECT_EQ(c.mText.at("FullName"), "Ann Lee");
    for (const auto& p : kPairs)
        EXPECT_EQ(c.mText.at(p.first), std::string("v-") + p.second) << p.first;
    EXPECT_EQ(c.mDate.at("Birthday").Format("%Y-%m-%d"), "1970-05-17");
    EXPECT_EQ(c.Picture(), kJpeg);
    EXPECT_EQ(c.mUser.at(g_szOutlookGuidProperty), "ann");
    // The folder's guid property must be defined with the text type.
    EXPECT_EQ(m_oFake.GetFolder(kOutlookContacts).mProperties.at(g_szOutlookGuidProperty),
              kOutlookTextProperty);
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nSentNew, 1);
    EXPECT_NE(m_oLog.All().find("Add item - 'Ann Lee'"), std::string::npos);
    EXPECT_NE(m_oLog.All().find("Safe -'Home' Synchronized: Total items - 1"), std::string::npos);

    // Outlook's copy is newer now: it comes back into the same record, which learns its
    // entry id, and nothing of it is lost or doubled.
    m_oLog.m_aLog.clear();
    // Receive only. The contact's modification time is later than kOld, so Outlook's copy wins and
    // is merged into the existing "ann" record.
    ASSERT_TRUE(Run(true, false)) << m_oLog.All();
    EXPECT_EQ(Contacts(), 1);
    const auto back = Fields(Local(), "ann");
    for (const auto& p : kPairs)
        EXPECT_EQ(back->GetChildText(p.second), std::string("v-") + p.second) << p.second;
    EXPECT_EQ(back->GetChildText("row_header"), "Ann Lee");
    EXPECT_EQ(back->GetChildText("birthday"), "1970-05-17");
    // The record learns the entry id of the contact it was sent to.
    EXPECT_EQ(back->GetChildText("outlook-id"), c.sEntryId);
    const CTcpDataTreeItem* pPhoto = back->FindChild("photo");
    ASSERT_TRUE(pPhoto);
    EXPECT_EQ(std::string(pPhoto->GetData(), static_cast<size_t>(pPhoto->GetDataLen())), kJpeg);
    EXPECT_TRUE(back->FindChild("categorys")->FindChild(g_szCategorySyncKey));
    // last_update takes Outlook's modification time, written in UTC in the store's "YYYY-MM-DD
    // HH:MM:SS" form.
    EXPECT_EQ(Column(Local(), "ann", "last_update"),
              std::string(c.mDate.at("LastModificationTime")
                              .Format("%Y-%m-%d %H:%M:%S", wxDateTime::UTC)
                              .utf8_str()));

    // The picture went out through a "pic-" file and came in through an "out-" file: each
    // of its own, owner-only, in tmp_files, and gone afterwards.
    ASSERT_EQ(m_oFake.m_aFiles.size(), 2u);
    for (const auto& f : m_oFake.m_aFiles) {
        // The AddPicture file carries the outgoing picture, and the other file is where the
        // incoming picture was saved. The two use different name prefixes and extensions.
        const bool bOut = f.sOperation == "AddPicture";
        const std::string name = f.oPath.filename().string();
        EXPECT_EQ(f.oPath.parent_path(), m_dir / "tmp_files");
        EXPECT_EQ(name.rfind(bOut ? "pic-" : "out-", 0), 0u) << name;
        EXPECT_EQ(f.oPath.extension(), bOut ? ".jpeg" : ".jpg");
        EXPECT_EQ(f.ePerms, fs::perms::owner_read | fs::perms::owner_write) << name;
    }
    // Both temporary files are removed once the runs are over.
    EXPECT_TRUE(TmpFiles().empty());
}

TEST_F(OutlookSync, ReceivedNamesAndBirthdays)
{
    // Each case gives the contact's name, its birthday (an invalid date means none is set), the
    // expected record header and the expected birthday field.
    struct Case {
        const char* name;
        wxDateTime birthday;
        const char* header;
        const char* field;
    } cases[] = {
        {"Bo", wxDateTime(17, wxDateTime::May, 1970), "Bo", "1970-05-17"},
        {"", wxDateTime(), "No Name", ""},  // Outlook's "none" (4501)
        {"Cy", wxDateTime(1, wxDateTime::Jan, 2999), "Cy", ""},
    };
    for (const Case& k : cases) {
        Contact& c = m_oFake.Put(kOutlookContacts, k.name);
        if (k.birthday.IsValid())
            c.mDate["Birthday"] = k.birthday;
    }
    ASSERT_TRUE(Run(true, false)) << m_oLog.All();
    ASSERT_EQ(Contacts(), 3);
    for (const Case& k : cases) {
        // Received records get guids that the test cannot know in advance, so each one is found by
        // its header. The nameless contact's header is "No Name".
        const std::string guid = vhtest::QueryOne(
            "select guid from vh_row where row_header=" + g_f_SqlLiteral(k.header), "guid");
        const auto f = Fields(Local(), guid);
        EXPECT_EQ(f->GetChildText("birthday"), k.field) << k.header;
        EXPECT_EQ(f->GetChildText("row_header"), k.header);
        // Every newly received record carries the added category.
        EXPECT_TRUE(f->FindChild("categorys")->FindChild(g_szCategoryAddedKey)) << k.header;
    }
}

TEST_F(OutlookSync, AChangeInTheFutureStopsTheRun)
{
    m_oFake.Put(kOutlookContacts, "Early");
    // This contact's modification time is three hours ahead of now. The run must throw before
    // storing anything, including the "Early" contact.
    m_oFake.Put(kOutlookContacts, "Late").mDate["LastModificationTime"] =
        wxDateTime::Now() + wxTimeSpan::Hours(3);
    try {
        Run(true, true);
        FAIL() << "no exception";
    } catch (const vhExStd& e) {
        EXPECT_STREQ(e.what(), "Incorrect timezone in Outlook options");
    }
    EXPECT_EQ(Contacts(), 0);
}

TEST_F(OutlookSync, DeletionsTravelBothWays)
{
    // Deleted in Outlook: arrives deleted.
    Record("binned", {}, kOld);
    // The record is live but its contact sits in Deleted Items, so the record must arrive deleted.
    Linked(kOutlookDeletedItems, "binned");
    // Live again in the safe: its contact leaves Deleted Items.
    Record("revived", {}, kOld);
    Linked(kOutlookDeletedItems, "revived");
    // Storing "revived" again at the current time makes the safe newer than the copy in Deleted
    // Items. The contact must move back to Contacts and carry Phone "5".
    Record("revived", {{"Phone", "5"}}, g_f_TimeStampUtc());
    // Deleted in the safe: its contact goes to Deleted Items.
    const std::string gone = Linked(kOutlookContacts, "gone").sEntryId;
    // The record is deleted, newer, and names the live contact's entry id. The contact must move
    // to Deleted Items and stay findable there.
    Record("gone", {{"outlook-id", gone.c_str()}}, g_f_TimeStampUtc(), "1");
    // Something in Deleted Items that no record knows.
    const std::string stranger = m_oFake.Put(kOutlookDeletedItems, "Stranger").sEntryId;

    ASSERT_TRUE(Run(true, true)) << m_oLog.All();
    EXPECT_EQ(Column(Local(), "binned", "is_deleted"), "1");
    EXPECT_EQ(Column(Local(), "revived", "is_deleted"), "0");
    // Find fills in the folder where the contact now is.
    EvhOutlookFolder where;
    const Contact* pRevived = nullptr;
    for (const auto& p : m_oFake.GetFolder(kOutlookContacts).aItems)
        if (p->mUser.count(g_szOutlookGuidProperty) &&
            p->mUser.at(g_szOutlookGuidProperty) == "revived")
            pRevived = p.get();
    ASSERT_TRUE(pRevived) << m_oLog.All();
    EXPECT_EQ(pRevived->mText.at("PrimaryTelephoneNumber"), "5");
    ASSERT_TRUE(m_oFake.Find(gone, &where));
    EXPECT_EQ(where, kOutlookDeletedItems);
    EXPECT_NE(m_oLog.All().find("Del item - 'gone'"), std::string::npos);
    EXPECT_NE(m_oLog.All().find("not foun from local outlook-id '" + stranger + "'"),
              std::string::npos)
        << m_oLog.All();
    EXPECT_EQ(Contacts(), 3);
}

TEST_F(OutlookSync, ARecordWithoutAPhotoRemovesThePicture)
{
    // The contact has a picture, but its newer record has none. A send-only run must remove the
    // picture and save the contact.
    Contact& c = Linked(kOutlookContacts, "dee");
    c.SetPicture(kJpeg);
    Record("dee", {{"outlook-id", c.sEntryId.c_str()}}, g_f_TimeStampUtc());
    ASSERT_TRUE(Run(false, true)) << m_oLog.All();
    EXPECT_FALSE(c.HasPicture());
    EXPECT_TRUE(c.bSaved);
}

// Every step Outlook can refuse ends the run with its line, and leaves no temporary file.
TEST_F(OutlookSync, EveryRefusedStepEndsTheRunWithItsLine)
{
    // Each pair is the fake step to refuse and the log line it must produce. For Get and Set the
    // line names the property involved: LastModificationTime and FullName.
    const std::pair<const char*, const char*> cases[] = {
        {"Connect", "Could not create Outlook object."},
        {"Namespace", "Could not create MAPI"},
        {"DefaultFolder", "Could not GetDefaultFolder"},
        {"StoreID", "Could not StoreID"},
        {"Name", "Could not Name"},
        {"UserDefinedProperties", "Could not UserDefinedProperties"},
        {"ItemsCount", "Could not ItemsCount"},
        {"Item", "Could not Item"},
        {"EntryID", "Could not EntryID"},
        {"Get", "Could not LastModificationTime"},
        {"SaveAsFile", "Could not SaveAsFile"},
        {"UserProperties", "Could not UserProperties"},
        {"GetItemFromID", "Could not GetItemFromID"},
        {"Add", "Could not Add"},
        {"Set", "Could not FullName"},
        {"RemovePicture", "Could not RemovePicture"},
        {"AddPicture", "Could not AddPicture"},
        {"Save", "Could not Save"},
        {"Delete", "Could not Delete"},
        {"Move", "Could not Move"},
    };
    // Sending only, so that the safe stays as it is from case to case: a new record, one
    // whose contact has a picture, one deleted, one revived from Deleted Items, and a
    // contact with a picture that no record knows.
    Record("new", {}, g_f_TimeStampUtc(), "0", kJpeg);
    Record("pictured", {}, g_f_TimeStampUtc(), "0", kJpeg);
    Record("gone", {}, g_f_TimeStampUtc(), "1");
    Record("revived", {}, g_f_TimeStampUtc());
    // For the whole loop, user-facing messages go to Shown instead of a real notification.
    CvhNotifyGuard quiet(&Shown);
    for (const auto& k : cases) {
        // A fresh fake for each case, set up with the same contacts, so a run that stopped halfway
        // leaves nothing behind for the next case.
        CvhOutlookFake fake;
        fake.Install();
        Contact& pictured = fake.Put(kOutlookContacts, "pictured");
        pictured.mUser[g_szOutlookGuidProperty] = "pictured";
        pictured.SetPicture(kJpeg);
        fake.Put(kOutlookContacts, "gone").mUser[g_szOutlookGuidProperty] = "gone";
        fake.Put(kOutlookDeletedItems, "revived").mUser[g_szOutlookGuidProperty] = "revived";
        // A contact with a picture and no guid property, which no record knows.
        fake.Put(kOutlookContacts, "stranger").SetPicture(kJpeg);
        // Only the named step fails in this case.
        fake.m_aFail = {k.first};
        m_oLog.m_aLog.clear();
        s_aShown.clear();
        EXPECT_FALSE(Run(false, true)) << k.first;
        EXPECT_NE(m_oLog.All().find(std::string(k.second) + "\n"), std::string::npos)
            << k.first << "\n"
            << m_oLog.All();
        // Of all the refusals, only Name's is also shown to the user. Every other case shows
        // nothing.
        EXPECT_EQ(s_aShown, std::string(k.first) == "Name" ? std::vector<std::string>{k.second}
                                                           : std::vector<std::string>{});
        // Cases that stop between writing and removing a picture file, such as SaveAsFile or
        // AddPicture, must still leave tmp_files empty.
        EXPECT_TRUE(TmpFiles().empty()) << k.first;
    }
    // And with nothing refused the same run goes through.
    CvhOutlookFake fake;
    // A fake with no contacts and no refusals.
    fake.Install();
    EXPECT_TRUE(Run(false, true)) << m_oLog.All();
}

TEST_F(OutlookSync, AGuidDefinitionOfAnotherTypeIsReplacedAndNeverLost)
{
    std::map<std::string, int>& defs = m_oFake.GetFolder(kOutlookContacts).mProperties;
    // The guid property is defined with a different type from kOutlookTextProperty.
    defs[g_szOutlookGuidProperty] = 3;
    // Adding the new definition fails on the first attempt only.
    m_oFake.m_aFailOnce = {"UserDefinedProperties.Add"};
    EXPECT_FALSE(Run(true, false));
    EXPECT_NE(m_oLog.All().find("Could not UserDefinedProperties"), std::string::npos);
    // After the failed run the old definition is still there, so the property is never left
    // undefined.
    EXPECT_EQ(defs.at(g_szOutlookGuidProperty), 3);

    EXPECT_TRUE(Run(true, false)) << m_oLog.All();
    // On the next run the add succeeds and the definition becomes text.
    EXPECT_EQ(defs.at(g_szOutlookGuidProperty), kOutlookTextProperty);
}
}  // namespace
