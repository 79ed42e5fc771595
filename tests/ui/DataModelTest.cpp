// The paged list model over a page source of its own: pages are read as the list asks for
// rows, and a failed read is reported once, never while the list draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "strata/TcpDataTreeItem.h"
#include "zel-lib/src/zelDataModel.h"

namespace {

// nRows rows with the column "n" holding the row's index; fails with "boom" when asked to.
class CFakeSource : public IzelPageSource {
public:
    CFakeSource(int nRows, std::vector<std::string>* pReports)
        : m_nRows(nRows), m_pReports(pReports)
    {
    }
    bool LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  std::string* psError) override
    {
        m_starts.push_back(nStart);
        pPage->Clear();
        pPage->SetName("Result");
        *pnCount = 0;
        if (m_bFail) {
            *psError = "boom";
            return false;
        }
        for (int64_t i = nStart; i < m_nRows && i < nStart + nPageSize; ++i) {
            Strata::CTcpDataTreeItem* pRow = pPage->AddChild("Row");
            pRow->SetAttr("id", std::to_string(i));
            pRow->SetChildText("n", std::to_string(i));
        }
        *pnCount = m_nRows;
        return true;
    }
    void ReportError(const std::string& sMessage) override { m_pReports->push_back(sMessage); }

    int m_nRows;
    bool m_bFail = false;
    std::vector<int64_t> m_starts;
    std::vector<std::string>* m_pReports;
};

class DataModelTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_pModel = new CzelDataModel;
        m_pModel->AddColumn("n");
        auto pSource = std::make_unique<CFakeSource>(250, &m_reports);
        m_pSource = pSource.get();
        m_pModel->SetPageSource(std::move(pSource));
    }
    void TearDown() override
    {
        Flush();
        m_pModel->DecRef();
        UiTest::TearDown();
    }
    CzelDataModel* m_pModel = nullptr;
    CFakeSource* m_pSource = nullptr;
    std::vector<std::string> m_reports;
};

TEST_F(DataModelTest, RowsAreReadAPageAtATimeFromTheRowAskedFor)
{
    ASSERT_TRUE(m_pModel->LoadDataFromDb());
    EXPECT_EQ(m_pModel->GetCount(), 250u);
    EXPECT_EQ(m_pModel->GetRowText(99, "n"), "99");
    EXPECT_EQ(m_pModel->GetRowText(100, "n"), "");  // not held

    ASSERT_NE(m_pModel->LoadRow(180), nullptr);
    EXPECT_EQ(m_pModel->GetPageStart(), 180u);
    EXPECT_EQ(m_pModel->GetRowText(249, "n"), "249");
    EXPECT_EQ(m_pModel->FindRowIndex("n", "200"), 200);
    m_pModel->LoadRow(200);  // held: no read
    EXPECT_EQ(m_pSource->m_starts, (std::vector<int64_t>{0, 180}));

    // Many rows at once, held or not, leave the held page as it is.
    std::vector<std::string> values;
    ASSERT_TRUE(m_pModel->GetColumnOfRows({3, 150, 181, 249}, "n", &values));
    EXPECT_EQ(values, (std::vector<std::string>{"3", "150", "181", "249"}));
    EXPECT_EQ(m_pModel->GetPageStart(), 180u);
    EXPECT_TRUE(m_reports.empty());

    // A new source starts again at row 0; without one the list is empty.
    m_pModel->SetPageSource(std::make_unique<CFakeSource>(7, &m_reports));
    ASSERT_TRUE(m_pModel->LoadDataFromDb());
    EXPECT_EQ(m_pModel->GetCount(), 7u);
    m_pModel->SetPageSource(nullptr);
    ASSERT_TRUE(m_pModel->LoadDataFromDb());
    EXPECT_EQ(m_pModel->GetCount(), 0u);
}

TEST_F(DataModelTest, FailedReadEmptiesTheListAndIsReportedOnceTheDrawingIsOver)
{
    ASSERT_TRUE(m_pModel->LoadDataFromDb());
    m_pSource->m_bFail = true;
    EXPECT_FALSE(m_pModel->LoadDataFromDb());
    EXPECT_EQ(m_pModel->GetCount(), 0u);
    EXPECT_EQ(m_reports, (std::vector<std::string>{"CzelDataModel::LoadDataFromDb boom"}));

    // Asked for by the list as it draws a row: the report waits.
    m_reports.clear();
    wxVariant v;
    m_pModel->GetValueByRow(v, 120, 0);
    EXPECT_TRUE(m_reports.empty());
    Flush();
    EXPECT_EQ(m_reports, (std::vector<std::string>{"CzelDataModel::LoadDataFromDb boom"}));

    std::vector<std::string> values;
    m_reports.clear();
    EXPECT_FALSE(m_pModel->GetColumnOfRows({5}, "n", &values));
    EXPECT_EQ(m_reports.size(), 1u);
}

}  // namespace
