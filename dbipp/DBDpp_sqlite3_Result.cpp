#include "dbipp/DBDpp_sqlite3_Result.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "dbipp/Ex.h"

namespace DBIpp {

CDBDpp_sqlite3_Result::CDBDpp_sqlite3_Result(sqlite3* pDb, sqlite3_stmt* pStmt, int nBusyRetries)
    : m_pStmt(pStmt),
      m_pDb(pDb),
      m_nColumns(pStmt ? sqlite3_column_count(pStmt) : 0),
      m_nBusyRetries(nBusyRetries)
{
}

CDBDpp_sqlite3_Result::~CDBDpp_sqlite3_Result()
{
    sqlite3_finalize(m_pStmt);
}

void CDBDpp_sqlite3_Result::FillRow(sqlite3_stmt* pStmt, int nColumns, CRow& oRow,
                                    std::vector<SColumnSlot>& vSlots)
{
    // The rows of one statement have the same columns: from the second row on, each value
    // goes into its entry as it stands, where building the row again would cost a map
    // node per column and row.
    bool bRefill = vSlots.size() == static_cast<size_t>(nColumns) && oRow.Size() == vSlots.size();
    for (int i = 0; bRefill && i < nColumns; ++i) {
        const char* szName = sqlite3_column_name(pStmt, i);
        bRefill = vSlots[i].sName == (szName ? szName : "");
    }
    if (!bRefill) {
        oRow.Clear();
        vSlots.clear();
    }
    for (int i = 0; i < nColumns; ++i) {
        CField oField;
        switch (sqlite3_column_type(pStmt, i)) {
            case SQLITE_NULL:
                oField.m_pData = "";
                break;
            case SQLITE_BLOB:
                // The pointer first, then the size: the order the engine asks for.
                oField.m_pData = static_cast<const char*>(sqlite3_column_blob(pStmt, i));
                oField.m_nLength = sqlite3_column_bytes(pStmt, i);
                oField.m_bBlob = true;
                // An empty BLOB has no bytes to point to.
                if (!oField.m_pData)
                    oField.m_pData = "";
                break;
            default:
                oField.m_pData = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, i));
                oField.m_nLength = sqlite3_column_bytes(pStmt, i);
                if (!oField.m_pData) {
                    oField.m_pData = "";
                    oField.m_nLength = 0;
                }
                break;
        }
        if (bRefill) {
            *vSlots[i].pField = oField;
        } else {
            const char* szName = sqlite3_column_name(pStmt, i);
            oRow.Set(szName ? szName : "", oField);
        }
    }
    // Slots only for distinct names: a name given twice keeps one entry, its last value.
    if (!bRefill && oRow.Size() == static_cast<size_t>(nColumns)) {
        for (int i = 0; i < nColumns; ++i) {
            const char* szName = sqlite3_column_name(pStmt, i);
            const std::string sName = szName ? szName : "";
            vSlots.push_back(SColumnSlot{sName, oRow.FindEntry(sName)});
        }
    }
}

CRow* CDBDpp_sqlite3_Result::Fetch()
{
    if (!m_pStmt)
        throw CEx("no virtual machine available");
    // A busy answer comes only after the connection's busy time-out has passed;
    // a few more short waits, then the caller hears about it.
    for (int nBusy = 0;; ++nBusy) {
        const int nRc = sqlite3_step(m_pStmt);
        switch (nRc & 0xff) {
            case SQLITE_ROW:
                FillRow(m_pStmt, m_nColumns, m_oRow, m_vSlots);
                ++m_nRows;
                return &m_oRow;
            case SQLITE_BUSY:
                if (nBusy >= m_nBusyRetries)
                    throw CEx(sqlite3_errmsg(m_pDb));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            case SQLITE_DONE:
                return nullptr;
            default:
                // The engine names each failure by its own code (corrupt, not a
                // database, I/O ...); none of them may pass for the end of the rows.
                throw CEx(sqlite3_errmsg(m_pDb));
        }
    }
}

}  // namespace DBIpp
