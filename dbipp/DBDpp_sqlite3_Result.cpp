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

void CDBDpp_sqlite3_Result::FillRow(sqlite3_stmt* pStmt, int nColumns, CRow& oRow)
{
    oRow.Clear();
    for (int i = 0; i < nColumns; ++i) {
        CField oField;
        const char* szName = sqlite3_column_name(pStmt, i);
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
        oRow.Set(szName ? szName : "", oField);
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
                FillRow(m_pStmt, m_nColumns, m_oRow);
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
