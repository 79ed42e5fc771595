#pragma once
// The four record types and the in-memory form of a record.
//
// A record is a root item whose child "Row" mirrors the columns of vh_row and holds the
// record's fields as the subtree "row_data_tree" (one child per field, named by its key).
// These functions are shared by the record list, the editors and the command-line
// companion, so that a record made or cloned in one place looks the same everywhere.
#include <cstddef>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// One field an editor writes. Labels are text keys, except the few captions that are
// fixed English words (szCaption).
struct SvhRowField {
    const char* szName;
    const char* szLabelKey;  // null when the field has no text key
    const char* szCaption;   // fixed caption when there is no key; else null
    const char* szMask;      // input mask of the card boxes ("#" one digit); else null
};

struct SvhRowType {
    const char* szName;          // row_type_name
    const char* szIcon;          // list icon resource
    const char* szNewMenuKey;    // "New" menu entry
    const char* szRequired;      // field that may not be empty; "row_header" for the header box
    const SvhRowField* pFields;  // the type's own fields in the order the editor writes them
    size_t nFields;
};

// The type of that name, or null for any other text.
const SvhRowType* FindRowType(const std::string& sTypeName);
// The four types, in the order of the "New" menu: Note, Contact, Url, Ccard.
const SvhRowType* RowTypes(size_t* pnCount);
// The port offered for a protocol of an access record ("http" 80 ...); empty when none.
std::string DefaultPort(const std::string& sProtocol);

// The identifier of every new record, category, history entry and attachment:
// seconds.milliseconds.random, as UniqueId makes it. Never the same text twice in one run.
std::string MakeGuid();

// The header the editor writes for a record of the type. A contact's is its first, middle
// and last name joined by single blanks as typed (an empty middle name leaves two
// blanks); a note's is the header box trimmed; a card's or access record's is the header
// box as typed. Raises vhExStd "Unknown Row Type " for any other type.
std::string MakeRowHeader(const std::string& sTypeName, const Strata::CTcpDataTreeItem& oFields,
                          const std::string& sHeaderBox);
// Writes the header into "Row"/row_header and into the field row_header.
void SetRowHeader(Strata::CTcpDataTreeItem& oRecord, const std::string& sHeader);

// Makes oRecord a new, unstored record of the type: "Row" with a fresh guid, an empty id,
// the type name, and row_data_tree/categorys holding the category key when one is given
// (the root "0" and the trash file nothing). Raises vhExStd "Unknown Row Type ".
// True for the fields the contact synchronisations keep in a record to link it to its copy
// in an outside address book (google-id, outlook-id, carddav-href, carddav-etag,
// carddav-synced). They are not the user's text.
bool g_f_IsSyncLinkField(const std::string& sName);
void MakeNewRecord(Strata::CTcpDataTreeItem& oRecord, const std::string& sTypeName,
                   const std::string& sCategoryKey);
// Makes oClone a copy of a loaded record that the editor can store as a new one: fresh
// guid, empty id, header "lbl-clone" + " " + the old header in both places. The copy's
// times, digest and deletion mark are cleared, and its links to outside address books
// (every field g_f_IsSyncLinkField names) are dropped, so that two records never claim one
// outside contact.
void CloneRecord(const Strata::CTcpDataTreeItem& oStored, Strata::CTcpDataTreeItem& oClone);
