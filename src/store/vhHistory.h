#pragma once
// Change history of records and of the category tree: writing an entry for a change,
// restoring the state an entry kept, and clearing.
//
// An entry is a vh_history row whose "history_diff" holds the packed tree
// "history_diff_tree": "DiffHtml" (the rendered comparison, one child lbl-<field> per
// changed field) and "OldRow" (the row as it was before the change, "id" emptied).
#include <string>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

// The history view keys: every entry of the safe, and the category tree's entries (which
// is also their parent_guid).
constexpr const char* kHistoryKeyAllRows = "all_history_rows";
constexpr const char* kHistoryKeyCategories = "categories";
// history_tab_name of the two kinds of entry.
constexpr const char* kHistoryTabRow = "vh_row";
constexpr const char* kHistoryTabCategories = "category_tree";
// Entries the category tree keeps.
constexpr int kCategoryHistoryKeep = 30;

// Writes one history entry for the change from pOldRow to pNewRow ("Row" items whose
// field trees are unpacked as "row_data_tree"; a new row that only carries the packed
// "row_data" is compared through an unpacked copy) into sTable's history, through pDbh
// (g_oDbh when null). bSync marks changes saved on behalf of another copy. Nothing is
// written, and the result is false, when no text field changed. Every failure passes
// on, so that the save that caused it is rolled back with it.
bool g_f_WriteHistory(Strata::CTcpDataTreeItem* pOldRow, Strata::CTcpDataTreeItem* pNewRow,
                      DBIpp::CDbh* pDbh, const std::string& sTable, bool bSync);

// The category tree's entry for storing a tree with the outline sNewOutline over the
// stored tree pStoredTree (null when the safe has none) with the outline sStoredOutline.
// Written only when the outlines differ (as g_f_WriteHistory decides); the old state keeps
// a full copy of the stored tree under its own name, so that it can be restored.
// Called by the category tree's save before it stores the new tree; failures pass on.
bool g_f_WriteCategoryHistory(const Strata::CTcpDataTreeItem* pStoredTree,
                              const std::string& sStoredOutline, const std::string& sNewOutline);

// Restores the state kept by the entry a history link names ("history_row:<entry guid>"
// or "history_categories:<entry guid>"): a record is stored again as it was (re-created
// when it was deleted for good), the category tree is saved as it was. The restore is
// itself a change and leaves its own entry. The entry and the current state are read in
// the transaction that writes. True when something was restored; false for a link that
// names no entry of its kind, or when the store failed (a database error, shown through
// the notifier; nothing is changed then).
bool g_f_RestoreHistory(const std::string& sLink);

// Deletes the history of a view key: every entry for kHistoryKeyAllRows, else the
// entries of that parent_guid (a record's guid, or kHistoryKeyCategories). Errors are
// shown through the notifier (false).
bool g_f_ClearHistory(const std::string& sKey);
