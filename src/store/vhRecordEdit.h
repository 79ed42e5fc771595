#pragma once
// The record editor's save, without its windows: the check of the required box, what the
// save writes into the record before it is stored, and the whole save of a new or a changed
// record as one verb. The editor dialog and the command-line companion both go through
// these, so that a record saved from either looks the same.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Strata {
class CTcpDataTreeItem;
}

// The message for the box the type requires - the first name of a contact, the header
// box of the other types - when it is empty after trimming: "msg-Fill-field" with the
// box's caption. Empty when the box is filled. Raises vhExStd "Unknown Row Type ".
std::string g_f_CheckRequiredField(const std::string& sTypeName,
                                   const Strata::CTcpDataTreeItem& oRecord,
                                   const std::string& sHeaderBox);

// Creates the fields the editor writes on every save where the record lacks them, empty
// and in the editor's order: the note, then the type's own fields. Raises vhExStd
// "Unknown Row Type ".
void g_f_AddEditorFields(Strata::CTcpDataTreeItem& oRecord, const std::string& sTypeName);

// Makes an edited record ready for StoreRecord, as the editor's Save does once its boxes
// are written into the field tree: the type name; the editor's fields present; the note
// trimmed at both ends; the header of the type made from the header box (or a contact's
// names) in "Row" and in the field row_header; and every category the record is filed
// under that the editor lists (one that exists) marked as checked. Raises vhExStd
// "Unknown Row Type ".
void g_f_PrepareEditedRecord(Strata::CTcpDataTreeItem& oRecord, const std::string& sTypeName,
                             const std::string& sHeaderBox);

// ---------------------------------------------------------------------------------------
// Saving what the user changed: the editor's whole save as one verb.

// What one save changes, as the editor's boxes and category tree would give it.
struct SvhRecordChanges {
    // The header box; when not given, the record keeps the header it has. A contact has no
    // header box: its header is made from its names, and sHeader is not used.
    bool bHeader = false;
    std::string sHeader;
    // Values of the type's boxes (or "note"), by field name, in the order given. The caller
    // has checked that the type's editor has these boxes and that they take the values.
    std::vector<std::pair<std::string, std::string>> vFields;
    // Category keys to file the record under (see g_f_FilingCategory), then keys to take
    // it out of.
    std::vector<std::string> vFileUnder;
    std::vector<std::string> vUnfile;
    // A contact's photo as the editor left it: with bPhoto the record's "photo" becomes a
    // copy of pPhoto (its picture and attributes), or goes when pPhoto is null. Without
    // bPhoto the record keeps the photo it has.
    bool bPhoto = false;
    const Strata::CTcpDataTreeItem* pPhoto = nullptr;
};

// The category of that key that a record can be filed under, as the editor's tree offers
// them: the user's categories and the synchronised contacts, but not the trash nor the
// records added by a synchronisation, which are the program's own. Null for any other key
// (also for the root "0", which is no category).
const Strata::CTcpDataTreeItem* g_f_FilingCategory(const std::string& sKey);

// Makes a new record of the type with the changes and stores it (StoreRecord: its search
// row, the current time); returns its guid. Raises vhExStd "Unknown Row Type ", "unknown
// category '<key>'" for a key g_f_FilingCategory refuses, "the record is not filed under
// category '<key>'" for a key to take it out of, the message of g_f_CheckRequiredField when
// the required box is empty, or the message of a failed store; nothing is stored then.
std::string g_f_AddRecord(const std::string& sTypeName, const SvhRecordChanges& oChanges);

// As g_f_AddRecord, but the new record is oRecord as it stands - one made by MakeNewRecord
// or CloneRecord, with its guid and the fields the editor has no box for - and oRecord is
// left holding what was stored. Its type is "Row"/row_type_name. Raises as g_f_AddRecord;
// on failure oRecord may hold some of the changes but nothing is stored.
std::string g_f_AddRecordFrom(Strata::CTcpDataTreeItem& oRecord, const SvhRecordChanges& oChanges);

// Given the type of the stored record, the changes to make to it. It may raise to refuse
// the edit; the exception passes on and nothing changes.
using vhRecordChangesFn = std::function<SvhRecordChanges(const std::string& sTypeName)>;

// Changes the stored live record of sGuid as the editor's save does. One transaction holds
// everything: the record is read, fnChanges is asked for the changes, they are applied to
// what was read and the record is stored with a history entry. So the fields nobody changed
// keep the values they have at that moment, even when another writer changed them a moment
// before (another program, another varnholt-cli); a save never writes back older values.
//
// Raises vhExStd "unknown record '<guid>'" (also for one deleted from the trash, with
// " (it was deleted from the trash)"), "record '<guid>' is in the trash; restore it first",
// and the errors of g_f_AddRecord; database errors raise DBIpp::CEx. Nothing changes then.
void g_f_EditRecord(const std::string& sGuid, const vhRecordChangesFn& fnChanges);
