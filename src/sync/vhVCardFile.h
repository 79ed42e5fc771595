#pragma once
// Contacts in and out of the open safe as vCard files (.vcf): the verbs behind the
// program's "Export contacts to a vCard file" and "Import a vCard file" and behind
// varnholt-cli export-vcard and import-vcard. Both work on the open safe's handle g_oDbh.
#include <string>
#include <vector>

// The vCard text of the contacts of those guids, in that order, one card each in sVersion
// ("3.0" or "4.0"): UID is the record's guid, REV its last change. With no guids, every
// live contact of the safe. Records in the trash are written as they are. With
// bSkipOthers records of other types are left out (a selection in the list mixes them);
// without, one of them raises. Raises vhExStd naming the guid for one the safe does not
// have, and with the database's message when a record cannot be read; nothing is
// returned then. pCount, when given, receives the number of cards written.
std::string g_f_ContactsToVCard(const std::vector<std::string>& guids, const std::string& sVersion,
                                bool bSkipOthers = false, int* pCount = nullptr);

// Takes every card of the vCard text into the open safe as a contact, matched by guid: a
// card whose UID names a record of the safe updates it (the card's values win, its mapped
// fields that the card lacks are emptied, fields the card cannot carry stay), any other
// becomes a new contact with the UID as its guid (a new guid when it has none). Each is
// filed under sKey when that names one of the user's categories. One transaction: any
// failure takes everything back and raises (vhExStd, DBIpp::CEx for database errors).
// Returns the number of contacts stored; text without a card stores nothing and returns 0.
int g_f_ContactsFromVCard(const std::string& sText, const std::string& sKey);

// "2024-05-17 10:20:30" (the store's time stamps) as a vCard time, "20240517T102030Z";
// other text is returned as it is.
std::string g_f_VCardTime(const std::string& sStamp);
