#pragma once
// The record editor's save, in the steps that do not depend on its windows: the check of
// the required box and what the save writes into the record before it is stored. The
// editor dialog and the command-line companion both go through these, so that a record
// saved from either looks the same.
#include <string>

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
