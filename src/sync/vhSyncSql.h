#pragma once
// The statements of the engine and its row query.
//
// Guids and keys come from the other side and are never trusted: every one is written
// as an SQL string literal (quotes doubled) or bound.
#include <string>
#include <vector>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

// The query that lists a table's sync keys as "guid", "sha1", "last_update" and (records
// only) "is_deleted". vh_conf leaves out the keys that belong to one copy ("dbguid",
// "ldbguid", "k", "version_vh_db"); vh_history lists only the entries that travel
// (history_sync=1).
std::string g_f_Sync_SqlSelectKeys(const std::string& sTable);
// The guids as a list of SQL literals: "'a', 'b''c'".
std::string g_f_Sync_SqlList(const std::vector<std::string>& aGuids, size_t nFirst = 0,
                             size_t nCount = static_cast<size_t>(-1));
// The query that loads the full rows of the listed guids, each with its key as "guid"
// (vh_conf is keyed by key_name). sList is a g_f_Sync_SqlList.
std::string g_f_Sync_SqlSelectRows(const std::string& sTable, const std::string& sList);

// Runs the query on the connection and appends one child "Row" per row to pOut, BLOB
// columns as binary children and the rest as text, like the store's row query. Unlike it,
// failures are raised (DBIpp::CEx), so that a caller never goes on with part of a set.
void g_f_Sync_QueryRows(DBIpp::CDbh& oDbh, const std::string& sSql, Strata::CTcpDataTreeItem* pOut);
// g_f_Sync_SqlSelectRows for every guid of the list, in slices small enough for one
// statement, appended to pOut. Failures are raised.
void g_f_Sync_LoadRows(DBIpp::CDbh& oDbh, const std::string& sTable,
                       const std::vector<std::string>& aGuids, Strata::CTcpDataTreeItem* pOut);
