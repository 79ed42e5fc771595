#include "store/vhSearch.h"

#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhNotify.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
const char* const kCountStart =
    "select  count(vh_row_keys.docid) as count_rows from vh_row, vh_row_keys  where  "
    "vh_row.guid=vh_row_keys.parent_guid  ";
const char* const kSelectStart =
    "select vh_row.id, vh_row.guid, vh_row.row_header, vh_row.row_type_name, "
    "vh_row.row_created, vh_row.last_update  from vh_row, vh_row_keys  where "
    "vh_row.guid=vh_row_keys.parent_guid ";

struct SthReleaser {
    void operator()(DBIpp::CSth* p) const
    {
        if (p)
            p->Release();
    }
};
using SthPtr = std::unique_ptr<DBIpp::CSth, SthReleaser>;

SthPtr PrepareBound(DBIpp::CDbh& oDbh, const std::string& sSql,
                    const std::vector<std::string>& vParams)
{
    SthPtr p(oDbh.Prepare(sSql));
    for (size_t i = 0; i < vParams.size(); ++i)
        p->BindText(static_cast<int>(i + 1), vParams[i].data(),
                    static_cast<int>(vParams[i].size()));
    return p;
}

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

// Whether a page left by an earlier load can be refilled in place: only "Row" children,
// each with nothing but its "id" attribute.
bool IsReusablePage(const CTcpDataTreeItem& oPage)
{
    if (oPage.GetFirstAttr() || std::string(oPage.GetName() ? oPage.GetName() : "") != "Result")
        return false;
    for (const CTcpDataTreeItem* p = oPage.GetFirstChild(); p; p = p->GetNext()) {
        const CTcpDataTreeItem* pAttr = p->GetFirstAttr();
        if (!p->GetName() || std::string(p->GetName()) != "Row" || !pAttr || pAttr->GetNext() ||
            !pAttr->GetName() || std::string(pAttr->GetName()) != "id")
            return false;
    }
    return true;
}

// The list reloads its page at every scroll and search: a row item of the last load that
// holds the same columns is refilled instead of freed and made again.
void FillRowItem(const DBIpp::CRow& oRow, CTcpDataTreeItem* pItem)
{
    CTcpDataTreeItem* pChild = pItem->GetFirstChild();
    auto it = oRow.begin();
    for (; it != oRow.end() && pChild; ++it, pChild = pChild->GetNext()) {
        if (it->second.m_bBlob || pChild->IsBinary() || !pChild->GetName() ||
            it->first != pChild->GetName())
            break;
        pChild->SetText(it->second.m_pData);
    }
    if (it == oRow.end() && !pChild)
        return;
    while (CTcpDataTreeItem* p = pItem->GetFirstChild())
        p->Remove();
    AddColumns(oRow, pItem);
}

bool IsListColumn(const std::string& s)
{
    for (const char* c :
         {"id", "guid", "row_header", "row_type_name", "row_created", "last_update"}) {
        if (s == c || s == std::string("vh_row.") + c)
            return true;
    }
    return false;
}
}  // namespace

SvhListSearch MakeListSearch(const SvhListSearchInput& oInput)
{
    SvhListSearch s;
    s.sCountSql = kCountStart;
    s.sSelectSql = kSelectStart;

    if (oInput.sSelectedKey == g_szCategoryTrashKey)
        s.bTrash = true;
    else
        s.sCategoryKey = oInput.sSelectedKey;

    // Blanks around the text would leave a lone "*" or an empty query; the words decide.
    std::string sText = oInput.sText;
    Strata::Trim(sText);

    std::string sCategoryMatch;
    if (!s.sCategoryKey.empty() && s.sCategoryKey != g_szCategoryRootKey) {
        sCategoryMatch = oInput.bSubCategories ? GetSubCategoryKeys(s.sCategoryKey) : "";
        // A deleted category is no longer in the tree; its records still carry the key.
        if (sCategoryMatch.empty())
            sCategoryMatch = s.sCategoryKey;
        // The engine takes one MATCH per instance of a full-text table: with a search text
        // as well, the category is matched in a second instance and joined by docid.
        const char* szCondition =
            sText.empty() ? " and vh_row_keys.vh_categorys MATCH ?"
                          : " and vh_row_keys.docid in (select docid from vh_row_keys where "
                            "vh_categorys MATCH ?)";
        s.sCountSql += szCondition;
        s.sSelectSql += szCondition;
        s.vParams.push_back(sCategoryMatch);
    }
    if (!sText.empty()) {
        s.sCountSql += " and vh_row_keys.search_keys MATCH ?";
        s.sSelectSql += " and vh_row_keys.search_keys MATCH ?";
        s.vParams.push_back(sText + "*");
    }
    const char* szDeleted = s.bTrash ? " and vh_row.is_deleted=1" : " and vh_row.is_deleted=0";
    s.sCountSql += szDeleted;
    s.sSelectSql += szDeleted;

    const std::string sColumn =
        IsListColumn(oInput.sSortColumn) ? oInput.sSortColumn : std::string("last_update");
    const char* szDirection = oInput.sSortDirection == "asc" ? "asc" : "desc";
    s.sSelectSql += " order by " + sColumn + " " + szDirection;
    return s;
}

bool LoadListPage(const SvhListSearch& oSearch, int64_t nStart, int nPageSize,
                  CTcpDataTreeItem* pPage, int64_t* pnCount, const std::string& sContext,
                  DBIpp::CDbh* pDbh)
{
    if (!IsReusablePage(*pPage)) {
        pPage->Clear();
        pPage->SetName("Result");
    }
    if (pnCount)
        *pnCount = 0;
    if (nStart < 0)
        nStart = 0;
    if (nPageSize < 0)
        nPageSize = 0;
    DBIpp::CDbh& oDbh = g_f_Dbh(pDbh);
    try {
        int64_t nCount = 0;
        {
            SthPtr p = PrepareBound(oDbh, oSearch.sCountSql, oSearch.vParams);
            if (const DBIpp::CRow* pRow = p->Fetch()) {
                if (const DBIpp::CField* f = pRow->Find("count_rows"))
                    nCount = f->ToInt64();
            }
        }
        SthPtr p = PrepareBound(oDbh,
                                oSearch.sSelectSql + " limit " + std::to_string(nPageSize) +
                                    " offset " + std::to_string(nStart) + ";",
                                oSearch.vParams);
        int64_t nIndex = nStart;
        CTcpDataTreeItem* pReuse = pPage->GetFirstChild();
        while (const DBIpp::CRow* pRow = p->Fetch()) {
            CTcpDataTreeItem* pItem = pReuse ? pReuse : pPage->AddChild("Row");
            if (pReuse)
                pReuse = pReuse->GetNext();
            pItem->SetAttr("id", std::to_string(nIndex++));
            FillRowItem(*pRow, pItem);
        }
        while (pReuse) {
            CTcpDataTreeItem* pLeft = pReuse;
            pReuse = pReuse->GetNext();
            pLeft->Remove();
        }
        if (pnCount)
            *pnCount = nCount;
    } catch (const DBIpp::CEx& e) {
        pPage->Clear();
        pPage->SetName("Result");
        g_f_ShowMessage(sContext.empty() ? std::string(e.what()) : sContext + " " + e.what());
        return false;
    }
    return true;
}

bool LoadCategoryRows(const std::string& sMatch, const std::string& sTypeName,
                      CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh)
{
    std::string sSql =
        "select vh_row.*, vh_row_keys.rowid as keys_rowid, vh_row_keys.search_keys, "
        "vh_row_keys.vh_categorys from vh_row, vh_row_keys where "
        "vh_row.guid=vh_row_keys.parent_guid and vh_row_keys.vh_categorys MATCH ?";
    std::vector<std::string> vParams{sMatch};
    if (!sTypeName.empty()) {
        sSql += " and vh_row.row_type_name=?";
        vParams.push_back(sTypeName);
    }
    try {
        SthPtr p = PrepareBound(g_f_Dbh(pDbh), sSql + ";", vParams);
        while (const DBIpp::CRow* pRow = p->Fetch())
            AddColumns(*pRow, pOut->AddChild("Row"));
    } catch (const DBIpp::CEx& e) {
        g_f_ShowMessage(std::string("FzelGetRowQ ") + e.what());
        return false;
    }
    return true;
}
