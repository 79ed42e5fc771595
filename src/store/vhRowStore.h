#pragma once
// Rows of a safe: the row query, the generic and the record savers, soft and hard
// deletion, and the safe's configuration entries.
//
// In memory a table row is an item "Row" with the attribute "table" (and optionally
// "table_base", which then names the target instead) and one child per column. A record
// tree is an item whose child "Row" holds the field tree as "row_data_tree".
//
// Every handle argument may be null, meaning the open safe's handle g_oDbh.
#include <cstdint>
#include <string>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

// Current UTC time as "%Y-%m-%d %H:%M:%S": time stamps compare as byte strings.
std::string g_f_TimeStampUtc();

// Runs the SQL text of g_oSqlBuf and appends one child "Row" per fetched row to pOut
// (BLOB columns as binary children, everything else as text). On a database error the
// notifier shows "FzelGetRowQ <error>" and the result is false; rows read so far stay.
// The buffer is empty afterwards either way.
bool FzelGetRowQ(DBIpp::CDbh* pDbh, Strata::CTcpDataTreeItem* pOut);
// The row of the table and guid named by the attributes "table" and "guid" of
// pRecord's "Row", as FzelGetRowQ.
bool FzelLoadRowByGuid(const Strata::CTcpDataTreeItem& oRecord, Strata::CTcpDataTreeItem* pOut,
                       DBIpp::CDbh* pDbh);
// Writes pRecord's "Row" through the generic row save: inserted without "id", updated by
// "id" otherwise, vh_conf rows replaced by key_name. Stamps "last_update" (with
// bKeepTime only when it has none) and "row_created" (when it has none). Raises vhExStd
// "in FzelGetSqlSave pRow == NULL" without "Row"; database errors pass on.
void FzelGetSqlSave(Strata::CTcpDataTreeItem& oRecord, bool bKeepTime, DBIpp::CDbh* pDbh);
// FzelGetSqlSave that writes a history entry when an existing record's digest changed.
// pResult receives the child "LastInsertedId": the record's id, or the new row's id.
void FzelSaveRow(Strata::CTcpDataTreeItem* pResult, Strata::CTcpDataTreeItem& oRecord,
                 bool bKeepTime, DBIpp::CDbh* pDbh);

// The editors' save of a record with its search row, in g_oDbh. With bOwnTransaction it
// runs in a transaction of its own (a savepoint when the caller holds one) and the record
// gets the current time; a database error is rolled back, so that the row and its search
// row are written together or not at all. Without, it writes straight into the caller's
// transaction (no savepoint: bulk stores stay fast) and a time the record already carries
// is kept; after a failure the caller must roll its transaction back, since the row may
// then be written without its search row. Either way a database error is shown through
// the notifier and the result is false; other errors pass on (after the rollback).
bool StoreRecord(Strata::CTcpDataTreeItem& oRecord, bool bOwnTransaction);
// Stores a record that came from another copy of the safe into pDbh (g_oDbh when null),
// with its search row, inside the caller's transaction. Its "sha1", "last_update" and
// "is_deleted" stay as they come (copies that agree must keep agreeing); "row_data" is
// packed from "row_data_tree" and the search texts are made from the record. An "id"
// updates that row and leaves a history entry marked as a synchronised change when the
// digest changed; without one the row is inserted. Returns the record's id. Raises
// vhExStd without "Row" or "row_data_tree"; database errors pass on.
int64_t g_f_StoreSyncedRecord(Strata::CTcpDataTreeItem& oRecord, DBIpp::CDbh* pDbh);
// Raises "is_deleted" of the row named by oRow's attributes "table" and "guid" and stamps
// it. Errors are shown through the notifier (false).
bool MarkRowDeleted(const Strata::CTcpDataTreeItem& oRow, bool bInTransaction);
// Removes the row named by oRow's attributes "table" and "guid", in its own transaction.
bool DeleteRowHard(const Strata::CTcpDataTreeItem& oRow);

// The value tree of a vh_conf entry into pOut; false (pOut untouched) when there is none.
bool GetConf(const std::string& sKey, Strata::CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh = nullptr);
// Writes (or replaces) a vh_conf entry with the value tree.
void SetConf(const std::string& sKey, const Strata::CTcpDataTreeItem& oValue,
             DBIpp::CDbh* pDbh = nullptr);
// The SQL string literal of a value as it stands: single quotes doubled, nothing trimmed.
std::string g_f_SqlLiteral(const std::string& sValue);
