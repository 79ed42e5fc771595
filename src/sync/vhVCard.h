#pragma once
// vCard text (versions 3.0 and 4.0, and the 2.1 leftovers phones still write) read into
// contact field trees and written back from them.
//
// A card becomes the fields of a "Contact" record's row_data_tree: FirstName, MiddleName,
// LastName, NickName, the phones, e-mails and web pages by their type, both addresses,
// CompanyName, Department, JobTitle, AssistantName, birthday, note and photo. What the
// card carries beyond those (properties we do not know, a second phone of a type already
// taken, a photo given by address) is kept word for word in the field "vcard-extra" and
// written out again unchanged, so that another program's data survives a round trip
// through the safe. The record's header is left to the caller. Name prefix and suffix and the
// extended address line ride along as attributes of LastName and of the street field.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// The field that keeps a card's unmapped properties: their unfolded lines, each ended by
// CR LF.
extern const char* const g_szVCardExtraField;

// Reads every card of the text into oOut: one child "Card" per BEGIN:VCARD ... END:VCARD,
// in order, with the children "uid" (the card's UID as written, empty when it has none),
// "version", "rev" (the REV text, empty when none) and "row_data_tree" (the contact's
// fields; every mapped field is present, empty when the card has no value for it, so that
// merging a received card into a stored record clears what the card no longer has; an
// absent photo is an empty binary "photo").
//
// Line folding (CR LF or LF followed by a blank or tab), quoted-printable values with
// soft line breaks, a CHARSET other than UTF-8, escaped commas, semicolons, backslashes
// and line breaks are understood. Lines outside a card, and a card without END, are
// skipped; malformed lines inside a card are kept as unmapped. Never raises for any
// input. Returns the number of cards read.
int g_f_VCard_Read(const std::string& sText, Strata::CTcpDataTreeItem& oOut);

// One card of a contact's fields: VERSION (sVersion, "3.0" or "4.0"; anything else is
// taken as "3.0"), PRODID, UID = sUid, FN (the first, middle and last name joined by
// blanks; else the company; else the nickname; else "No Name"), N, the mapped fields that
// are not empty, REV = sRev when not empty, then the lines of "vcard-extra". Lines are
// folded at 75 octets (never inside a UTF-8 character) and ended by CR LF.
std::string g_f_VCard_Write(const Strata::CTcpDataTreeItem& oFields, const std::string& sUid,
                            const std::string& sRev, const std::string& sVersion);
