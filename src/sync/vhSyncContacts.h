#pragma once
// The two-way contact sync that Google and Outlook share, and the special categories it
// files contacts under.
#include <functional>
#include <string>

#include "store/vhCategories.h"

namespace Strata {
class CTcpDataTreeItem;
}

// The special categories of contact sync are the store's keys (store/vhCategories.h):
// g_szCategoryGoogleKey and g_szCategoryOutlookKey file the contacts that take part,
// g_szCategoryAddedKey marks the ones a contact sync created.

// What a contact transport does beyond the shared shape.
class IvhContactTransport {
public:
    virtual ~IvhContactTransport() = default;
    // "Google", "Outlook" or "CardDAV": names the log label "Sync <name> To Local".
    virtual std::string Name() const = 0;
    // The category of the transport's own contacts (g_szCategoryGoogleKey,
    // g_szCategoryOutlookKey, g_szCategoryCardDavKey).
    virtual std::string OwnCategory() const = 0;
    // Sends the local contacts of the difference list (oDiff names guids of oLocalRows,
    // which hold full vh_row rows). Counts what it sends. False when sending failed.
    virtual bool Send(const Strata::CTcpDataTreeItem& oLocalRows,
                      const Strata::CTcpDataTreeItem& oDiff) = 0;
};

struct CvhContactSyncOptions {
    bool m_bReceive = true;   // remote contacts into the safe
    bool m_bSend = false;     // the safe's contacts to the remote side
    bool m_bGoogle = false;   // send contacts filed under g_szCategoryGoogleKey
    bool m_bOutlook = false;  // send contacts filed under g_szCategoryOutlookKey
    bool m_bCardDav = false;  // send contacts filed under g_szCategoryCardDavKey
};

// The full-text filter on the category column for the contacts to send: every chosen
// category key as a quoted phrase, so that all must be present (the engine's query
// syntax reads a bare "and" as one more word); the transport's own category when none
// is chosen.
std::string g_f_Sync_CategoryFilter(const CvhContactSyncOptions& oOptions,
                                    const std::string& sOwnCategory);

// The local contacts a transport sends: for each guid of oDiff found among oLocalRows (full
// vh_row rows), fn gets a copy of its row with the fields unpacked into "row_data_tree". A
// row whose fields cannot be read is logged and passed over. fn returns false to stop the
// walk (a cancel); the result is false then, true otherwise. The walk is reported as the
// progress (range: the guids of oDiff).
bool g_f_Sync_ForEachToSend(
    const Strata::CTcpDataTreeItem& oLocalRows, const Strata::CTcpDataTreeItem& oDiff,
    const std::function<bool(const std::string& sGuid, Strata::CTcpDataTreeItem& oRow)>& fn);

// Calls fn for every contact of the open safe, trashed ones included, with its stored row
// ("guid", "last_update", "is_deleted" ...) and its unpacked field tree; a contact whose
// fields cannot be read is passed over. A transport finds its records by the ids it keeps
// in their fields this way. Database errors pass on (DBIpp::CEx).
void g_f_Sync_ForEachLocalContact(
    const std::function<void(const Strata::CTcpDataTreeItem& oRow,
                             const Strata::CTcpDataTreeItem& oFields)>& fn);

// Writes the remote contacts of the difference list into the open safe, in the order of
// the remote row set, in one transaction. Remote rows carry "guid", "sha1",
// "last_update", "is_deleted" and the field tree "row_data_tree".
// - a contact the safe has keeps its local-only fields and categories; one it did not
//   have is filed under g_szCategoryAddedKey as well;
// - a contact deleted remotely is marked deleted (and stamped now) when the safe has it,
//   and not created when it has not;
// - "sha1" is the digest of the stored field tree.
// Logs "Sync <label> To Local" first and reports the rows written as the progress. Returns true
// (also for an empty list); false after a failure, which is logged and takes back everything of
// this call.
bool g_f_Sync_ApplyToLocal(const std::string& sLabel, const Strata::CTcpDataTreeItem& oRemoteRows,
                           const Strata::CTcpDataTreeItem& oDiff);

// One contact run: receive what the remote side must give (when chosen), stop if the user
// cancelled meanwhile, then reload the local contacts of the chosen categories and hand
// those the remote side must get to the transport (when chosen). False when a step
// failed or the run was cancelled.
bool g_f_Sync_Contacts(IvhContactTransport& oTransport, const Strata::CTcpDataTreeItem& oRemoteRows,
                       const CvhContactSyncOptions& oOptions);
