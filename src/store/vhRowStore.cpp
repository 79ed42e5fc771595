#include "store/vhRowStore.h"

#include <wx/datetime.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Owned.h"
#include "dbipp/Quote.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhHistory.h"
#include "store/vhNotify.h"
#include "store/vhRowKeys.h"
#include "store/vhTransaction.h"
#include "strata/FileMem.h"
#include "strata/Sha1.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
const CTcpDataTreeItem* FindRow(const CTcpDataTreeItem& oRecord)
{
    return oRecord.FindChild("Row");
}

std::string TargetTable(const CTcpDataTreeItem& oRow)
{
    std::string s = oRow.GetAttr("table_base");
    return s.empty() ? oRow.GetAttr("table") : s;
}

int64_t ToInt64(const std::string& s)
{
    return std::strtoll(s.c_str(), nullptr, 10);
}

// Runs one change of a row, in a transaction of its own unless the caller holds one.
// Errors are shown and give false; a transaction begun here is rolled back.
bool DoRowChange(const std::string& sSql, bool bOwnTransaction)
{
    g_f_ClearSqlBuf();
    try {
        std::unique_ptr<CvhTransaction> pTx;
        if (bOwnTransaction)
            pTx = std::make_unique<CvhTransaction>();
        g_oDbh.Do(sSql);
        if (pTx)
            pTx->Commit();
    } catch (const std::exception& e) {
        g_f_ClearSqlBuf();
        g_f_ShowMessage(e.what());
        return false;
    }
    return true;
}

// Replaces the record's search row. Its docid is the record's id, so that a search match
// names its record without a lookup. A row of the same guid under another docid (left by
// an older version) goes too; the content table has an index on the guid (see the
// schema), so it is found by lookup, and the full-text index is not asked (which would
// make it write out the terms pending in the transaction at every record).
//
// The rows to replace are looked up first and removed one statement each: a delete that
// may change several rows (one through a subquery) makes the engine open a statement
// savepoint, and at every savepoint the full-text table writes its pending terms out as a
// segment of their own, to be merged again and again. A bulk store would then write one
// segment per record.
void WriteSearchRow(DBIpp::CDbh& oDbh, int64_t nId, const std::string& sGuid,
                    const std::string& sSearch, const std::string& sCategories)
{
    std::vector<int64_t> old;
    {
        DBIpp::CSthPtr p(oDbh.PrepareKept(
            "select docid from vh_row_keys_content where c0parent_guid=? or docid=?;"));
        p->BindText(1, sGuid.data(), static_cast<int>(sGuid.size()));
        p->BindInt64(2, nId);
        while (const DBIpp::CRow* pRow = p->Fetch())
            old.push_back(pRow->begin()->second.ToInt64());
    }
    if (!old.empty()) {
        DBIpp::CSthPtr p(oDbh.PrepareKept("delete from vh_row_keys where docid=?;"));
        for (int64_t nDocid : old) {
            p->BindInt64(1, nDocid);
            p->Execute();
        }
    }
    // The three statements are kept compiled by the connection: a bulk store runs them for
    // every record.
    DBIpp::CSthPtr p(
        oDbh.PrepareKept("insert into vh_row_keys(docid, parent_guid, search_keys, "
                         "vh_categorys) values(?, ?, ?, ?);"));
    p->BindInt64(1, nId);
    p->BindText(2, sGuid.data(), static_cast<int>(sGuid.size()));
    p->BindText(3, sSearch.data(), static_cast<int>(sSearch.size()));
    p->BindText(4, sCategories.data(), static_cast<int>(sCategories.size()));
    p->Execute();
}

std::string PackValue(const CTcpDataTreeItem& oValue)
{
    Strata::CFileMem oMem;
    oValue.Save(oMem, 30000);
    return std::string(reinterpret_cast<const char*>(oMem.GetData()), oMem.GetSize());
}
}  // namespace

std::string g_f_SqlLiteral(const std::string& sValue)
{
    std::string s;
    s.reserve(sValue.size() + 2);
    s += '\'';
    for (char c : sValue) {
        if (c == '\'')
            s += '\'';
        s += c;
    }
    s += '\'';
    return s;
}

std::string g_f_TimeStampUtc()
{
    // Every stored row takes a stamp, and formatting one costs more than the rest of a
    // row's preparation: the text is made once a second (per thread).
    thread_local std::time_t s_nLast = static_cast<std::time_t>(-1);
    thread_local std::string s_sLast;
    const std::time_t nNow = std::time(nullptr);
    if (nNow != s_nLast) {
        s_sLast = wxDateTime(nNow).Format("%Y-%m-%d %H:%M:%S", wxDateTime::UTC).ToStdString();
        s_nLast = nNow;
    }
    return s_sLast;
}

bool FzelGetRowQ(DBIpp::CDbh* pDbh, CTcpDataTreeItem* pOut)
{
    const std::string sSql = g_oSqlBuf.str();
    try {
        DBIpp::CResultPtr pResult(g_f_Dbh(pDbh).Query(sSql));
        while (DBIpp::CRow* pRow = pResult->Fetch()) {
            pRow->AppendTo(pOut);
        }
    } catch (const DBIpp::CEx& e) {
        g_f_ShowMessage(std::string("FzelGetRowQ ") + e.what());
        g_f_ClearSqlBuf();
        return false;
    }
    g_f_ClearSqlBuf();
    return true;
}

bool FzelLoadRowByGuid(const CTcpDataTreeItem& oRecord, CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh)
{
    const CTcpDataTreeItem* pRow = FindRow(oRecord);
    if (!pRow)
        throw vhExStd("in FzelLoadRowByGuid pRow == NULL");
    g_f_ClearSqlBuf();
    g_oSqlBuf << "select rowid, *  from " << pRow->GetAttr("table")
              << " where guid=" << DBIpp::Quote(pRow->GetAttr("guid")) << ";\n";
    return FzelGetRowQ(pDbh, pOut);
}

void FzelGetSqlSave(CTcpDataTreeItem& oRecord, bool bKeepTime, DBIpp::CDbh* pDbh)
{
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        throw vhExStd("in FzelGetSqlSave pRow == NULL");
    const std::string sNow = g_f_TimeStampUtc();
    if (!bKeepTime || pRow->GetChildText("last_update").empty())
        pRow->SetChildText("last_update", sNow);
    if (pRow->GetChildText("row_created").empty())
        pRow->SetChildText("row_created", sNow);
    g_f_Dbh(pDbh).SaveRecord(TargetTable(*pRow), *pRow);
}

void FzelSaveRow(CTcpDataTreeItem* pResult, CTcpDataTreeItem& oRecord, bool bKeepTime,
                 DBIpp::CDbh* pDbh)
{
    g_f_ClearSqlBuf();
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        throw vhExStd("in FzelGetSqlSave pRow == NULL");
    const std::string sTable = TargetTable(*pRow);
    // An id is a row's number or empty (a new row); anything else would write nothing and
    // then key the search row by whatever row was inserted last.
    const std::string sIdText = pRow->GetChildText("id");
    if (!sIdText.empty() &&
        (sIdText.size() > 18 || sIdText.find_first_not_of("0123456789") != std::string::npos))
        throw vhExStd("the row's id is not a number: '" + sIdText.substr(0, 40) + "'");
    const int64_t nId = ToInt64(sIdText);
    const std::string sGuid = pRow->GetChildText("guid");

    if (sTable == "vh_row" && nId != 0) {
        // The stored version is read from the database being written: a save into a
        // copy of the safe compares against that copy.
        CTcpDataTreeItem oLookup;
        oLookup.SetName("Record");
        CTcpDataTreeItem* pKey = oLookup.AddChild("Row");
        pKey->SetAttr("table", sTable);
        pKey->SetAttr("guid", sGuid);
        CTcpDataTreeItem oOld;
        oOld.SetName("Old");
        FzelLoadRowByGuid(oLookup, &oOld, pDbh);
        CTcpDataTreeItem* pOldRow = oOld.FindChild("Row");
        if (!pOldRow)
            throw vhExStd("!pItemOld in FzelSaveRow");
        pOldRow->UnpackChild("row_data", "row_data_tree");
        // The entry is written first: when it fails, its error leaves the row unwritten
        // and reaches the caller, whose transaction takes back whatever went before.
        if (pOldRow->GetChildText("sha1") != pRow->GetChildText("sha1"))
            g_f_WriteHistory(pOldRow, pRow, pDbh, "vh_row", bKeepTime);
    }

    FzelGetSqlSave(oRecord, bKeepTime, pDbh);
    const int64_t nResult = nId != 0 ? nId : g_f_Dbh(pDbh).LastInsertedId(sTable, "id");
    if (pResult)
        pResult->SetChildText("LastInsertedId", std::to_string(nResult));
}

namespace {
// What a record's search row is made of, taken before its field tree is packed.
struct SSearchTexts {
    std::string sGuid;
    std::string sSearch;
    std::string sCategories;
};

// Readies a record for vh_row: the table attributes, no nameless categories, the search
// texts, and "row_data" packed from "row_data_tree". The two texts are the errors raised
// without "Row" and without "row_data_tree".
SSearchTexts PackRecord(CTcpDataTreeItem& oRecord, const char* szRowMissing,
                        const char* szTreeMissing)
{
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        throw vhExStd(szRowMissing);
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    DropNamelessCategories(oRecord);
    SSearchTexts t{pRow->GetChildText("guid"), MakeRowSearchKeys(oRecord),
                   MakeRowCategoryKeys(oRecord)};
    if (!pRow->PackChild("row_data_tree", "row_data"))
        throw vhExStd(szTreeMissing);
    return t;
}

// Saves the packed record and replaces its search row, keyed by the record's id; the
// caller holds the transaction. Returns the id.
int64_t SaveWithSearchRow(CTcpDataTreeItem& oRecord, const SSearchTexts& t, bool bKeepTime,
                          DBIpp::CDbh* pDbh)
{
    CTcpDataTreeItem oResult;
    oResult.SetName("Result");
    FzelSaveRow(&oResult, oRecord, bKeepTime, pDbh);
    const int64_t nId = ToInt64(oResult.GetChildText("LastInsertedId"));
    WriteSearchRow(g_f_Dbh(pDbh), nId, t.sGuid, t.sSearch, t.sCategories);
    return nId;
}
}  // namespace

bool StoreRecord(CTcpDataTreeItem& oRecord, bool bOwnTransaction)
{
    const SSearchTexts t = PackRecord(oRecord, "in FzelGetSqlSave pRow == NULL",
                                      "in StoreRecord row_data_tree == NULL");
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    // The digest of a tree is the SHA-1 of its binary form, which row_data now holds.
    const CTcpDataTreeItem* pData = pRow->FindChild("row_data");
    pRow->SetChildText(
        "sha1", Strata::CSha1::Digest(pData->GetData(), static_cast<size_t>(pData->GetDataLen())));
    pRow->SetChildText("is_deleted", "0");
    try {
        // A transaction of its own (a savepoint inside the caller's) keeps the row and its
        // search row together. Without one the caller's transaction holds them: a savepoint
        // per record would make the full-text table write out its pending terms at every
        // record (see WriteSearchRow), which made bulk stores several times slower.
        std::optional<CvhTransaction> oTx;
        if (bOwnTransaction)
            oTx.emplace();
        SaveWithSearchRow(oRecord, t, !bOwnTransaction, nullptr);
        if (oTx)
            oTx->Commit();
    } catch (const DBIpp::CEx& e) {
        g_f_ShowMessage(e.what());
        return false;
    }
    return true;
}

int64_t g_f_StoreSyncedRecord(CTcpDataTreeItem& oRecord, DBIpp::CDbh* pDbh)
{
    const SSearchTexts t = PackRecord(oRecord, "in g_f_StoreSyncedRecord pRow == NULL",
                                      "in g_f_StoreSyncedRecord row_data_tree == NULL");
    return SaveWithSearchRow(oRecord, t, true, pDbh);
}

bool MarkRowDeleted(const CTcpDataTreeItem& oRow, bool bInTransaction)
{
    return DoRowChange("update " + oRow.GetAttr("table") +
                           " set is_deleted=is_deleted+1, last_update='" + g_f_TimeStampUtc() +
                           "' where guid=" + DBIpp::Quote(oRow.GetAttr("guid")) + ";\n",
                       !bInTransaction);
}

bool DeleteRowHard(const CTcpDataTreeItem& oRow)
{
    return DoRowChange("delete from " + oRow.GetAttr("table") +
                           " where guid=" + DBIpp::Quote(oRow.GetAttr("guid")) + ";\n",
                       true);
}

bool GetConf(const std::string& sKey, CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh)
{
    g_f_ClearSqlBuf();
    g_oSqlBuf << "select  key_val  from vh_conf where key_name=" << DBIpp::Quote(sKey) << ";\n";
    CTcpDataTreeItem oRows;
    oRows.SetName("Rows");
    FzelGetRowQ(pDbh, &oRows);
    const CTcpDataTreeItem* pRow = oRows.FindChild("Row");
    const CTcpDataTreeItem* pVal = pRow ? pRow->FindChild("key_val") : nullptr;
    if (!pVal)
        return false;
    if (pVal->GetDataLen() > 0) {
        Strata::CFileMem oMem(pVal->GetData(), static_cast<size_t>(pVal->GetDataLen()));
        pOut->Load(oMem, 0);
    }
    return true;
}

void SetConf(const std::string& sKey, const CTcpDataTreeItem& oValue, DBIpp::CDbh* pDbh)
{
    const std::string sBytes = PackValue(oValue);
    CTcpDataTreeItem oRecord;
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->SetAttr("table", "vh_conf");
    pRow->SetAttr("table_base", "vh_conf");
    pRow->SetChildText("key_name", sKey);
    pRow->SetChildBinary("key_val", static_cast<int>(sBytes.size()), sBytes.data());
    pRow->SetChildText("sha1", Strata::CSha1::Digest(sBytes));
    FzelGetSqlSave(oRecord, false, pDbh);
}
