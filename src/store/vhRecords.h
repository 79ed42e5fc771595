#pragma once
// Records as the user works with them: load one with its fields, by guid.
//
// The views and varnholt-cli call these verbs instead of assembling SQL of their own, so
// that a record reads the same wherever it is shown, edited or exported. All of them
// work on the open safe's handle g_oDbh.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// The record of sGuid into oRecord, as the editors and pages work on it: oRecord is
// cleared and named "Record", with one child "Row" (attributes "table" and "table_base"
// "vh_row") holding the stored columns and the field tree unpacked as "row_data_tree"
// (the packed "row_data" is dropped). Records in the trash load too; "is_deleted" tells.
//
// False, with oRecord empty, when there is no record of that guid (also for an empty
// guid). Raises vhExStd with the database's message when it cannot be read, and when the
// stored fields cannot be unpacked; nothing goes to the notifier.
bool g_f_LoadRecord(const std::string& sGuid, Strata::CTcpDataTreeItem& oRecord);

#include <cstdint>
#include <vector>

// Deletes records as the Delete command does: each one's "is_deleted" rises by one (a
// live record goes to the trash, a record in the trash is deleted from it for good) and
// "last_update" is stamped, so that synchronisation passes the deletion on. The rows stay.
//
// One transaction for all of them, which also reads them: a guid that names no record, or
// a record already deleted from the trash, raises vhExStd naming it, and nothing changes.
// A guid given twice counts once; empty guids are skipped. Returns the new marks in the
// order of the first appearance of each guid. Database errors raise DBIpp::CEx.
std::vector<int64_t> g_f_TrashRecords(const std::vector<std::string>& guids);

// Brings deleted records back: each is stored again through StoreRecord (live, with its
// search row, a history entry and a new time stamp); this also recovers a record deleted
// from the trash. One transaction; a guid that names no record, or a live record, raises
// vhExStd ("record '<guid>' is not deleted"), and nothing changes.
void g_f_RestoreFromTrash(const std::vector<std::string>& guids);

#include <functional>

// Calls fn for each live record (is_deleted 0) in the order they were stored, with its type
// name, its header and its unpacked field tree. Reads through one statement, so a safe of
// any size costs one record's memory. Database errors raise DBIpp::CEx, stored fields that
// cannot be read the foundation's error (nothing is skipped silently); whatever fn raises
// passes on.
void g_f_ForEachLiveRecord(
    const std::function<void(const std::string& sType, const std::string& sHeader,
                             const Strata::CTcpDataTreeItem& oFields)>& fn);
