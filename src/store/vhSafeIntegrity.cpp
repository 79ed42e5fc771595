/*
 * Checks an open safe's database for damage. It runs the engine's check and the full-text index's
 * check, matches records against their search rows, verifies each record's field tree and digest,
 * and reads every history entry. All queries run inside one transaction that is rolled back, and
 * each finding is added to the result instead of being raised.
 */
#include "store/vhSafeIntegrity.h"

#include <map>
#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Field.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
// Runs a statement and hands each row to fn; a database error passes on.
template <typename Fn>
void EachRow(DBIpp::CDbh& oDbh, const std::string& sSql, Fn fn)
{
    DBIpp::CSthPtr p(oDbh.Prepare(sSql));
    while (const DBIpp::CRow* pRow = p->Fetch())
        fn(*pRow);
}

// A tree from the bytes of a BLOB; false when they are not one.
bool LoadTree(const DBIpp::CField* pField, CTcpDataTreeItem& oTree)
{
    // A null field, a missing buffer or a zero length counts as unreadable without any attempt to
    // parse it.
    if (!pField || !pField->m_pData || pField->m_nLength <= 0)
        return false;
    try {
        oTree.LoadBytes(reinterpret_cast<const unsigned char*>(pField->m_pData),
                        static_cast<size_t>(pField->m_nLength));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
}  // namespace

SvhSafeCheck CheckSafe(DBIpp::CDbh* pDbh)
{
    DBIpp::CDbh& oDbh = g_f_Dbh(pDbh);
    SvhSafeCheck oResult;
    const auto problem = [&](const char* szCheck, const std::string& sGuid,
                             const std::string& sMessage) {
        oResult.vProblems.push_back({szCheck, sGuid, sMessage});
    };
    CvhTransaction oTx(&oDbh);

    EachRow(oDbh, "PRAGMA integrity_check;", [&](const DBIpp::CRow& r) {
        // Every column of every row the check returns is compared with "ok", and each other value
        // becomes a problem of its own.
        for (const auto& f : r)
            if (f.second.ToString() != "ok")
                problem("integrity", "", f.second.ToString());
    });
    // The index's check is a command written as an insert; it changes nothing, and the
    // transaction is rolled back anyway.
    try {
        oDbh.Do("INSERT INTO vh_row_keys(vh_row_keys) VALUES('integrity-check');");
    } catch (const DBIpp::CEx& e) {
        problem("search_index", "", e.what());
    }

    // Counts search rows per parent guid. Each record below removes its own entry, so whatever
    // remains belongs to no record.
    std::map<std::string, int> searchRows;
    EachRow(oDbh, "select parent_guid from vh_row_keys;",
            [&](const DBIpp::CRow& r) { ++searchRows[r.GetString("parent_guid")]; });

    EachRow(oDbh, "select guid, sha1, row_data from vh_row;", [&](const DBIpp::CRow& r) {
        ++oResult.nRecords;
        const std::string sGuid = r.GetString("guid");
        const auto it = searchRows.find(sGuid);
        const int nRows = it == searchRows.end() ? 0 : it->second;
        if (it != searchRows.end())
            searchRows.erase(it);
        // A record with no search row gives "0 search rows instead of one"; a record with two
        // gives "2 search rows instead of one".
        if (nRows != 1)
            problem("search_row", sGuid, std::to_string(nRows) + " search rows instead of one");
        CTcpDataTreeItem oTree;
        // The digest is compared only when the tree could be read, so a record gets at most one of
        // "fields" and "sha1".
        if (!LoadTree(r.Find("row_data"), oTree))
            problem("fields", sGuid, "the field tree cannot be read");
        else if (oTree.GetDigest() != r.GetString("sha1"))
            problem("sha1", sGuid,
                    "sha1 " + r.GetString("sha1") + " is not the digest of the field tree, " +
                        oTree.GetDigest());
    });
    for (const auto& s : searchRows)
        problem("search_row", s.first, std::to_string(s.second) + " search rows for no record");

    EachRow(oDbh, "select guid, history_diff from vh_history;", [&](const DBIpp::CRow& r) {
        ++oResult.nHistoryEntries;
        CTcpDataTreeItem oTree;
        // An entry that parses but has no "OldRow" child is reported as unreadable as well.
        if (!LoadTree(r.Find("history_diff"), oTree) || !oTree.FindChild("OldRow"))
            problem("history", r.GetString("guid"), "the history entry cannot be read");
    });
    oTx.Rollback();
    return oResult;
}
