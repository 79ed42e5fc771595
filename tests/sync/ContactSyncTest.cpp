// The contact sync shape that Google and Outlook share, over a fake transport.
#include <gtest/gtest.h>

#include "SyncFixture.h"
#include "sync/vhSyncContacts.h"
#include "sync/vhSyncMap.h"

namespace {
using Strata::CTcpDataTreeItem;

// T1 sorts before T2 as bytes, so rows stamped T2 count as newer.
const char* const T1 = "2020-01-01 10:00:00";
const char* const T2 = "2020-01-02 10:00:00";

// Plays the remote side. It records whether Send ran, the guids of the diff it got, and each sent
// row as "guid=is_deleted", and it always reports success. OwnCategory gives the Google key, the
// category used when none is chosen.
class FakeTransport : public IvhContactTransport {
public:
    std::string Name() const override { return "Google"; }
    std::string OwnCategory() const override { return g_szCategoryGoogleKey; }
    bool Send(const CTcpDataTreeItem& rows, const CTcpDataTreeItem& diff) override
    {
        m_bCalled = true;
        // Replaced on every Send, so it holds the guids of the last run only.
        m_aSent = g_f_Sync_Guids(diff);
        for (const CTcpDataTreeItem* p = rows.FindChild("Row"); p; p = p->FindNext("Row"))
            m_aDeleted.push_back(p->GetChildText("guid") + "=" + p->GetChildText("is_deleted"));
        return true;
    }
    bool m_bCalled = false;
    std::vector<std::string> m_aSent;
    std::vector<std::string> m_aDeleted;
};

// m_remote collects rows as they would arrive from the remote side.
class ContactSync : public vhtest::TwoCopiesTest {
protected:
    void SetUp() override
    {
        TwoCopiesTest::SetUp();
        m_remote.SetName("Remote");
    }
    // The sha1 is the digest of the row's own data tree, so each row agrees with its contents; the
    // data carries a "gid-" google-id and the given categories.
    void Remote(const char* guid, const char* time, const char* deleted,
                std::initializer_list<const char*> cats)
    {
        CTcpDataTreeItem* p = m_remote.AddChild("Row");
        p->SetChildText("guid", guid);
        p->SetChildText("row_type_name", "Contact");
        p->SetChildText("row_header", guid);
        p->SetChildText("last_update", time);
        p->SetChildText("is_deleted", deleted);
        CTcpDataTreeItem* pTree = p->AddChild("row_data_tree");
        pTree->SetChildText("FirstName", std::string("Remote ") + guid);
        pTree->SetChildText("google-id", std::string("gid-") + guid);
        CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
        for (const char* c : cats)
            pCats->AddChild(c);
        p->SetChildText("sha1", pTree->GetDigest());
    }
    // A local row without a categorys child gives false.
    bool Has(const std::string& guid, const char* cat)
    {
        const auto fields = Fields(Local(), guid);
        const CTcpDataTreeItem* p = fields->FindChild("categorys");
        return p && p->FindChild(cat);
    }

    CTcpDataTreeItem m_remote;
    FakeTransport m_transport;
};

TEST_F(ContactSync, ReceivedContactsMergeAndDeletionsFollow)
{
    // "had" is older here than remotely, "gone-here" is deleted remotely after its local time,
    // "gone-never" is a remote deletion never held locally, and "new-one" exists only remotely.
    Put(Local(), "had", {{"Phone", "111"}}, T1, "0", {"Contacts-work"});
    Put(Local(), "gone-here", {{"Phone", "222"}}, T1, "0", {g_szCategoryGoogleKey});
    Remote("new-one", T1, "0", {g_szCategoryGoogleKey});
    Remote("had", T2, "0", {g_szCategoryGoogleKey});
    Remote("gone-never", T2, "1", {});
    Remote("gone-here", T2, "1", {g_szCategoryGoogleKey});

    CvhContactSyncOptions opt;
    opt.m_bSend = true;
    opt.m_bGoogle = true;
    EXPECT_TRUE(g_f_Sync_Contacts(m_transport, m_remote, opt));

    // A new contact is filed as added, and its stored sha1 matches the digest of the fields as
    // stored locally.
    EXPECT_TRUE(Has("new-one", g_szCategoryAddedKey));
    EXPECT_TRUE(Has("new-one", g_szCategoryGoogleKey));
    EXPECT_EQ(Column(Local(), "new-one", "sha1"), Fields(Local(), "new-one")->GetDigest());
    EXPECT_EQ(Found(Local(), "gid"), 2);  // new-one and had

    // The newer remote "had" merges into the one local row: the local phone and category stay, the
    // remote google-id and category join, and it is not marked as added.
    EXPECT_FALSE(Has("had", g_szCategoryAddedKey));
    EXPECT_TRUE(Has("had", "Contacts-work"));
    EXPECT_TRUE(Has("had", g_szCategoryGoogleKey));
    EXPECT_EQ(Fields(Local(), "had")->GetChildText("Phone"), "111");
    EXPECT_EQ(Fields(Local(), "had")->GetChildText("google-id"), "gid-had");
    EXPECT_EQ(Count(Local(), "select count(*) from vh_row where guid='had'"), 1);

    // A remote deletion of a contact never held locally creates no row.
    EXPECT_EQ(Column(Local(), "gone-never", "guid"), "");
    EXPECT_EQ(Column(Local(), "gone-here", "is_deleted"), "1");
    EXPECT_GT(Column(Local(), "gone-here", "last_update"), T2);
    // Newer now than the remote copy, so it goes back as deleted in the same run.
    EXPECT_EQ(m_transport.m_aSent, (std::vector<std::string>{"gone-here"}));

    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nReceivedNew, 1);
    EXPECT_EQ(g_oSyncCounters.m_oRows.m_nReceivedUpdated, 1);
    EXPECT_EQ(m_oLog.m_aLog.front(), "Sync Google To Local");
}

TEST_F(ContactSync, SendingForBothCategoriesTakesContactsFiledUnderBoth)
{
    // With both categories chosen, a contact goes out only when filed under both.
    Put(Local(), "both", {}, T1, "0", {g_szCategoryGoogleKey, g_szCategoryOutlookKey});
    Put(Local(), "google-only", {}, T1, "0", {g_szCategoryGoogleKey});
    Put(Local(), "outlook-only", {}, T1, "0", {g_szCategoryOutlookKey});

    CvhContactSyncOptions opt;
    opt.m_bReceive = false;
    opt.m_bSend = true;
    opt.m_bGoogle = true;
    opt.m_bOutlook = true;
    EXPECT_TRUE(g_f_Sync_Contacts(m_transport, m_remote, opt));
    EXPECT_EQ(m_transport.m_aSent, (std::vector<std::string>{"both"}));

    // No category chosen: the transport's own.
    opt.m_bGoogle = opt.m_bOutlook = false;
    EXPECT_TRUE(g_f_Sync_Contacts(m_transport, m_remote, opt));
    EXPECT_EQ(m_transport.m_aSent, (std::vector<std::string>{"both", "google-only"}));
}

TEST_F(ContactSync, ACancelAfterReceivingSendsNothing)
{
    Remote("new-one", T1, "0", {});
    // The cancel is set before the run, yet the received row is stored: it stops the run only
    // after receiving, before anything is sent, and the run returns false.
    m_oLog.m_bCancel = true;
    CvhContactSyncOptions opt;
    opt.m_bSend = true;
    EXPECT_FALSE(g_f_Sync_Contacts(m_transport, m_remote, opt));
    EXPECT_EQ(Column(Local(), "new-one", "guid"), "new-one");
    EXPECT_FALSE(m_transport.m_bCalled);
}
}  // namespace
