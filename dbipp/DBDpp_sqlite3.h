#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "dbipp/DBDpp.h"
#include "dbipp/TableInfo.h"

struct sqlite3;
struct sqlite3_stmt;

namespace DBIpp {

// The SQLite (SQLCipher) driver. Creating it makes every connection opened from
// then on carry the Unicode functions and the Unicode NOCASE collation.
class CDBDpp_sqlite3 : public CDBDpp {
public:
    CDBDpp_sqlite3();
    ~CDBDpp_sqlite3() override;

    std::string Description() override;
    // Opens (or creates) the database file sDbName; host, user and password are not
    // used (the key is given by the caller's "PRAGMA key"). A failure raises
    // "Can't open database: <engine's message>" and leaves the driver disconnected.
    bool Connect(const std::string& sHost, const std::string& sDbName, const std::string& sUser,
                 const std::string& sPassword) override;
    bool Disconnect() override;
    // Compiles the first statement of the text only.
    CResult* Query(const std::string& sSql) override;
    // Runs every statement of the text in turn, waiting out another process's lock.
    int Do(const std::string& sSql) override;
    int64_t LastInsertedId(const std::string& sTable, const std::string& sField) override;
    CTableInfo TableInfo(const std::string& sTable) override;
    int SaveRecord(const std::string& sTable, const CRow& oRow) override;
    using CDBDpp::SaveRecord;
    // Compiles the first statement; a failure raises the engine's message alone.
    CSth* Prepare(const std::string& sSql) override;
    // Keeps the compiled statement when it is released (reset, bindings cleared) until
    // the connection is closed; a text already handed out and not yet released is
    // compiled again for the second caller.
    CSth* PrepareKept(const std::string& sSql) override;
    // Takes back a kept statement released by its holder (finalised when the connection
    // it was compiled on has been closed since, or the text is kept already).
    void GiveBack(const std::string& sSql, sqlite3_stmt* pStmt, uint64_t nConnection);
    bool IsConnected() const override { return m_bConnected; }

    // The engine's handle, null while disconnected.
    sqlite3* Handle() const { return m_pDb; }

    // Copies this connection's main database into oTarget's, page by page through the
    // engine's online backup: the copy is one consistent state even while a transaction of
    // another connection is writing, never a file caught in the middle of a write. The
    // target's content is replaced; its pages are written under its own key, so both must
    // be keyed alike. Another connection's lock is waited out as Do waits. Raises CEx with
    // the engine's message (the target then holds no usable copy), and without copying
    // while this connection is inside a transaction (its uncommitted changes would go too).
    void CopyDatabaseTo(CDBDpp_sqlite3& oTarget);

    // How long to wait for another process's lock: the engine's busy time-out,
    // then up to nRetries more attempts nPauseMs apart. Defaults 10000 ms, 30,
    // 100 ms; tests shorten them.
    void SetBusyPolicy(int nTimeoutMs, int nRetries, int nPauseMs);

private:
    sqlite3* Db() const;
    [[noreturn]] void ThrowSqlError(const std::string& sSql) const;
    // The columns of a table, read once per connection and schema version.
    const CTableInfo& CachedTableInfo(const std::string& sTable);
    CTableInfo ReadTableInfo(const std::string& sTable);
    // Drops what was learnt about the tables when the schema has changed since.
    void CheckSchemaVersion();
    void ClearCaches();

    sqlite3* m_pDb = nullptr;
    bool m_bConnected = false;
    int m_nBusyTimeoutMs = 10000;
    int m_nBusyRetries = 30;
    int m_nBusyPauseMs = 100;

    std::map<std::string, CTableInfo> m_mTableInfo;
    // SaveRecord's compiled statements by their text: saving many rows of one
    // table compiles its statement once.
    std::unordered_map<std::string, sqlite3_stmt*> m_mSaveStmts;
    // PrepareKept's statements not in use, by their text.
    std::unordered_map<std::string, sqlite3_stmt*> m_mKept;
    // Counts the connections closed: a statement kept from an earlier one is not taken back.
    uint64_t m_nConnection = 0;
    sqlite3_stmt* m_pSchemaVersionStmt = nullptr;
    int64_t m_nSchemaVersion = -1;
};

}  // namespace DBIpp
