#include "dbipp/DBDpp_sqlite3.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "dbipp/DBDpp_sqlite3_Result.h"
#include "dbipp/DBDpp_sqlite3_Sth.h"
#include "dbipp/Ex.h"
#include "dbipp/Row.h"
#include "dbipp/UnicodeExtension.h"

namespace DBIpp {

namespace {

// Enough for the program's tables and every shape of their rows; a caller that
// produced more is served correctly, only compiling again.
constexpr size_t kMaxSaveStmts = 64;

bool IsBusy(int nRc)
{
    // Extended codes such as SQLITE_BUSY_SNAPSHOT keep SQLITE_BUSY in their low byte, so the mask
    // counts them as busy too.
    return (nRc & 0xff) == SQLITE_BUSY;
}

void Pause(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

// The table name as an SQL string literal for the pragma: whatever the name holds,
// it can only name a table, never add to the statement.
std::string NameLiteral(const std::string& sName)
{
    std::string s = "'";
    for (const char c : sName) {
        // Each quote is doubled: the name a'b becomes 'a''b'.
        if (c == '\'')
            s += '\'';
        s += c;
    }
    s += '\'';
    return s;
}

}  // namespace

CDBDpp_sqlite3::CDBDpp_sqlite3()
{
    m_sClassName = "CDBDpp_sqlite3";
    CUnicodeExtension::Register();
}

CDBDpp_sqlite3::~CDBDpp_sqlite3()
{
    // The connection is closed before the extension is unregistered, the reverse of the
    // constructor's order.
    Disconnect();
    CUnicodeExtension::Unregister();
}

std::string CDBDpp_sqlite3::Description()
{
    return "\nThis is a sqlite3 driver\n";
}

void CDBDpp_sqlite3::SetBusyPolicy(int nTimeoutMs, int nRetries, int nPauseMs)
{
    m_nBusyTimeoutMs = nTimeoutMs;
    m_nBusyRetries = nRetries;
    m_nBusyPauseMs = nPauseMs;
    // Without a connection, the timeout takes effect at the next Connect.
    if (m_pDb)
        sqlite3_busy_timeout(m_pDb, m_nBusyTimeoutMs);
}

sqlite3* CDBDpp_sqlite3::Db() const
{
    if (!m_pDb)
        throw CEx("No Connection");
    return m_pDb;
}

void CDBDpp_sqlite3::ThrowSqlError(const std::string& sSql) const
{
    // The message comes from m_pDb, so this belongs right after a failed call on this connection;
    // the SQL is appended for context.
    throw CEx("Error: " + std::string(sqlite3_errmsg(m_pDb)) + "\nSQL: " + sSql);
}

void CDBDpp_sqlite3::CopyDatabaseTo(CDBDpp_sqlite3& oTarget)
{
    sqlite3* pTarget = oTarget.Db();
    // Read through this connection, its own transaction's changes would go into the copy
    // before they are committed.
    if (!sqlite3_get_autocommit(Db()))
        throw CEx("Error: a transaction is open\nSQL: backup");
    // Copies the whole main database of this connection over the target's main database.
    sqlite3_backup* pBackup = sqlite3_backup_init(pTarget, "main", Db(), "main");
    if (!pBackup)
        throw CEx("Error: " + std::string(sqlite3_errmsg(pTarget)) + "\nSQL: backup");
    int nRc = SQLITE_OK;
    int nRetries = 0;
    while (true) {
        // SQLITE_OK means pages remain, so the loop steps on; 256 pages at a time until
        // SQLITE_DONE or an error.
        nRc = sqlite3_backup_step(pBackup, 256);
        if (nRc == SQLITE_OK)
            continue;
        // Busy and locked answers share one retry count for the whole backup, not one per step.
        if ((nRc == SQLITE_BUSY || nRc == SQLITE_LOCKED) && nRetries++ < m_nBusyRetries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nBusyPauseMs));
            continue;
        }
        break;
    }
    // Finishing reports the step's error too; the target's message says what it was.
    const int nFinish = sqlite3_backup_finish(pBackup);
    // If finishing failed, the target's message explains it; otherwise the step's code is turned
    // into text.
    if (nRc != SQLITE_DONE || nFinish != SQLITE_OK)
        throw CEx(
            "Error: " +
            std::string(nFinish != SQLITE_OK ? sqlite3_errmsg(pTarget) : sqlite3_errstr(nRc)) +
            "\nSQL: backup");
}

bool CDBDpp_sqlite3::Connect(const std::string& /*sHost*/, const std::string& sDbName,
                             const std::string& /*sUser*/, const std::string& /*sPassword*/)
{
    // Connecting again first closes the old handle and empties its caches.
    Disconnect();
    const int nRc = sqlite3_open(sDbName.c_str(), &m_pDb);
    if (nRc != SQLITE_OK) {
        const std::string sMessage =
            "Can't open database: " +
            std::string(m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(nRc));
        // The engine hands out a handle even when opening fails; it must be closed.
        sqlite3_close_v2(m_pDb);
        m_pDb = nullptr;
        // m_pDb is already null, so this only clears the caches and the connected flag.
        Disconnect();
        throw CEx(sMessage);
    }
    // The busy timeout belongs to the handle, so each new connection needs it set again.
    sqlite3_busy_timeout(m_pDb, m_nBusyTimeoutMs);
    m_bConnected = true;
    return true;
}

bool CDBDpp_sqlite3::Disconnect()
{
    // Cached statements are finalized while the handle is still open, before close_v2 below.
    ClearCaches();
    m_bConnected = false;
    if (!m_pDb)
        return false;
    // Result sets and statements that callers still hold keep the connection
    // alive until they are released; the handle is gone for us either way.
    sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
    return true;
}

void CDBDpp_sqlite3::ClearCaches()
{
    for (auto& oEntry : m_mSaveStmts)
        sqlite3_finalize(oEntry.second);
    m_mSaveStmts.clear();
    for (auto& oEntry : m_mKept)
        sqlite3_finalize(oEntry.second);
    m_mKept.clear();
    // The new generation number makes statements handed out earlier be finalized in GiveBack
    // instead of joining this connection's cache.
    ++m_nConnection;
    sqlite3_finalize(m_pSchemaVersionStmt);
    m_pSchemaVersionStmt = nullptr;
    m_mTableInfo.clear();
    // -1 matches no real version, so the next CheckSchemaVersion records the current one.
    m_nSchemaVersion = -1;
}

CResult* CDBDpp_sqlite3::Query(const std::string& sSql)
{
    sqlite3* pDb = Db();
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
        ThrowSqlError(sSql);
    // The result takes over pStmt; the caller deletes the result.
    return new CDBDpp_sqlite3_Result(pDb, pStmt, m_nBusyRetries);
}

int CDBDpp_sqlite3::Do(const std::string& sSql)
{
    sqlite3* pDb = Db();
    // Statement by statement, like the engine's one-step execution, so that a busy
    // answer repeats only the statement that met it: repeating the whole text would
    // run its earlier statements twice.
    const char* p = sSql.c_str();
    int nRetries = 0;
    // One retry count serves every statement in the text, so m_nBusyRetries bounds the whole call.
    auto fnBusy = [&]() {
        if (nRetries++ >= m_nBusyRetries)
            return false;
        Pause(m_nBusyPauseMs);
        return true;
    };
    while (*p) {
        sqlite3_stmt* pStmt = nullptr;
        const char* pTail = nullptr;
        const int nRc = sqlite3_prepare_v2(pDb, p, -1, &pStmt, &pTail);
        if (nRc != SQLITE_OK) {
            // A busy prepare retries from the same p, so statements that already ran are not run
            // again.
            if (IsBusy(nRc) && fnBusy())
                continue;
            ThrowSqlError(sSql);
        }
        if (!pStmt) {
            // Only blanks or a comment were left.
            if (!pTail || pTail == p)
                break;
            p = pTail;
            continue;
        }
        for (;;) {
            const int nStep = sqlite3_step(pStmt);
            // Rows from a select in the text are stepped through and discarded.
            if (nStep == SQLITE_ROW)
                continue;
            if (nStep == SQLITE_DONE)
                break;
            if (IsBusy(nStep)) {
                // The statement is reset so a retry starts it from the beginning.
                sqlite3_reset(pStmt);
                if (fnBusy())
                    continue;
            }
            const std::string sMessage = sqlite3_errmsg(pDb);
            sqlite3_finalize(pStmt);
            throw CEx("Error: " + sMessage + "\nSQL: " + sSql);
        }
        sqlite3_finalize(pStmt);
        p = pTail;
    }
    // sqlite3_changes reports the most recently completed insert, update or delete: for "insert
    // ...; select ..." it is the insert's count.
    return sqlite3_changes(pDb);
}

int64_t CDBDpp_sqlite3::LastInsertedId(const std::string& /*sTable*/, const std::string& /*sField*/)
{
    // A per-connection value; the table and field are ignored.
    return sqlite3_last_insert_rowid(Db());
}

CSth* CDBDpp_sqlite3::Prepare(const std::string& sSql)
{
    sqlite3* pDb = Db();
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
        throw CEx(sqlite3_errmsg(pDb));
    return new CDBDpp_sqlite3_Sth(pDb, pStmt, m_nBusyRetries, m_nBusyPauseMs);
}

CSth* CDBDpp_sqlite3::PrepareKept(const std::string& sSql)
{
    sqlite3* pDb = Db();
    sqlite3_stmt* pStmt = nullptr;
    const auto it = m_mKept.find(sSql);
    if (it != m_mKept.end()) {
        pStmt = it->second;
        // The entry is removed while its statement is out, so a second PrepareKept of the same
        // text meanwhile compiles another statement.
        m_mKept.erase(it);
    } else if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) {
        throw CEx(sqlite3_errmsg(pDb));
    }
    auto* pSth = new CDBDpp_sqlite3_Sth(pDb, pStmt, m_nBusyRetries, m_nBusyPauseMs);
    // KeepFor records this driver, the text and the connection generation that GiveBack checks
    // later.
    pSth->KeepFor(this, sSql, m_nConnection);
    return pSth;
}

void CDBDpp_sqlite3::GiveBack(const std::string& sSql, sqlite3_stmt* pStmt, uint64_t nConnection)
{
    // The statement is finalized rather than kept if it comes from an earlier connection, if there
    // is no connection, or if a statement of the same text is already kept.
    if (nConnection != m_nConnection || !m_pDb || m_mKept.count(sSql)) {
        sqlite3_finalize(pStmt);
        return;
    }
    // Reset and cleared bindings let the next taker start as if it were freshly prepared.
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    m_mKept.emplace(sSql, pStmt);
}

// ---------------------------------------------------------------- table info

void CDBDpp_sqlite3::CheckSchemaVersion()
{
    static const char s_szSql[] = "PRAGMA schema_version";
    sqlite3* pDb = Db();
    if (!m_pSchemaVersionStmt &&
        sqlite3_prepare_v2(pDb, s_szSql, -1, &m_pSchemaVersionStmt, nullptr) != SQLITE_OK)
        ThrowSqlError(s_szSql);
    const int nRc = sqlite3_step(m_pSchemaVersionStmt);
    const int64_t nVersion = nRc == SQLITE_ROW ? sqlite3_column_int64(m_pSchemaVersionStmt, 0) : -1;
    if (nRc != SQLITE_ROW) {
        const std::string sMessage = sqlite3_errmsg(pDb);
        sqlite3_reset(m_pSchemaVersionStmt);
        throw CEx("Error: " + sMessage + "\nSQL: " + s_szSql);
    }
    sqlite3_reset(m_pSchemaVersionStmt);
    // Same version: cached statements and column lists still match the tables.
    if (nVersion == m_nSchemaVersion)
        return;
    // After a schema change, cached statements and column lists may describe old tables, so both
    // are dropped.
    for (auto& oEntry : m_mSaveStmts)
        sqlite3_finalize(oEntry.second);
    m_mSaveStmts.clear();
    m_mTableInfo.clear();
    m_nSchemaVersion = nVersion;
}

CTableInfo CDBDpp_sqlite3::ReadTableInfo(const std::string& sTable)
{
    CTableInfo oInfo;
    // The result is held in unique_ptr, so it is deleted even if a Get call throws.
    std::unique_ptr<CResult> pResult(Query("PRAGMA table_info(" + NameLiteral(sTable) + ")"));
    while (const CRow* pRow = pResult->Fetch()) {
        CColumnInfo oColumn;
        oColumn.m_sName = pRow->GetString("name");
        oColumn.SetType(pRow->GetString("type"));
        oColumn.m_bNotNull = pRow->GetInt("notnull") > 0;
        oColumn.m_sDefault = pRow->GetString("dflt_value");
        // Only pk == 1 counts, so in a composite key just the first column is flagged; later ones
        // have 2, 3 and so on.
        oColumn.m_bKey = pRow->GetInt("pk") == 1;
        oInfo.Add(oColumn);
    }
    if (oInfo.Empty())
        throw CEx("Can not find TableInfo for table " + sTable);
    return oInfo;
}

const CTableInfo& CDBDpp_sqlite3::CachedTableInfo(const std::string& sTable)
{
    CheckSchemaVersion();
    const auto it = m_mTableInfo.find(sTable);
    if (it != m_mTableInfo.end())
        return it->second;
    // The reference returned points into the cache and stays usable until the cache is next
    // cleared.
    return m_mTableInfo.emplace(sTable, ReadTableInfo(sTable)).first->second;
}

CTableInfo CDBDpp_sqlite3::TableInfo(const std::string& sTable)
{
    // Returns a copy, which outlives later cache clears.
    return CachedTableInfo(sTable);
}

// ---------------------------------------------------------------- SaveRecord

int CDBDpp_sqlite3::SaveRecord(const std::string& sTable, const CRow& oRow)
{
    sqlite3* pDb = Db();
    const CTableInfo& oInfo = CachedTableInfo(sTable);

    // The key: the table's first primary-key column, else the row's "rowid".
    std::string sKeyName;
    bool bTextKey = false;
    const CField* pKey = nullptr;
    for (const auto& oEntry : oInfo) {
        if (oEntry.second.m_bKey) {
            sKeyName = oEntry.first;
            bTextKey = oEntry.second.m_nQuote == CColumnInfo::QUOTE_TEXT;
            break;
        }
    }
    // With no key column, a "rowid" entry that has data serves as the key.
    if (sKeyName.empty()) {
        const CField* pRowid = oRow.Find("rowid");
        if (pRowid && pRowid->HasData()) {
            sKeyName = "rowid";
            pKey = pRowid;
        }
    }
    // A numeric key column is used as the key only when the row gives it data.
    if (!bTextKey && !pKey && !sKeyName.empty()) {
        const CField* pField = oRow.Find(sKeyName);
        if (pField && pField->HasData())
            pKey = pField;
    }
    // A text key is never updated in place: its row is replaced.
    const bool bUpdate = pKey && pKey->TextLength() > 0;

    struct CTaken {
        const CColumnInfo* m_pColumn;
        const CField* m_pValue;  // null: no entry or no data
        bool m_bDefault;         // the column's default stands in the statement
    };
    std::vector<CTaken> aTaken;
    aTaken.reserve(oInfo.Size());
    for (const auto& oEntry : oInfo) {
        // A numeric key column is left out of the columns: the update puts it in the where clause,
        // and an insert lets the engine assign it. A text key is written like any other column.
        if (!bTextKey && oEntry.first == sKeyName)
            continue;
        const CField* pValue = oRow.Find(oEntry.first);
        if (pValue && !pValue->HasData())
            pValue = nullptr;
        // A column with no value but with a default gets the default's SQL text in the statement
        // instead of a binding.
        aTaken.push_back({&oEntry.second, pValue, !pValue && !oEntry.second.m_sDefault.empty()});
    }

    std::string sSql;
    sSql.reserve(64 + 24 * aTaken.size());
    if (bUpdate) {
        sSql += "update ";
        sSql += sTable;
        sSql += " set ";
        for (size_t i = 0; i < aTaken.size(); ++i) {
            if (i)
                sSql += ", ";
            sSql += aTaken[i].m_pColumn->m_sName;
            sSql += '=';
            sSql += aTaken[i].m_bDefault ? aTaken[i].m_pColumn->m_sDefault : "?";
        }
        sSql += " where ";
        sSql += sKeyName;
        sSql += "=?;\n";
    } else {
        // An insert with a text key uses "insert or replace", so a row with the same key is
        // overwritten.
        sSql += bTextKey ? "insert or replace  into " : "insert  into ";
        sSql += sTable;
        sSql += " (";
        for (size_t i = 0; i < aTaken.size(); ++i) {
            if (i)
                sSql += ", ";
            sSql += aTaken[i].m_pColumn->m_sName;
        }
        sSql += ") values(";
        for (size_t i = 0; i < aTaken.size(); ++i) {
            if (i)
                sSql += ", ";
            sSql += aTaken[i].m_bDefault ? aTaken[i].m_pColumn->m_sDefault : "?";
        }
        sSql += ");\n";
    }

    sqlite3_stmt* pStmt = nullptr;
    // The cache is keyed by the full text, so rows of one table that differ in which columns fall
    // back to defaults compile separately.
    auto itStmt = m_mSaveStmts.find(sSql);
    if (itStmt != m_mSaveStmts.end()) {
        pStmt = itStmt->second;
    } else {
        if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
            throw CEx(sqlite3_errmsg(pDb));
        // When the cache is full, everything in it is finalized; pStmt is not in the map yet, so
        // it survives and goes in as the first entry.
        if (m_mSaveStmts.size() >= kMaxSaveStmts) {
            for (auto& oEntry : m_mSaveStmts)
                sqlite3_finalize(oEntry.second);
            m_mSaveStmts.clear();
        }
        itStmt = m_mSaveStmts.emplace(std::move(sSql), pStmt).first;
    }
    // Any failure from here on: the statement is dropped, the row is not written.
    auto fnFail = [&]() {
        const std::string sMessage = sqlite3_errmsg(pDb);
        sqlite3_finalize(pStmt);
        // itStmt is still valid because the map has not changed since it was found or inserted.
        m_mSaveStmts.erase(itStmt);
        throw CEx(sMessage);
    };

    // The values are bound without copies: they stay put until the statement has
    // run, and the bindings are cleared before this returns.
    const int nParams = sqlite3_bind_parameter_count(pStmt);
    int nNum = 1;
    auto fnCheck = [&](int nRc) {
        if (nRc != SQLITE_OK)
            fnFail();
        ++nNum;
    };
    // The text has one "?" per bound value; this only guards that it stays so.
    auto fnCheckIndex = [&]() {
        if (nNum > nParams) {
            sqlite3_clear_bindings(pStmt);
            throw CEx("nNum > m_nParams");
        }
    };
    for (const CTaken& oTaken : aTaken) {
        if (oTaken.m_bDefault)
            continue;
        fnCheckIndex();
        const CColumnInfo& oColumn = *oTaken.m_pColumn;
        const CField* pValue = oTaken.m_pValue;
        if (!pValue)
            fnCheck(sqlite3_bind_null(pStmt, nNum));
        else if (oColumn.IsLastUpdate() || oColumn.m_nQuote == CColumnInfo::QUOTE_TEXT)
            fnCheck(sqlite3_bind_text(pStmt, nNum, pValue->m_pData, pValue->TextLength(),
                                      SQLITE_STATIC));
        else if (oColumn.m_nQuote == CColumnInfo::QUOTE_BLOB)
            fnCheck(
                sqlite3_bind_blob(pStmt, nNum, pValue->m_pData, pValue->m_nLength, SQLITE_STATIC));
        else if (oColumn.m_nType == CColumnInfo::TYPE_FLOAT4)
            fnCheck(sqlite3_bind_double(pStmt, nNum, pValue->ToDouble()));
        else
            fnCheck(sqlite3_bind_int64(pStmt, nNum, pValue->ToInt64()));
    }
    if (bUpdate) {
        fnCheckIndex();
        // The last placeholder of an update is the key in the where clause.
        fnCheck(sqlite3_bind_int64(pStmt, nNum, pKey->ToInt64()));
    }

    int nRc;
    // Any rows produced are ignored; only the final code matters.
    while ((nRc = sqlite3_step(pStmt)) == SQLITE_ROW) {
    }
    if (nRc != SQLITE_DONE)
        fnFail();
    const int nChanged = sqlite3_changes(pDb);
    // Reset and cleared bindings leave the cached statement reusable and holding no pointers into
    // oRow.
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    return nChanged;
}

}  // namespace DBIpp
