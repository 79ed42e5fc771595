/*
 * Reads records by guid into the editors' tree form, moves batches of them into and out of the
 * trash, and walks the live records. The two batch verbs remove repeated and empty guids with
 * Distinct, load each record through LoadKnown, read its deletion mark, and commit their
 * CvhTransaction only after every guid has passed. Any raise comes before Commit.
 * g_f_ForEachLiveRecord reads with one query instead and builds one field tree per row.
 */
#include "store/vhRecords.h"

#include <cstdlib>
#include <set>

#include "dbipp/Owned.h"
#include "dbipp/Quote.h"
#include "dbipp/Row.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhHeldMessages.h"
#include "store/vhNotify.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

bool g_f_LoadRecord(const std::string& sGuid, CTcpDataTreeItem& oRecord)
{
    // Cleared and named before any check, so every false return leaves an empty "Record".
    oRecord.Clear();
    oRecord.SetName("Record");
    if (sGuid.empty())
        return false;
    CTcpDataTreeItem oRows;
    oRows.SetName("Rows");
    g_f_ClearSqlBuf();
    g_oSqlBuf << "select * from vh_row where guid=" << DBIpp::Quote(sGuid) << ";\n";
    // A failed read raises instead of being shown: the caller decides how to tell the user.
    {
        // oHeld keeps what the failed read reports, and Text puts it into the exception.
        CvhHeldMessages oHeld;
        if (!FzelGetRowQ(nullptr, &oRows))
            throw vhExStd(oHeld.Text("record '" + sGuid + "' could not be read"));
    }
    // Only the first row is taken.
    const CTcpDataTreeItem* pFound = oRows.FindChild("Row");
    if (!pFound)
        return false;
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->CopyFrom(pFound);
    pRow->SetName("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    // Unpacking names the tree after the stored root; copies of a safe made elsewhere may
    // hold the fields under a root name of their own, and every reader looks for this one.
    CTcpDataTreeItem* pFields = pRow->GetChild("row_data_tree");
    // The rename comes before the check, and a failure empties oRecord again before raising, so
    // the caller never sees a half-read record.
    const bool bUnpacked = pRow->UnpackChild("row_data", "row_data_tree");
    pFields->SetName("row_data_tree");
    if (!bUnpacked) {
        oRecord.Clear();
        oRecord.SetName("Record");
        throw vhExStd("The fields of record '" + sGuid + "' cannot be read.");
    }
    if (CTcpDataTreeItem* pPacked = pRow->FindChild("row_data"))
        pPacked->Remove();
    return true;
}

namespace {
// Keeps the first occurrence of each guid in its order and skips empty ones: {"b", "", "a", "b"}
// gives {"b", "a"}.
std::vector<std::string> Distinct(const std::vector<std::string>& guids)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& s : guids)
        if (!s.empty() && seen.insert(s).second)
            out.push_back(s);
    return out;
}

// 0 is live, 1 in the trash, 2 or more deleted from the trash. Empty or non-numeric text reads as
// 0. LoadKnown has already made sure "Row" exists.
int64_t DeletionMark(const CTcpDataTreeItem& oRecord)
{
    return std::strtoll(oRecord.FindChild("Row")->GetChildText("is_deleted").c_str(), nullptr, 10);
}

// The record of a guid, read inside the caller's transaction; unknown ones raise.
void LoadKnown(const std::string& sGuid, CTcpDataTreeItem& oRecord)
{
    if (!g_f_LoadRecord(sGuid, oRecord))
        throw vhExStd("unknown record '" + sGuid + "'");
}
}  // namespace

std::vector<int64_t> g_f_TrashRecords(const std::vector<std::string>& guids)
{
    const std::vector<std::string> todo = Distinct(guids);
    std::vector<int64_t> marks;
    CvhTransaction oTx;
    // One time stamp for the whole batch.
    const std::string sNow = g_f_TimeStampUtc();
    for (const std::string& sGuid : todo) {
        CTcpDataTreeItem oRecord;
        LoadKnown(sGuid, oRecord);
        const int64_t nMark = DeletionMark(oRecord);
        if (nMark >= 2)
            throw vhExStd("unknown record '" + sGuid + "' (it was deleted from the trash)");
        // The increment is done in SQL. The returned mark is the value read plus one, so 0 becomes
        // 1 and 1 becomes 2.
        g_oDbh.Do("update vh_row set is_deleted=is_deleted+1, last_update=" + g_f_SqlLiteral(sNow) +
                  " where guid=" + g_f_SqlLiteral(sGuid) + ";\n");
        marks.push_back(nMark + 1);
    }
    oTx.Commit();
    return marks;
}

void g_f_RestoreFromTrash(const std::vector<std::string>& guids)
{
    const std::vector<std::string> todo = Distinct(guids);
    CvhTransaction oTx;
    for (const std::string& sGuid : todo) {
        CTcpDataTreeItem oRecord;
        LoadKnown(sGuid, oRecord);
        // A live record (mark 0) refuses the batch; marks 1 and 2 or more are both restored.
        if (DeletionMark(oRecord) == 0)
            throw vhExStd("record '" + sGuid + "' is not deleted");
        // StoreRecord shows a database error itself; here it must undo the whole batch.
        CvhHeldMessages oHeld;
        if (!StoreRecord(oRecord, true))
            throw vhExStd(oHeld.Text("record '" + sGuid + "' was not stored"));
    }
    oTx.Commit();
}

void g_f_ForEachLiveRecord(
    const std::function<void(const std::string& sType, const std::string& sHeader,
                             const CTcpDataTreeItem& oFields)>& fn)
{
    // Rows are fetched one at a time from a single result in id order.
    DBIpp::CResultPtr pResult(g_oDbh.Query(
        "select row_type_name, row_header, row_data from vh_row where is_deleted=0 order by id;"));
    while (const DBIpp::CRow* pRow = pResult->Fetch()) {
        CTcpDataTreeItem oFields;
        if (const DBIpp::CField* f = pRow->Find("row_data")) {
            // A null or empty row_data leaves oFields an empty tree, and fn is still called for
            // that row.
            if (f->m_pData && f->m_nLength > 0)
                oFields.LoadBytes(reinterpret_cast<const unsigned char*>(f->m_pData),
                                  static_cast<size_t>(f->m_nLength));
        }
        fn(pRow->GetString("row_type_name"), pRow->GetString("row_header"), oFields);
    }
}
