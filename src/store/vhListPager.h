#pragma once
// Reads the record list of one search a page at a time in time that depends on the page,
// not on the safe.
//
// Every order of the list is total (the sort column, then id) and each sortable column has
// an index led by the deletion state, so a page is read by walking that index from a
// known row: the pager remembers the first and last rows (their keys) of the pages it has
// read, and a page near one of them, or near either end of the list, is a short walk
// (the last page is read backwards from the end). A jump into the middle of a list never
// seen there skips the rows before it in the index, never a sort of every record.
//
// The count is kept while the safe has not changed (same connection's changes and
// other connections' commits are both watched); the unfiltered list is counted from the
// per-state counts the safe keeps; a filtered one from the full-text matches, walking
// whichever is shorter of the records in the listed state and those in the others. A
// search for a rare term reads its matches by docid instead of walking the list's index.
#include <cstdint>
#include <string>
#include <vector>

#include "store/vhSearch.h"

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

class CvhListPager {
public:
    explicit CvhListPager(const SvhListSearch& oSearch);

    const SvhListSearch& GetSearch() const { return m_oSearch; }

    // Reads nPageSize rows from row nStart (0 the first) into pPage and the number of rows
    // in the whole list into *pnCount (may be null). pPage becomes an item "Result" with
    // one child "Row" per row, carrying the attribute "id" (its index in the list) and one
    // child per result column; rows it held before are refilled. On a database error (an
    // invalid full-text query among them) the engine's message goes to the notifier,
    // prefixed by sContext and a blank when one is given, the page is empty, the count 0,
    // and the result false. pDbh: null for the open safe.
    bool LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  const std::string& sContext = std::string(), DBIpp::CDbh* pDbh = nullptr);

    // Index rows the last load skipped to reach its page (for tests and measurements).
    int64_t GetLastSkipped() const { return m_nLastSkipped; }

private:
    struct SAnchor {
        int64_t nIndex;    // its index in the list
        std::string sKey;  // its sort column's value
        int64_t nId;
    };
    struct SPlan;

    void Count(DBIpp::CDbh& oDbh);
    bool StillCounted(DBIpp::CDbh& oDbh);
    void Remember(const SAnchor& oAnchor);

    SvhListSearch m_oSearch;
    std::vector<std::string> m_filters;  // one full-text condition per filter
    std::vector<std::string> m_params;   // their arguments
    std::vector<SAnchor> m_anchors;
    // The count and what it was made from, kept while the safe is unchanged.
    int64_t m_nCount = -1;
    int64_t m_nMatches = 0;          // full-text matches of the filters (any state)
    std::vector<int64_t> m_matches;  // their docids (the records' ids), ascending
    int64_t m_nInState = 0;          // records in the listed state
    int64_t m_nChanges = -1;         // the connection's total_changes() then
    int64_t m_nDataVersion = -1;
    const DBIpp::CDbh* m_pCountedOn = nullptr;
    int64_t m_nLastSkipped = 0;
};
