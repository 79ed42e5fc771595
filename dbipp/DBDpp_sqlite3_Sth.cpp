/*
 * Wraps one compiled SQLite statement so a caller can bind numbered parameters, run it and read
 * its rows. Each bind method checks that the statement exists and that the index is within its
 * parameter count, then hands the value to the engine, which copies it. Execute runs a statement
 * without result columns to its end and reports the rows changed. Fetch and FetchInt64 go through
 * Step, which waits out a busy database a bounded number of times. The destructor either gives the
 * statement back to the driver named by KeepFor or finalises it.
 */
#include "dbipp/DBDpp_sqlite3_Sth.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/DBDpp_sqlite3_Result.h"
#include "dbipp/Ex.h"

namespace DBIpp {

// The column and parameter counts are read once here; a null statement gives zero for both.
CDBDpp_sqlite3_Sth::CDBDpp_sqlite3_Sth(sqlite3* pDb, sqlite3_stmt* pStmt, int nBusyRetries,
                                       int nBusyPauseMs)
    : m_nColumns(pStmt ? sqlite3_column_count(pStmt) : 0),
      m_nParams(pStmt ? sqlite3_bind_parameter_count(pStmt) : 0),
      m_nBusyRetries(nBusyRetries),
      m_nBusyPauseMs(nBusyPauseMs),
      m_pDb(pDb),
      m_pStmt(pStmt)
{
}

CDBDpp_sqlite3_Sth::~CDBDpp_sqlite3_Sth()
{
    // The text and the connection count go back with the statement so the driver can tell whether
    // the connection it was compiled on has been closed since. After a failed Execute, m_pStmt is
    // null and nothing is given back.
    if (m_pKeeper && m_pStmt)
        m_pKeeper->GiveBack(m_sKeptSql, m_pStmt, m_nConnection);
    else
        sqlite3_finalize(m_pStmt);
}

sqlite3_stmt* CDBDpp_sqlite3_Sth::Stmt() const
{
    if (!m_pStmt)
        throw CEx("no virtual machine available");
    return m_pStmt;
}

// Only the upper bound is checked here: an index of 0 or below reaches the engine, whose range
// error CheckBind raises. For a statement with 2 parameters, 3 raises here and 2 passes.
void CDBDpp_sqlite3_Sth::CheckIndex(int nNum) const
{
    if (nNum > m_nParams)
        throw CEx("nNum > m_nParams");
}

void CDBDpp_sqlite3_Sth::CheckBind(int nRc) const
{
    if (nRc != SQLITE_OK)
        throw CEx(sqlite3_errmsg(m_pDb));
}

void CDBDpp_sqlite3_Sth::BindBlob(int nNum, const void* pData, int nLength)
{
    sqlite3_stmt* pStmt = Stmt();
    CheckIndex(nNum);
    // A null pointer binds SQL NULL, not an empty BLOB, whatever nLength says.
    if (!pData) {
        CheckBind(sqlite3_bind_null(pStmt, nNum));
        return;
    }
    if (nLength < 0)
        throw CEx("BindBlob: negative length");
    // SQLITE_TRANSIENT makes the engine copy the bytes, so the caller may free its buffer as soon
    // as this returns.
    CheckBind(sqlite3_bind_blob(pStmt, nNum, pData, nLength, SQLITE_TRANSIENT));
}

void CDBDpp_sqlite3_Sth::BindDouble(int nNum, double dValue)
{
    sqlite3_stmt* pStmt = Stmt();
    CheckIndex(nNum);
    CheckBind(sqlite3_bind_double(pStmt, nNum, dValue));
}

void CDBDpp_sqlite3_Sth::BindInt(int nNum, int32_t nValue)
{
    sqlite3_stmt* pStmt = Stmt();
    CheckIndex(nNum);
    CheckBind(sqlite3_bind_int(pStmt, nNum, nValue));
}

void CDBDpp_sqlite3_Sth::BindInt64(int nNum, int64_t nValue)
{
    sqlite3_stmt* pStmt = Stmt();
    CheckIndex(nNum);
    CheckBind(sqlite3_bind_int64(pStmt, nNum, nValue));
}

void CDBDpp_sqlite3_Sth::BindText(int nNum, const char* pText, int nLength)
{
    sqlite3_stmt* pStmt = Stmt();
    CheckIndex(nNum);
    if (!pText) {
        CheckBind(sqlite3_bind_null(pStmt, nNum));
        return;
    }
    // Any negative length becomes -1, which makes the engine read up to the first zero byte.
    CheckBind(sqlite3_bind_text(pStmt, nNum, pText, nLength < 0 ? -1 : nLength, SQLITE_TRANSIENT));
}

void CDBDpp_sqlite3_Sth::BindNull(int nNum)
{
    sqlite3_stmt* pStmt = Stmt();
    CheckIndex(nNum);
    CheckBind(sqlite3_bind_null(pStmt, nNum));
}

int CDBDpp_sqlite3_Sth::Execute()
{
    sqlite3_stmt* pStmt = Stmt();
    // A statement with result columns is not stepped here at all and reports 0; its rows are read
    // through Fetch.
    if (m_nColumns > 0)
        return 0;
    // Rows are stepped past and dropped. A busy answer is not retried here: like any other
    // failure, it ends the loop.
    for (;;) {
        const int nRc = sqlite3_step(pStmt);
        if (nRc == SQLITE_ROW)
            continue;
        if (nRc == SQLITE_DONE)
            break;
        // The message is copied before the statement is finalised. m_pStmt is then null, so later
        // calls raise "no virtual machine available" and the destructor does not finalise it a
        // second time.
        const std::string sMessage = sqlite3_errmsg(m_pDb);
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
        throw CEx(sMessage);
    }
    // The count is read before the reset. The reset leaves the statement ready to run again with
    // its bindings kept.
    m_nChanged = sqlite3_changes(m_pDb);
    if (sqlite3_reset(pStmt) != SQLITE_OK)
        throw CEx(sqlite3_errmsg(m_pDb));
    return m_nChanged;
}

CRow* CDBDpp_sqlite3_Sth::Fetch()
{
    if (!Step())
        return nullptr;
    // The row points into the engine's memory and is valid until the next step. m_vSlots lets
    // later fetches refill the same entries.
    CDBDpp_sqlite3_Result::FillRow(m_pStmt, m_nColumns, m_oRow, m_vSlots);
    return &m_oRow;
}

bool CDBDpp_sqlite3_Sth::FetchInt64(int64_t* pn)
{
    // Only the first column is read, as the engine converts it to an integer. A statement without
    // columns still counts each row, with 0.
    if (!Step())
        return false;
    *pn = m_nColumns > 0 ? sqlite3_column_int64(m_pStmt, 0) : 0;
    return true;
}

bool CDBDpp_sqlite3_Sth::Step()
{
    sqlite3_stmt* pStmt = Stmt();
    // A busy answer comes only after the connection's busy time-out; a few more waits,
    // then the caller hears about it. Taking it for the end of the rows would let a
    // caller read "nothing stored" and write over what is.
    for (int nBusy = 0;; ++nBusy) {
        const int nRc = sqlite3_step(pStmt);
        // The mask keeps the primary code, so an extended busy code also takes the busy branch.
        switch (nRc & 0xff) {
            case SQLITE_ROW:
                return true;
            case SQLITE_DONE:
                return false;
            case SQLITE_BUSY:
                // With 30 retries of 100 ms, the step is tried 31 times, adding 30 pauses (3 s) to
                // the engine's own time-out before the engine's message is raised. The constructor
                // defaults of 0 give a single try.
                if (nBusy < m_nBusyRetries) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_nBusyPauseMs));
                    continue;
                }
                [[fallthrough]];
            default:
                throw CEx(sqlite3_errmsg(m_pDb));
        }
    }
}

}  // namespace DBIpp
