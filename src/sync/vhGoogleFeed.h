#pragma once
// The Atom side of the Google contacts exchange: reading feed entries into contact rows and
// writing the entries of a batch feed.
//
// Feeds come from outside: they are read with the tree's XML reader (its nesting bound and
// the HTTPS client's body bound hold), every element text is taken as the text it decodes
// to, and everything written into a batch feed is escaped, so that a value holding "<" or
// "&" travels as it is.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

namespace vhGoogle {
// The GData namespaces and the relations built on them.
inline constexpr char kAtomNs[] = "http://www.w3.org/2005/Atom";
inline constexpr char kGdNs[] = "http://schemas.google.com/g/2005";
inline constexpr char kContactNs[] = "http://schemas.google.com/contact/2008";
inline constexpr char kBatchNs[] = "http://schemas.google.com/gdata/batch";
inline constexpr char kPhotoRel[] = "http://schemas.google.com/contacts/2008/rel#photo";
inline constexpr char kKindScheme[] = "http://schemas.google.com/g/2005#kind";
inline constexpr char kContactKind[] = "http://schemas.google.com/contact/2008#contact";
// The extended property that carries a record's guid at Google.
inline constexpr char kGuidProperty[] = "varnholt-guid";
}  // namespace vhGoogle

// Text escaped for an XML element text or an attribute value in double quotes.
std::string g_f_Google_Escape(const std::string& sText);

// Reads a feed (or a batch answer) into oOut, whose children become the document's root
// element ("feed"). Raises Strata::CException with the reader's message on malformed XML.
void g_f_Google_ReadFeed(const std::string& sXml, Strata::CTcpDataTreeItem& oOut);

// "2013-02-08T10:11:12.000Z" as the safe stores times: its first 19 characters with the "T"
// made a space.
std::string g_f_Google_Time(const std::string& sUpdated);

// Fills oRow (cleared first, named "Row") from one feed entry: "row_type_name" Contact,
// "row_header", "last_update" and "row_created" from "updated", "is_deleted" from
// gd:deleted, "sha1" "1", and the field tree "row_data_tree" with "google-id", the name,
// phones, e-mails, addresses, birthday and note, filed under the Google sync categories.
// Phones, e-mails and addresses of other kinds are left out; ones with a label only go
// into the note. A contact without a name is called "No Name". No guid is set.
void g_f_Google_EntryToRow(const Strata::CTcpDataTreeItem& oEntry, Strata::CTcpDataTreeItem& oRow);

// The photo link of an entry ("link" with the photo relation), or null.
const Strata::CTcpDataTreeItem* g_f_Google_PhotoLink(const Strata::CTcpDataTreeItem& oEntry);

// The opening of a batch feed with its namespaces, and its end.
std::string g_f_Google_BatchHead();
std::string g_f_Google_BatchTail();
// One batch entry: the operation ("insert", "update", "delete") as batch:id and
// batch:operation, the id when not empty, then the record's fields (oFields, a field tree),
// the contact kind, the membership of the account's "My Contacts" group on sContactsUrl and
// the guid as extended property.
std::string g_f_Google_BatchEntry(const std::string& sOperation, const std::string& sId,
                                  const Strata::CTcpDataTreeItem& oFields, const std::string& sGuid,
                                  const std::string& sAccount, const std::string& sContactsUrl);
