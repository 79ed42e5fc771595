// Three programs write one safe at once: each adds records and adds one to a counter
// record, reading and writing it in one transaction. None may fail for a lock the others
// hold, and no update may be lost.
#include "CrashFixture.h"
#include "store/vhRowStore.h"

namespace crashtest {

TEST_F(CrashTest, ThreeWritersAtOnceLoseNothingAndNeverFailForALock)
{
    const int nEach = 30;
    ASSERT_TRUE(OpenWith(m_model.sPassword));
    Strata::CTcpDataTreeItem oCounter;
    oCounter.SetName("Record");
    Strata::CTcpDataTreeItem* pRow = oCounter.AddChild("Row");
    pRow->SetChildText("guid", "counter");
    pRow->SetChildText("row_type_name", "Note");
    pRow->SetChildText("row_header", "0");
    Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
    pTree->SetChildText("row_header", "0");
    pTree->AddChild("categorys");
    ASSERT_TRUE(StoreRecord(oCounter, true));
    Close();

    std::vector<std::unique_ptr<CChild>> writers;
    for (const char* szTag : {"w1", "w2", "w3"})
        writers.push_back(std::make_unique<CChild>(std::vector<std::string>{
            "writer", m_dir.string(), m_model.sPassword, szTag, std::to_string(nEach), "counter"}));
    for (auto& p : writers) {
        const int nStatus = p->KillAndReap(false);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0)
            << (p->Lines().empty() ? std::string("no report") : p->Lines().back());
    }

    ASSERT_TRUE(OpenWith(m_model.sPassword));
    for (const char* szTag : {"w1", "w2", "w3"})
        EXPECT_EQ(
            Rows(std::string("select count(*) from vh_row where row_header = '") + szTag + "';")
                .at(0)
                .at(0),
            std::to_string(nEach))
            << szTag;
    EXPECT_EQ(Rows("select row_header from vh_row where guid = 'counter';").at(0).at(0),
              std::to_string(3 * nEach));
}

}  // namespace crashtest
