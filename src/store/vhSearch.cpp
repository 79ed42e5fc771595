/*
 * Turns what the user chose for the record list into an SvhListSearch, leaves paging to a
 * CvhListPager, and reads whole rows of one category for exports. MakeListSearch only copies and
 * normalises strings: the user's text and keys end up as MATCH arguments, and LoadCategoryRows
 * binds its own values as parameters.
 */
#include "store/vhSearch.h"

#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhListPager.h"
#include "store/vhNotify.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
struct SthReleaser {
    void operator()(DBIpp::CSth* p) const
    {
        if (p)
            p->Release();
    }
};
using SthPtr = std::unique_ptr<DBIpp::CSth, SthReleaser>;

// Adds one child per result column, named after the column. Blobs are copied by their length;
// texts are passed as zero-ended strings.
void AddColumns(const DBIpp::CRow& oRow, CTcpDataTreeItem* pItem)
{
    for (const auto& oEntry : oRow) {
        const DBIpp::CField& f = oEntry.second;
        if (f.m_bBlob)
            pItem->AddChild(oEntry.first)->SetBinary(f.m_nLength, f.m_pData);
        else  // the engine's texts end in a zero byte; the value stops at the first one
            pItem->AddChild(oEntry.first.c_str(), f.m_pData);
    }
}

// The sort column must be one of these six names. MakeListSearch replaces any other name, "title"
// for instance, with last_update.
bool IsListColumn(const std::string& s)
{
    for (const char* c :
         {"id", "guid", "row_header", "row_type_name", "row_created", "last_update"}) {
        if (s == c)
            return true;
    }
    return false;
}
}  // namespace

SvhListSearch MakeListSearch(const SvhListSearchInput& oInput)
{
    SvhListSearch s;
    // The trash key selects deleted records and no category. Any other key, the empty one
    // included, becomes the category.
    if (oInput.sSelectedKey == g_szCategoryTrashKey)
        s.bTrash = true;
    else
        s.sCategoryKey = oInput.sSelectedKey;

    // Blanks around the text would leave a lone "*" or an empty query; the words decide.
    std::string sText = oInput.sText;
    Strata::Trim(sText);

    // The root key and no key both mean every category, so sCategoryMatch stays empty.
    if (!s.sCategoryKey.empty() && s.sCategoryKey != g_szCategoryRootKey) {
        s.sCategoryMatch = oInput.bSubCategories ? GetSubCategoryKeys(s.sCategoryKey) : "";
        // A deleted category is no longer in the tree; its records still carry the key.
        if (s.sCategoryMatch.empty())
            s.sCategoryMatch = s.sCategoryKey;
    }
    // "  cat " trims to "cat" and matches as "cat*". A text of blanks only gives no text filter.
    if (!sText.empty())
        s.sTextMatch = sText + "*";

    std::string sColumn = oInput.sSortColumn;
    // "vh_row.guid" becomes "guid" before the check.
    if (sColumn.compare(0, 7, "vh_row.") == 0)
        sColumn.erase(0, 7);
    s.sSortColumn = IsListColumn(sColumn) ? sColumn : std::string("last_update");
    // Anything but exactly "asc" sorts descending, and that includes "ASC".
    s.bAscending = oInput.sSortDirection == "asc";
    return s;
}

bool LoadListPage(const SvhListSearch& oSearch, int64_t nStart, int nPageSize,
                  CTcpDataTreeItem* pPage, int64_t* pnCount, const std::string& sContext,
                  DBIpp::CDbh* pDbh)
{
    CvhListPager oPager(oSearch);
    return oPager.LoadPage(nStart, nPageSize, pPage, pnCount, sContext, pDbh);
}

bool LoadCategoryRows(const std::string& sMatch, const std::string& sTypeName,
                      CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh)
{
    std::string sSql =
        "select vh_row.*, vh_row_keys.rowid as keys_rowid, vh_row_keys.search_keys, "
        "vh_row_keys.vh_categorys from vh_row, vh_row_keys where "
        "vh_row.guid=vh_row_keys.parent_guid and vh_row_keys.vh_categorys MATCH ?";
    // Parameters bind in this order: 1 is the category match, and 2 is the type name when one is
    // given.
    std::vector<std::string> vParams{sMatch};
    if (!sTypeName.empty()) {
        sSql += " and vh_row.row_type_name=?";
        vParams.push_back(sTypeName);
    }
    try {
        SthPtr p(g_f_Dbh(pDbh).Prepare(sSql + ";"));
        for (size_t i = 0; i < vParams.size(); ++i)
            p->BindText(static_cast<int>(i + 1), vParams[i].data(),
                        static_cast<int>(vParams[i].size()));
        while (const DBIpp::CRow* pRow = p->Fetch())
            AddColumns(*pRow, pOut->AddChild("Row"));
    } catch (const DBIpp::CEx& e) {
        // Rows fetched before the error stay in pOut, but the result is still false.
        g_f_ShowMessage(std::string("FzelGetRowQ ") + e.what());
        return false;
    }
    return true;
}
