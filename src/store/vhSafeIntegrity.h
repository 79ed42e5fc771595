#pragma once
// Checking a safe's database for damage: what `varnholt-cli check` reports.
#include <cstdint>
#include <string>
#include <vector>

namespace DBIpp {
class CDbh;
}

// One thing found wrong.
struct SvhSafeProblem {
    // What was checked: "integrity" (the engine's own check of the file), "search_index"
    // (the full-text index's own check), "search_row" (records and their search rows),
    // "fields" (a record's field tree), "sha1" (a record's digest), "history" (an entry).
    std::string sCheck;
    std::string sGuid;  // the record or entry concerned; empty for the file as a whole
    std::string sMessage;
};

struct SvhSafeCheck {
    std::vector<SvhSafeProblem> vProblems;  // in the order found
    int64_t nRecords = 0;                   // vh_row rows seen
    int64_t nHistoryEntries = 0;            // vh_history rows seen
    bool Sound() const { return vProblems.empty(); }
};

// Checks the safe open in pDbh (null: g_oDbh): the engine's integrity check; the full-text
// index's own check; exactly one search row per record and none for a guid that names no
// record; every record's field tree readable and its "sha1" the digest of that tree; every
// history entry readable and holding the old state it restores.
//
// The whole check reads one state of the safe: it runs in one transaction, so another
// writer waits (up to the busy time-out) instead of changing rows between two checks, and
// that transaction is rolled back, so the check never changes anything (the full-text
// index's check is a write command, so it needs the write lock anyway). Damage is reported
// in the result, never raised; raises DBIpp::CEx when the check cannot run at all (no safe
// open, a wrong key, locked beyond the busy time-out, a file that cannot be written).
SvhSafeCheck CheckSafe(DBIpp::CDbh* pDbh = nullptr);
