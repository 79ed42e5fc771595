/*
 * Defines the shared database handle and SQL buffer, and keeps one function-static SQLite driver.
 */
#include "store/vhDb.h"

#include "dbipp/DBDpp_sqlite3.h"

DBIpp::CDbh g_oDbh;
std::ostringstream g_oSqlBuf;

DBIpp::CDBDpp* g_f_SqliteDriver()
{
    static DBIpp::CDBDpp_sqlite3 s_oDriver;
    return &s_oDriver;
}

void g_f_ClearSqlBuf()
{
    g_oSqlBuf.str(std::string());
    // Emptying the text alone would keep a failed stream's error flags, which would block later
    // writes.
    g_oSqlBuf.clear();
}
