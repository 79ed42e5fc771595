// Row containers: making one of chosen records with their attachments, filing a dropped
// container's records under a category or out of it, and taking in another safe's
// container; every change of a drop in one transaction.
#include <gtest/gtest.h>

#include <functional>

#include "OpenSafeFixture.h"
#include "store/vhCategories.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhTransaction.h"

using Strata::CTcpDataTreeItem;

namespace {

// Each test starts from an open safe holding record n1 (a Note headed Loan, field note=first,
// filed under Banks), record n2 (a Note headed Visa with no fields or categories), and attachment
// att.1 hanging on n1.
class RowContainerTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        CTcpDataTreeItem rec;
        MakeRecord(rec, "n1", "Note", "Loan", {{"note", "first"}}, {"Banks"});
        MakeRecord(rec, "n2", "Note", "Visa", {}, {});
        // The attachment lets the container tests check that a record's attachments travel with
        // it.
        AddAttachment("att.1", "n1", "scan.pdf");
    }

    // Stores an attachment row of three binary bytes under the given parent guid through the same
    // save path the records use.
    static void AddAttachment(const std::string& sGuid, const std::string& sParent,
                              const std::string& sHeader)
    {
        CTcpDataTreeItem rec;
        rec.SetName("Record");
        CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetAttr("table", "vh_attach");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("parent_guid", sParent);
        pRow->SetChildText("attach_header", sHeader);
        pRow->SetChildBinary("attach_data", 3, "pdf");
        FzelGetSqlSave(rec, false, nullptr);
    }
    // Looks in the stored field tree, not in any container, so it shows what a drop really wrote.
    // It is false when the record has no categorys node at all.
    static bool FiledUnder(const std::string& sGuid, const char* szKey)
    {
        // StoredFields reads the row again on every call, so each check sees the database as it is
        // at that moment.
        const auto pFields = StoredFields(sGuid);
        const CTcpDataTreeItem* pCats = pFields->FindChild("categorys");
        return pCats && pCats->FindChild(szKey);
    }
    // The query must name its count column n, as every caller does.
    static int Count(const std::string& sSql) { return std::stoi(One(sSql, "n")); }

    // The container of records as another safe hands it over: its row numbers mean
    // nothing here.
    static void Foreign(CTcpDataTreeItem& container)
    {
        // A dbguid other than the open safe's is what makes g_f_IsForeignContainer true for the
        // container built here.
        container.SetAttr("dbguid", "another.safe");
        // Every Row gets id 999, so a match by row number would land on no record, or on a wrong
        // one.
        for (CTcpDataTreeItem* p = container.FindChild("vh_row")->FindChild("Row"); p;
             p = p->FindNext("Row"))
            p->SetChildText("id", "999");
    }
};

// The guid gone is skipped without an error, and the rows keep the order of the request, n2 before
// n1, rather than the order of storage.
TEST_F(RowContainerTest, AContainerHoldsTheChosenRecordsInOrderWithTheirAttachments)
{
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n2", "gone", "n1"}, container);
    EXPECT_EQ(container.GetName(), std::string("RowsContainer"));
    // A container made here carries this safe's dbguid, so it is not foreign.
    EXPECT_EQ(container.GetAttr("dbguid"), g_f_OpenSafeDbguid());
    EXPECT_FALSE(g_f_IsForeignContainer(container));

    const CTcpDataTreeItem* pRows = container.FindChild("vh_row");
    ASSERT_EQ(pRows->CountChilds("Row"), 2);
    const CTcpDataTreeItem* pFirst = pRows->FindChild("Row");
    EXPECT_EQ(pFirst->GetChildText("guid"), "n2");
    EXPECT_EQ(pFirst->FindNext("Row")->GetChildText("guid"), "n1");
    // The fields travel unpacked, as a record tree holds them.
    EXPECT_FALSE(pFirst->FindChild("row_data"));
    // Only n1 has fields, so the second Row is where the unpacked note shows.
    EXPECT_EQ(pFirst->FindNext("Row")->FindChild("row_data_tree")->GetChildText("note"), "first");

    const CTcpDataTreeItem* pAttach = container.FindChild("vh_attach");
    ASSERT_EQ(pAttach->CountChilds("Row"), 1);
    EXPECT_EQ(pAttach->FindChild("Row")->GetChildText("attach_header"), "scan.pdf");
    // Attachment bytes stay binary in the container.
    EXPECT_TRUE(pAttach->FindChild("Row")->FindChild("attach_data")->IsBinary());

    CTcpDataTreeItem record;
    // Turns a container Row back into a record tree that has the table_base attribute the views
    // expect.
    g_f_ContainerRecord(*pFirst, record);
    EXPECT_EQ(record.FindChild("Row")->GetAttr("table_base"), "vh_row");
    EXPECT_EQ(record.FindChild("Row")->GetChildText("row_header"), "Visa");
}

// The drop uses the records as they are stored when it happens, not the copies taken when the drag
// began.
TEST_F(RowContainerTest, DroppedRecordsAreFiledAndUnfiledAsTheyAreStoredNow)
{
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1", "n2"}, container);
    // Changed after the drag began: the drop changes the categories only.
    CTcpDataTreeItem rec;
    // The trailing false keeps the helper from storing, so the record can be saved as an update of
    // the existing row.
    MakeRecord(rec, "n1", "Note", "Loan", {{"note", "changed"}}, {"Banks"}, false);
    // The stored id is needed so that the save updates n1 instead of adding a second row.
    rec.FindChild("Row")->SetChildText("id", One("select id from vh_row where guid='n1';", "id"));
    ASSERT_TRUE(StoreRecord(rec, true));

    const std::string sBefore =
        One("select last_update from vh_row where guid='n2';", "last_update");
    {
        // An old time, as a record stored long ago has.
        CvhTransaction tx;
        // Done in a committed transaction so that the old stamp is really stored before the drop
        // reads it.
        g_oDbh.Do("update vh_row set last_update='2001-01-01 00:00:00' where guid='n2';");
        tx.Commit();
    }
    // Both records are counted as filed. n1 keeps Banks and gains Urls.
    EXPECT_EQ(g_f_FileRowContainer(container, "Urls", "Urls", false), 2);
    // Filing is a change of the record, stamped now, so that a synchronisation passes it on.
    EXPECT_GE(One("select last_update from vh_row where guid='n2';", "last_update"), sBefore);
    EXPECT_TRUE(FiledUnder("n1", "Urls"));
    EXPECT_TRUE(FiledUnder("n1", "Banks"));  // filed in addition
    EXPECT_TRUE(FiledUnder("n2", "Urls"));
    EXPECT_EQ(StoredFields("n1")->GetChildText("note"), "changed");
    // The child named by the category key holds the category's title, here Urls under the key
    // Urls.
    EXPECT_EQ(StoredFields("n2")->FindChild("categorys")->GetChildText("Urls"), "Urls");
    // The key column holds each category key with a blank before it, so n2 with only Urls gives "
    // Urls".
    EXPECT_EQ(One("select vh_categorys from vh_row_keys where parent_guid='n2';", "vh_categorys"),
              " Urls");

    // With true the category is taken off instead of added: Banks goes and Urls stays. The row
    // count shows that no record was stored twice.
    EXPECT_EQ(g_f_FileRowContainer(container, "Banks", "Banks", true), 2);
    EXPECT_FALSE(FiledUnder("n1", "Banks"));
    EXPECT_TRUE(FiledUnder("n1", "Urls"));
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 2);
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

// A refused key, a guid that is missing here, or a database error all raise, and no record of the
// drop is changed.
TEST_F(RowContainerTest, AFailedDropRaisesAndLeavesEveryRecordAsItWas)
{
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1", "n2"}, container);
    // Nothing is filed under the root or in the trash.
    for (const char* szKey : {"", "0", "0-deleted"})
        EXPECT_THROW(g_f_FileRowContainer(container, szKey, "x", false), vhExStd) << szKey;

    // A record this safe no longer has, after one that was filed already.
    CTcpDataTreeItem* pGone = container.FindChild("vh_row")->AddChild("Row");
    // The copy keeps n1's fields but gets a guid this safe lacks. It is appended after n1, so n1
    // would already be filed when the error comes.
    pGone->CopyFrom(container.FindChild("vh_row")->FindChild("Row"));
    pGone->SetChildText("guid", "gone");
    EXPECT_THROW(g_f_FileRowContainer(container, "Urls", "Urls", false), vhExStd);
    // n1 is not filed, which shows the whole drop was rolled back.
    EXPECT_FALSE(FiledUnder("n1", "Urls"));

    // The database refuses the store: its message is raised, not shown.
    pGone->Remove();
    // The trigger makes the database abort every update of vh_row with a message of its own.
    g_oDbh.Do(
        "create trigger no_rows before update on vh_row begin select raise(abort, 'locked by "
        "test'); end;");
    try {
        g_f_FileRowContainer(container, "Urls", "Urls", false);
        ADD_FAILURE() << "no exception";
    } catch (const vhExStd& e) {
        // The database's text must reach the exception instead of being reported through the
        // message sink.
        EXPECT_NE(std::string(e.what()).find("locked by test"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(FiledUnder("n1", "Urls"));
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

// A foreign container's rows are found by guid, since its ids are all 999. Filing it twice adds no
// row or attachment a second time.
TEST_F(RowContainerTest, AnotherSafesRecordsAreMatchedByGuidAndBringTheirAttachmentsOnce)
{
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1"}, container);
    // This new record and its attachment att.2 exist only in the container, so filing must insert
    // them.
    CTcpDataTreeItem* pNew = container.FindChild("vh_row")->AddChild("Row");
    pNew->CopyFrom(container.FindChild("vh_row")->FindChild("Row"));
    pNew->SetChildText("guid", "from.elsewhere");
    pNew->SetChildText("row_header", "Imported");
    CTcpDataTreeItem* pAttach = container.FindChild("vh_attach")->AddChild("Row");
    pAttach->SetChildText("guid", "att.2");
    pAttach->SetChildText("parent_guid", "from.elsewhere");
    Foreign(container);
    ASSERT_TRUE(g_f_IsForeignContainer(container));
    const std::string sId = One("select id from vh_row where guid='n1';", "id");

    // Each run counts both records. The second run finds both by guid and changes nothing more.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(g_f_FileRowContainer(container, "Notes", "Notes", false), 2);
    // n1 keeps its local id, so it was updated, not inserted again with a new id.
    EXPECT_EQ(One("select id from vh_row where guid='n1';", "id"), sId);  // updated in place
    EXPECT_TRUE(FiledUnder("n1", "Notes"));
    EXPECT_TRUE(FiledUnder("from.elsewhere", "Notes"));
    // Three rows: n2 untouched, n1 updated, and from.elsewhere added once. The two attachments are
    // att.1 and att.2.
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 3);
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 2);

    // All or nothing here too: without a place for attachments no record is stored.
    container.FindChild("vh_row")->FindChild("Row")->SetChildText("guid", "third");
    // With the attachment table gone, storing attachments must fail. The records of the same drop,
    // including the new guid third, must then not be stored either.
    g_oDbh.Do("drop table vh_attach;");
    EXPECT_ANY_THROW(g_f_FileRowContainer(container, "Urls", "Urls", false));
    EXPECT_FALSE(FiledUnder("from.elsewhere", "Urls"));
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 3);
}

// Taking in does nothing for this safe's own container. For a foreign one it stores the
// attachments and rewrites each Row's id to the local row with that guid, or to empty when there
// is none.
TEST_F(RowContainerTest, TakingInAContainerStoresOnlyAnotherSafesAttachmentsAndMapsItsRows)
{
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1", "n2"}, container);
    const std::string sOwn = container.FindChild("vh_row")->FindChild("Row")->GetChildText("id");
    // n1's attachment is already stored, so the count stays at one.
    g_f_TakeInRowContainer(container);  // this safe's own: nothing to do
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 1);
    EXPECT_EQ(container.FindChild("vh_row")->FindChild("Row")->GetChildText("id"), sOwn);

    container.FindChild("vh_row")->FindChild("Row")->FindNext("Row")->SetChildText("guid", "new");
    container.FindChild("vh_attach")->FindChild("Row")->SetChildText("attach_header", "v2");
    // Foreign sets every id to 999, so the ids checked below come only from the mapping by guid.
    Foreign(container);
    g_f_TakeInRowContainer(container);
    const CTcpDataTreeItem* pRow = container.FindChild("vh_row")->FindChild("Row");
    EXPECT_EQ(pRow->GetChildText("id"), sOwn);
    // The guid new is unknown here, so its id is emptied and a later save inserts the record.
    EXPECT_EQ(pRow->FindNext("Row")->GetChildText("id"), "");  // not here: a new row later
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 1);
    // att.1 came in again with the header v2 and replaced the stored row instead of adding one.
    EXPECT_EQ(One("select attach_header from vh_attach;", "attach_header"), "v2");
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 2);  // records wait for a save
}

// With AttachMaxSize set to 1, an attachment of 1000000 bytes fits and one of 1000001 bytes is
// refused. A foreign drop with an oversized attachment stores nothing at all.
TEST_F(RowContainerTest, AnotherSafesAttachmentOverTheSizeLimitRefusesTheWholeDrop)
{
    g_pGlobals->SetOption("AttachMaxSize", 1L);
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1"}, container);
    CTcpDataTreeItem* pBig = container.FindChild("vh_attach")->AddChild("Row");
    pBig->CopyFrom(container.FindChild("vh_attach")->FindChild("Row"));
    pBig->SetChildText("guid", "big");
    // One byte over the size that still fits, which is the 1000000 bytes taken at the end.
    const std::string data(1000001, 'x');
    pBig->SetChildBinary("attach_data", static_cast<int>(data.size()), data.data());
    Foreign(container);
    // The table is emptied so that any attachment counted afterwards must have come from a drop.
    g_oDbh.Do("delete from vh_attach;");

    // Both ways a drop comes in: onto the record tabs and onto a category.
    const std::vector<std::function<void()>> drops = {
        [&] { g_f_TakeInRowContainer(container); },
        [&] { g_f_FileRowContainer(container, "Notes", "Notes", false); },
    };
    // Both drops are run against the same container. The row ids must still be 999 after each one,
    // which shows that a refused take-in did not map the rows either.
    for (size_t i = 0; i < drops.size(); ++i) {
        try {
            drops[i]();
            ADD_FAILURE() << "drop " << i << " took a large attachment";
        } catch (const vhExStd& e) {
            // The message carries the option's value, 1, as its argument.
            EXPECT_EQ(e.what(), g_f_TextWith("msg-attach-max-size", "1")) << i;
        }
        EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 0) << i;
        EXPECT_FALSE(FiledUnder("n1", "Notes")) << i;
        EXPECT_EQ(container.FindChild("vh_row")->FindChild("Row")->GetChildText("id"), "999");
    }

    // At the limit the same drop is taken.
    pBig->SetChildBinary("attach_data", 1000000, data.data());
    // One record is filed. Its two attachments, att.1 and big, are now stored.
    EXPECT_EQ(g_f_FileRowContainer(container, "Notes", "Notes", false), 1);
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 2);
}

}  // namespace
