#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbipp/DBDpp_sqlite3_Result.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"

struct sqlite3;
struct sqlite3_stmt;

namespace DBIpp {

class CDBDpp_sqlite3;

// A compiled SQLite statement with numbered parameters. Owns the statement.
class CDBDpp_sqlite3_Sth : public CSth {
public:
    // nBusyRetries and nBusyPauseMs bound the further waits of Fetch after the engine's
    // own busy time-out while another process holds the database.
    CDBDpp_sqlite3_Sth(sqlite3* pDb, sqlite3_stmt* pStmt, int nBusyRetries = 0,
                       int nBusyPauseMs = 0);
    ~CDBDpp_sqlite3_Sth() override;

    // An index above the statement's parameter count raises "nNum > m_nParams".
    void BindBlob(int nNum, const void* pData, int nLength) override;
    void BindDouble(int nNum, double dValue) override;
    void BindInt(int nNum, int32_t nValue) override;
    void BindInt64(int nNum, int64_t nValue) override;
    void BindText(int nNum, const char* pText, int nLength) override;
    void BindNull(int nNum) override;
    // A failure leaves the statement unusable: only Release remains.
    int Execute() override;
    // The next row, or null at the end. A database that stays busy through the waits
    // raises CEx ("database is locked"): it is never taken for the end of the rows.
    CRow* Fetch() override;
    bool FetchInt64(int64_t* pn) override;

    // Hands the statement back to pDriver's kept statements when released (see
    // CDBDpp_sqlite3::PrepareKept) instead of finalising it.
    void KeepFor(CDBDpp_sqlite3* pDriver, const std::string& sSql, uint64_t nConnection)
    {
        m_pKeeper = pDriver;
        m_sKeptSql = sSql;
        m_nConnection = nConnection;
    }

    int Params() const { return m_nParams; }
    int Columns() const { return m_nColumns; }
    // Rows changed by the last Execute.
    int Changed() const { return m_nChanged; }

private:
    sqlite3_stmt* Stmt() const;
    // Steps the statement, waiting out a busy database as Fetch describes; false at the end.
    bool Step();
    void CheckIndex(int nNum) const;
    void CheckBind(int nRc) const;

    int m_nColumns;
    int m_nChanged = 0;
    int m_nParams;
    int m_nBusyRetries;
    int m_nBusyPauseMs;
    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt;
    CRow m_oRow;
    std::vector<SColumnSlot> m_vSlots;
    CDBDpp_sqlite3* m_pKeeper = nullptr;
    std::string m_sKeptSql;
    uint64_t m_nConnection = 0;
};

}  // namespace DBIpp
