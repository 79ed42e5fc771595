#pragma once
// The Outlook sync: the safe's contacts in step with the contacts of the Outlook on this
// computer, through the platform layer (platform/vhOutlook.h) and the two-way contact
// sync (vhSyncContacts.h).
//
// A record is linked to its Outlook contact by its field "outlook-id" (the item's entry
// id); the item carries the record's guid in its text user property "varnholt-guid".
#include <string>

#include "sync/vhSyncContacts.h"

// The name of the user property that holds a record's guid on its Outlook contact.
extern const char* const g_szOutlookGuidProperty;

// One run on the calling thread (Outlook's objects stay on the thread that made them):
// - attaches to Outlook, its "MAPI" namespace and the default contacts folder; makes sure
//   the folder defines "varnholt-guid" as text (a definition of another type is replaced
//   only once its replacement exists, and put back when that cannot be made);
// - reads every contact by the property mapping ("No Name" for an empty full name; the
//   birthday only when it is a real date before now; the picture through a temporary
//   "out-" file; times as UTC stamps), finding its record by "outlook-id", else by the
//   item's "varnholt-guid", else giving it a new guid;
// - reads Deleted Items: a contact there that belongs to a record arrives deleted;
// - runs the contact sync with the options; sending adds, updates and deletes Outlook
//   contacts, moves one back out of Deleted Items when its record lives again, and
//   passes pictures through a temporary "pic-" file; a record whose fields cannot be read
//   is passed over with a log line naming its guid.
// Temporary files are made in tmp_files with names of their own, owner-only, and removed
// on every way out.
// Logs what it does and ends with the summary of the records and the total line for
// sSafeName. Returns false after a step Outlook refused ("Could not <step>" is logged;
// "Could not Name" is also shown through the notifier) or a failure of the contact sync.
// Raises vhExStd "Incorrect timezone in Outlook options" when a contact was changed later
// than now; database errors while reading the safe pass on.
bool g_f_Outlook_Sync(const CvhContactSyncOptions& oOptions, const std::string& sSafeName);
