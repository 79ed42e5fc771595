#pragma once
// Row containers: the form in which records travel between record lists and safes, by
// the clipboard and by drag and drop.
//
// A row container is an item "RowsContainer" whose attribute "dbguid" names the safe the
// records come from. Its child "vh_row" holds one "Row" per record (the stored columns,
// the fields unpacked as "row_data_tree"), its child "vh_attach" one "Row" per attachment
// of those records (the stored columns of vh_attach, the data as a binary child).
//
// A container is taken in by the open safe: its records are matched by guid, so the same
// record dropped twice, or dropped back into the safe it came from, stays one record. All
// of these work on the open safe's handle g_oDbh.
#include <string>
#include <vector>

namespace Strata {
class CTcpDataTreeItem;
}

// The dbguid of the open safe; empty when none is open.
std::string g_f_OpenSafeDbguid();

// Fills oOut with the row container of the open safe's records of those guids, in that
// order, each followed in "vh_attach" by its attachments. Guids the safe does not have
// are left out (records in the trash are not: "is_deleted" tells). Raises vhExStd with
// the database's message when a record or its attachments cannot be read, or a record's
// fields cannot be unpacked; oOut is then incomplete.
void g_f_MakeRowContainer(const std::vector<std::string>& guids, Strata::CTcpDataTreeItem& oOut);

// The guids of the live records (not in the trash) filed under the category sKey, with
// bSubCategories also those under every category below it, in the order they were
// stored; for the root "0" every live record. Unknown keys have none. Raises vhExStd with
// the database's message when they cannot be read.
std::vector<std::string> g_f_CategoryRecordGuids(const std::string& sKey, bool bSubCategories);

// Whether the container's records come from another safe than the open one (its
// "dbguid" differs, also when it has none).
bool g_f_IsForeignContainer(const Strata::CTcpDataTreeItem& oContainer);

// The record tree of one "Row" of a container's "vh_row", as g_f_LoadRecord gives it:
// oRecord becomes a "Record" whose "Row" is a copy of oRow, with the attributes "table"
// and "table_base" "vh_row". Nothing is read or stored.
void g_f_ContainerRecord(const Strata::CTcpDataTreeItem& oRow, Strata::CTcpDataTreeItem& oRecord);

// Readies a container of another safe for showing its records in this one: stores each of
// its attachments in this safe (an attachment whose guid this safe has is updated, any
// other inserted) and sets the "id" of each record row to this safe's row number of its
// guid (empty when this safe does not have it), so that a later save of the record
// updates or inserts the right row. The records themselves are not stored. Attachments
// larger than the option AttachMaxSize refuse the whole container before anything is
// stored (vhExStd with the text of "msg-attach-max-size"). One transaction; on any
// failure nothing is stored and the exception passes on (DBIpp::CEx from the database). A
// container of the open safe is left as it is.
void g_f_TakeInRowContainer(Strata::CTcpDataTreeItem& oContainer);

// Files the container's records under the category sKey, whose title is sTitle: each
// record's "categorys" gets the child sKey with that title; with bRemove the child sKey
// is taken out instead. Each record is then stored as the editors store it (search row,
// history entry).
//
// Records of the open safe are read again by guid inside the transaction and only their
// categories change, so a record changed since it was dragged keeps that change; their
// last-change time becomes now, so that a synchronisation passes the filing on. Records
// of another safe are stored as they came, under this safe's row of the same guid (a new
// one when there is none), and their attachments are stored as g_f_TakeInRowContainer
// does. Rows without a guid or a field tree are skipped.
//
// One transaction for the whole drop: any failure takes everything back and raises:
// vhExStd for the root ("0") or the trash as the category, for an attachment of another
// safe larger than the option AttachMaxSize (the text of "msg-attach-max-size", raised
// before anything is stored), for a record of the open safe
// that it no longer has, and with the database's message when a record cannot be stored;
// DBIpp::CEx for other database errors. Returns the number of records stored.
int g_f_FileRowContainer(const Strata::CTcpDataTreeItem& oContainer, const std::string& sKey,
                         const std::string& sTitle, bool bRemove);

// Takes the records of a container into the open safe, as loading a row file and pasting
// do. Each record is matched by guid: one the safe has is merged (the incoming values
// win, fields only the stored record has stay) and updated, any other inserted; each is
// also filed under the category sKey when that names one of the user's categories (other
// keys, the root "0", the trash and the built-in ones among them, file under nothing
// new). With bAttachments the container's attachments are stored too, each matched by
// its guid. Rows without a guid or a field tree are skipped.
//
// Attachments larger than the option AttachMaxSize (in millions of bytes) refuse the
// whole container before anything is stored: vhExStd with the text of
// "msg-attach-max-size". One transaction: any failure takes everything back and raises
// (vhExStd with the database's message when a record cannot be stored, DBIpp::CEx for
// other database errors). Returns the number of records stored.
int g_f_ImportRowContainer(const Strata::CTcpDataTreeItem& oContainer, const std::string& sKey,
                           bool bAttachments);
