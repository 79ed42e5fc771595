#pragma once
// Copying rows between two copies of a safe, table by table, in both directions.
//
// The open safe (g_oDbh) is always the local side; the other copy is a second
// connection. Rows written into the open safe count as received, rows written into the
// other copy as sent (g_oSyncCounters).
#include <string>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

// Writes the incoming rows (a row set of the table, as g_f_Sync_LoadRows gives it) into
// the target, for the guids of the difference list:
// - the target's current versions of those guids are loaded first; if that fails the
//   call fails and nothing is written (going on without them would insert existing rows
//   a second time);
// - a row the target has is updated in place: incoming values win, fields only the
//   target has stay (records merge their field trees);
// - records are stored with their search rows; "sha1", "last_update" and "is_deleted"
//   stay as they come;
// - a record whose "row_data" cannot be read is passed over with a log line naming its
//   guid, and nothing of it is written.
// With bOneTransaction all rows go in one transaction, otherwise each row in its own.
// Reports the number of rows as the progress range and each row's position. Returns
// false after a failure (logged), which takes back the failing transaction: everything
// with bOneTransaction, the failing row otherwise.
bool g_f_Sync_SaveRows(Strata::CTcpDataTreeItem& oRows, DBIpp::CDbh& oTarget,
                       const std::string& sTable, const Strata::CTcpDataTreeItem& oDiff,
                       bool bOneTransaction);
// Loads the rows of the difference list from the source and saves them into the target
// (g_f_Sync_SaveRows). True when the list is empty; false when loading or saving failed
// (logged).
bool g_f_Sync_CopyRows(DBIpp::CDbh& oTarget, const std::string& sTable,
                       const Strata::CTcpDataTreeItem& oDiff, DBIpp::CDbh& oSource,
                       bool bOneTransaction);
// Synchronises one table between the open safe and the other copy: both key maps are
// read first, then what the other copy must give is copied in, then what the open safe
// must give is copied out, each direction in one transaction. A failure of one
// direction (logged) leaves the other and earlier tables as they are. Returns false when
// a direction failed; key queries that fail raise DBIpp::CEx.
bool g_f_Sync_Table(DBIpp::CDbh& oOther, const std::string& sTable);
