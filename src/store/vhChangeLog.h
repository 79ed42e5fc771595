#pragma once
// The change history read back as a list, and one entry restored by its guid: what the
// history command of varnholt-cli shows and restores. (Writing entries, restoring a link
// of the history page and clearing are in vhHistory.h.)
//
// All of these work on the open safe's handle g_oDbh.
#include <string>
#include <vector>

// One entry as a list shows it.
struct SvhHistoryEntry {
    std::string sGuid;
    std::string sParentGuid;  // the record's guid, or kHistoryKeyCategories
    std::string sTable;       // kHistoryTabRow or kHistoryTabCategories
    std::string sLastUpdate;  // when the change was made, UTC
    bool bSync = false;       // the change came from another copy
    // The fields the entry shows as changed, by name, in the order of its comparison; empty
    // when the stored comparison cannot be read.
    std::vector<std::string> vFields;
};

// The entries of a history view key, newest first: every entry of the safe for
// kHistoryKeyAllRows, else those of that parent guid (a record's guid, or
// kHistoryKeyCategories for the category tree). An unknown key has none. Database errors
// raise DBIpp::CEx.
std::vector<SvhHistoryEntry> g_f_ListHistory(const std::string& sKey);

// The entry of that guid into oEntry; false (oEntry untouched) when there is none.
// Database errors raise DBIpp::CEx.
bool g_f_FindHistoryEntry(const std::string& sGuid, SvhHistoryEntry& oEntry);

// Restores the state the entry of that guid kept, as a click on its link in the history page
// does: a record is stored again as it was, the category tree is saved as it was, and the
// restore leaves an entry of its own. Returns the entry restored.
//
// One transaction holds the read of the entry and of the record's current row together with
// the write, so a writer in between can change nothing the restore relies on. Raises vhExStd
// "unknown history entry '<guid>'", "history entry '<guid>' holds nothing to restore" (its
// old state cannot be read), or with the message of the store that failed; then nothing
// changes.
SvhHistoryEntry g_f_RestoreHistoryEntry(const std::string& sGuid);
