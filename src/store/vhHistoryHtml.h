#pragma once
// The history pages the windows show: every record's changes, the category tree's, and
// one record's. Each page lists the entries newest first, with a restore link per entry
// ("history_row:<guid>" or "history_categories:<guid>", see g_f_RestoreHistory) and the
// rows of its comparison.
#include <string>

struct vhHistoryPage {
    std::string m_sHtml;
    int m_nEntries = 0;  // entries shown
};

// The newest 200 entries of records that still have a row, each under the record's header.
vhHistoryPage g_f_HistoryPageAllRows();
// The category tree's newest 30 entries. Older ones are deleted on the way, so that the
// tree keeps no more than it shows.
vhHistoryPage g_f_HistoryPageCategories();
// The newest 30 entries of the record with that guid.
vhHistoryPage g_f_HistoryPageRecord(const std::string& sGuid);
