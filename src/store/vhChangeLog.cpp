/*
 * Reads the vh_history table back as SvhHistoryEntry values, decoding each stored comparison tree
 * into the names of the fields it shows as changed. Listing and single lookup share one select and
 * one helper that prepares the statement, binds at most one text parameter and collects every
 * fetched row. A restore opens a transaction before reading, passes the write to
 * g_f_RestoreHistory while messages are held, and calls Commit only after that reports success, so
 * every throw leaves the transaction uncommitted.
 */
#include "store/vhChangeLog.h"

#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Field.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhHeldMessages.h"
#include "store/vhHistory.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
constexpr const char* kColumns =
    "select guid, parent_guid, history_tab_name, history_sync, last_update, history_diff "
    "from vh_history";

// The fields a comparison shows as changed: its children are named "lbl-" + field name.
std::vector<std::string> ChangedFields(const DBIpp::CField* pDiff)
{
    std::vector<std::string> v;
    // A missing field, a null buffer or a length of zero or less all yield an empty list.
    if (!pDiff || !pDiff->m_pData || pDiff->m_nLength <= 0)
        return v;
    CTcpDataTreeItem oTree;
    try {
        oTree.LoadBytes(reinterpret_cast<const unsigned char*>(pDiff->m_pData),
                        static_cast<size_t>(pDiff->m_nLength));
    } catch (const std::exception&) {
        // An unreadable comparison yields no field names rather than an error, so one bad row
        // cannot break a whole listing.
        return v;
    }
    const CTcpDataTreeItem* pHtml = oTree.FindChild("DiffHtml");
    for (const CTcpDataTreeItem* p = pHtml ? pHtml->GetFirstChild() : nullptr; p;
         p = p->GetNext()) {
        std::string s = p->GetName();
        // For example "lbl-email" becomes "email". A name without the prefix is kept whole.
        if (s.compare(0, 4, "lbl-") == 0)
            s.erase(0, 4);
        v.push_back(s);
    }
    return v;
}

SvhHistoryEntry EntryOf(const DBIpp::CRow& r)
{
    SvhHistoryEntry e;
    e.sGuid = r.GetString("guid");
    e.sParentGuid = r.GetString("parent_guid");
    e.sTable = r.GetString("history_tab_name");
    e.sLastUpdate = r.GetString("last_update");
    // The flag is compared as text, so only exactly "1" counts as true.
    e.bSync = r.GetString("history_sync") == "1";
    e.vFields = ChangedFields(r.Find("history_diff"));
    return e;
}

// The entries of a statement whose one parameter (when it has one) is sParam.
std::vector<SvhHistoryEntry> Entries(const std::string& sSql, const std::string* pParam)
{
    // Placeholder index 1 is the statement's first "?".
    DBIpp::CSthPtr p(g_oDbh.Prepare(sSql));
    if (pParam)
        p->BindText(1, pParam->data(), static_cast<int>(pParam->size()));
    std::vector<SvhHistoryEntry> v;
    // Fetch returns null once the rows run out.
    while (const DBIpp::CRow* pRow = p->Fetch())
        v.push_back(EntryOf(*pRow));
    return v;
}
}  // namespace

std::vector<SvhHistoryEntry> g_f_ListHistory(const std::string& sKey)
{
    // The special key lists every row. Any other key filters on parent_guid, and both are sorted
    // by descending id.
    if (sKey == kHistoryKeyAllRows)
        return Entries(std::string(kColumns) + " order by id desc;", nullptr);
    return Entries(std::string(kColumns) + " where parent_guid=? order by id desc;", &sKey);
}

bool g_f_FindHistoryEntry(const std::string& sGuid, SvhHistoryEntry& oEntry)
{
    std::vector<SvhHistoryEntry> v = Entries(std::string(kColumns) + " where guid=?;", &sGuid);
    if (v.empty())
        return false;
    // oEntry is written only here, after a match. If several rows share the guid, the first
    // fetched wins.
    oEntry = std::move(v.front());
    return true;
}

SvhHistoryEntry g_f_RestoreHistoryEntry(const std::string& sGuid)
{
    // The transaction is opened before the lookup so that the read and the restore's write share
    // it.
    CvhTransaction oTx;
    SvhHistoryEntry oEntry;
    if (!g_f_FindHistoryEntry(sGuid, oEntry))
        throw vhExStd("unknown history entry '" + sGuid + "'");
    // For example, a categories entry is restored with the key "history_categories:<guid>".
    const char* szKind = oEntry.sTable == kHistoryTabCategories ? "categories" : "row";
    bool bRestored = false;
    std::string sFailure;
    {
        CvhHeldMessages oHeld;
        bRestored = g_f_RestoreHistory(std::string("history_") + szKind + ":" + sGuid);
        // The held text is copied before oHeld goes out of scope at the closing brace.
        sFailure = oHeld.Text();
    }
    if (!bRestored) {
        // A held message is preferred as the reason. The generic text is used only when nothing
        // was reported.
        if (!sFailure.empty())
            throw vhExStd(sFailure);
        throw vhExStd("history entry '" + sGuid + "' holds nothing to restore");
    }
    oTx.Commit();
    return oEntry;
}
