// Records as the views use them: loading one with its fields by guid, and deleting chosen
// records (to the trash, then for good) all or none.
#include <gtest/gtest.h>

#include "OpenSafeFixture.h"
#include "store/vhExStd.h"
#include "store/vhRecords.h"

using Strata::CTcpDataTreeItem;

namespace {

class RecordsTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        CTcpDataTreeItem rec;
        MakeRecord(rec, "n1", "Note", "Loan", {{"note", "first"}}, {"Banks"});
        MakeRecord(rec, "n2", "Note", "Visa", {}, {});
    }
    static std::string Mark(const std::string& sGuid)
    {
        return One("select is_deleted from vh_row where guid='" + sGuid + "';", "is_deleted");
    }
};

TEST_F(RecordsTest, ARecordLoadsWithItsFieldsUnpacked)
{
    CTcpDataTreeItem record;
    ASSERT_TRUE(g_f_LoadRecord("n1", record));
    EXPECT_EQ(record.GetName(), std::string("Record"));
    const CTcpDataTreeItem* pRow = record.FindChild("Row");
    EXPECT_EQ(pRow->GetAttr("table_base"), "vh_row");
    EXPECT_EQ(pRow->GetChildText("row_header"), "Loan");
    EXPECT_FALSE(pRow->FindChild("row_data"));
    EXPECT_EQ(pRow->FindChild("row_data_tree")->GetChildText("note"), "first");

    for (const char* szGuid : {"", "gone"}) {
        EXPECT_FALSE(g_f_LoadRecord(szGuid, record)) << szGuid;
        EXPECT_FALSE(record.GetFirstChild()) << szGuid;
    }
    // Fields packed under a root name of another program still load as the field tree.
    {
        auto pStored = Rows("select * from vh_row where guid='n1';");
        CTcpDataTreeItem rec;
        rec.SetName("Record");
        CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->CopyFrom(pStored->FindChild("Row"));
        pRow->SetName("Row");
        pRow->SetAttr("table", "vh_row");
        CTcpDataTreeItem* pFields = pRow->AddChild("Fields");
        pFields->SetChildText("note", "elsewhere");
        pRow->FindChild("row_data")->Remove();
        pRow->PackChild("Fields", "row_data");
        pFields->Remove();
        FzelGetSqlSave(rec, true, nullptr);
    }
    ASSERT_TRUE(g_f_LoadRecord("n1", record));
    ASSERT_TRUE(record.FindChild("Row")->FindChild("row_data_tree"));
    EXPECT_EQ(record.FindChild("Row")->FindChild("row_data_tree")->GetChildText("note"),
              "elsewhere");

    // Stored fields that are no tree-data form raise; nothing is shown.
    g_oDbh.Do("update vh_row set row_data=x'0102' where guid='n2';");
    EXPECT_THROW(g_f_LoadRecord("n2", record), vhExStd);
    EXPECT_FALSE(record.GetFirstChild());
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(RecordsTest, DeletingMovesToTheTrashThenDeletesForGoodAllOrNone)
{
    EXPECT_EQ(g_f_TrashRecords({"n1", "", "n1", "n2"}), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(Mark("n1"), "1");
    EXPECT_EQ(g_f_TrashRecords({"n2"}), (std::vector<int64_t>{2}));

    // An unknown record, or one deleted for good, stops the whole batch.
    EXPECT_THROW(g_f_TrashRecords({"n1", "gone"}), vhExStd);
    EXPECT_THROW(g_f_TrashRecords({"n1", "n2"}), vhExStd);
    EXPECT_EQ(Mark("n1"), "1");
    EXPECT_EQ(Mark("n2"), "2");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

}  // namespace
