#pragma once

#include <string>
#include <vector>

#include "dbipp/Result.h"
#include "dbipp/Row.h"

struct sqlite3;
struct sqlite3_stmt;

namespace DBIpp {

// A column of the row a statement fills, as the last fetch left it: its name and its
// entry in the row.
struct SColumnSlot {
    std::string sName;
    CField* pField;
};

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
    // referred to where the engine keeps them (valid until the next step). vSlots is the
    // caller's memory of the last fill of oRow: when the columns are named as then, their
    // entries are refilled in place instead of the row being built again.
    static void FillRow(sqlite3_stmt* pStmt, int nColumns, CRow& oRow,
                        std::vector<SColumnSlot>& vSlots);

private:
    sqlite3_stmt* m_pStmt;
    sqlite3* m_pDb;
    int m_nColumns;
    int m_nRows = 0;
    int m_nBusyRetries;
    CRow m_oRow;
    std::vector<SColumnSlot> m_vSlots;
};

}  // namespace DBIpp
