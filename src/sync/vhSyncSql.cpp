#include "sync/vhSyncSql.h"

#include <algorithm>
#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Owned.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"

namespace {
// Guids per row query: the statement stays far below the engine's limit on SQL text.
constexpr size_t kGuidsPerQuery = 500;

}  // namespace

std::string g_f_Sync_SqlSelectKeys(const std::string& sTable)
{
    if (sTable == "vh_conf")
        return "select key_name as guid,sha1, last_update   from  vh_conf where key_name not "
               "in('version_vh_db', 'k','dbguid','ldbguid') ;\n";
    if (sTable == "vh_history")
        return "select  guid, last_update   from  " + sTable + " where history_sync=1;\n";
    if (sTable == "vh_row")
        return "select  guid,  sha1, last_update, is_deleted   from  " + sTable + " ;\n";
    return "select  guid,  sha1, last_update   from  " + sTable + " ;\n";
}

std::string g_f_Sync_SqlList(const std::vector<std::string>& aGuids, size_t nFirst, size_t nCount)
{
    std::string s;
    const size_t nEnd =
        nCount >= aGuids.size() ? aGuids.size() : std::min(aGuids.size(), nFirst + nCount);
    for (size_t i = nFirst; i < nEnd; ++i) {
        if (i != nFirst)
            s += ", ";
        s += g_f_SqlLiteral(aGuids[i]);
    }
    return s;
}

std::string g_f_Sync_SqlSelectRows(const std::string& sTable, const std::string& sList)
{
    // Records are read without their search rows: the receiving side makes its own from
    // the record it stores (the full-text table could only be joined by a scan).
    const std::string sKey = sTable == "vh_conf" ? "key_name" : "guid";
    return "select *, " + sKey + " as guid from " + sTable + " where " + sKey + " in(" + sList +
           ");";
}

void g_f_Sync_QueryRows(DBIpp::CDbh& oDbh, const std::string& sSql, Strata::CTcpDataTreeItem* pOut)
{
    DBIpp::CResultPtr pResult(oDbh.Query(sSql));
    while (DBIpp::CRow* pRow = pResult->Fetch()) {
        pRow->AppendTo(pOut);
    }
}

void g_f_Sync_LoadRows(DBIpp::CDbh& oDbh, const std::string& sTable,
                       const std::vector<std::string>& aGuids, Strata::CTcpDataTreeItem* pOut)
{
    for (size_t i = 0; i < aGuids.size(); i += kGuidsPerQuery)
        g_f_Sync_QueryRows(
            oDbh, g_f_Sync_SqlSelectRows(sTable, g_f_Sync_SqlList(aGuids, i, kGuidsPerQuery)),
            pOut);
}
