/*
 * Lets a data-view model show rows from an in-memory result tree instead of a query. SetRows wraps
 * the tree in a page source that the base model pages through and then starts loading.
 * GetAttrByRow colours the last two columns blue.
 */
#include "zel-lib/src/zelAutoDataModel.h"

#include <algorithm>
#include <memory>
#include <vector>

using Strata::CTcpDataTreeItem;

namespace {
// Serves the rows of one tree, a page at a time.
class CTreePageSource : public IzelPageSource {
public:
    explicit CTreePageSource(const CTcpDataTreeItem& oResult)
    {
        // m_rows points into m_oRows, the source's own member, not into oResult.
        m_oRows.CopyFrom(&oResult);
        for (const CTcpDataTreeItem* p = m_oRows.FindChild("Row"); p; p = p->FindNext("Row"))
            m_rows.push_back(p);
    }
    bool LoadPage(int64_t nStart, int nPageSize, CTcpDataTreeItem* pPage, int64_t* pnCount,
                  std::string* WXUNUSED(psError)) override
    {
        pPage->Clear();
        pPage->SetName("Result");
        const int64_t nCount = static_cast<int64_t>(m_rows.size());
        // A negative start is clamped to 0 and a page past the end is empty: with 5 rows, start 4
        // and page size 10 give one row, index 4.
        const int64_t nEnd = std::min(nCount, nStart + nPageSize);
        for (int64_t i = std::max<int64_t>(0, nStart); i < nEnd; ++i) {
            CTcpDataTreeItem* pRow = pPage->AddChild("Row");
            pRow->CopyFrom(m_rows[static_cast<size_t>(i)]);
            // Each row's id attribute is its position among all rows, for example "4".
            pRow->SetAttr("id", std::to_string(i));
        }
        *pnCount = nCount;
        // *pnCount is always the full row count, not the number of rows in this page.
        return true;
    }
    void ReportError(const std::string& WXUNUSED(sMessage)) override {}

private:
    CTcpDataTreeItem m_oRows;
    std::vector<const CTcpDataTreeItem*> m_rows;
};
}  // namespace

CzelAutoDataModel::CzelAutoDataModel() = default;

void CzelAutoDataModel::SetRows(const CTcpDataTreeItem& oResult)
{
    SetPageSource(std::make_unique<CTreePageSource>(oResult));
    LoadDataFromDb();
}

bool CzelAutoDataModel::GetAttrByRow(unsigned int nRow, unsigned int nCol,
                                     wxDataViewItemAttr& attr) const
{
    bool bAny = CzelDataModel::GetAttrByRow(nRow, nCol, attr);
    const unsigned nCount = GetColumnCount();
    // nCount >= 2 keeps the unsigned subtraction from wrapping: with 5 columns, columns 3 and 4
    // get blue text.
    if (nCount >= 2 && nCol >= nCount - 2) {
        attr.SetColour(wxColour(0, 0, 255));
        bAny = true;
    }
    return bAny;
}
