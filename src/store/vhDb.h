#pragma once
// The process-wide database objects: the handle of the open safe, the SQLite driver it
// is connected through, and the SQL text buffer of the data layer.
#include <sstream>

#include "dbipp/Dbh.h"

namespace DBIpp {
class CDBDpp;
}

// Connected while a safe is open; used by one thread at a time.
extern DBIpp::CDbh g_oDbh;

// The SQLite driver handed to g_oDbh. Created by the first call (start-up makes that
// call early) and kept for the life of the process.
DBIpp::CDBDpp* g_f_SqliteDriver();

// Where callers assemble SQL text for FzelGetRowQ; every data-layer operation empties
// it before and after use.
extern std::ostringstream g_oSqlBuf;
void g_f_ClearSqlBuf();

// The handle to use for an optional handle argument: the given one, else g_oDbh.
inline DBIpp::CDbh& g_f_Dbh(DBIpp::CDbh* pDbh)
{
    return pDbh ? *pDbh : g_oDbh;
}
