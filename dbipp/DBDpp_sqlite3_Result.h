#pragma once

#include "dbipp/Result.h"
#include "dbipp/Row.h"

struct sqlite3;
struct sqlite3_stmt;

namespace DBIpp {

// The rows of one compiled SQLite statement. Owns the statement.
class CDBDpp_sqlite3_Result : public CResult {
public:
    // pStmt may be null (a text without a statement): Fetch then raises
    // "no virtual machine available". nBusyRetries bounds the waits of Fetch
    // while another process holds the database.
    CDBDpp_sqlite3_Result(sqlite3* pDb, sqlite3_stmt* pStmt, int nBusyRetries);
    ~CDBDpp_sqlite3_Result() override;

    CRow* Fetch() override;
    int Rows() const override { return m_nRows; }

    // Puts the current row of pStmt into oRow: one entry per column, the bytes
    // referred to where the engine keeps them (valid until the next step).
    static void FillRow(sqlite3_stmt* pStmt, int nColumns, CRow& oRow);

private:
    sqlite3_stmt* m_pStmt;
    sqlite3* m_pDb;
    int m_nColumns;
    int m_nRows = 0;
    int m_nBusyRetries;
    CRow m_oRow;
};

}  // namespace DBIpp
