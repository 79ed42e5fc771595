/*
 * Builds a new encrypted database from schema SQL beside the target, as "<path>.tmp". It renames
 * that file over the target only after the schema has committed and the handle is closed.
 */
#include "store/vhTemplate.h"

#include <filesystem>
#include <system_error>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "store/vhExStd.h"
#include "store/vhSafeKeys.h"
#include "store/vhTransaction.h"

void g_f_MakeTemplateSafe(const std::string& sSchemaSql, const std::string& sPath,
                          const std::string& sKey)
{
    namespace fs = std::filesystem;
    const fs::path oTarget = fs::u8path(sPath);
    fs::path oTemp = oTarget;
    oTemp += ".tmp";
    std::error_code ec;
    fs::remove(oTemp, ec);
    {
        DBIpp::CDBDpp_sqlite3 oDriver;
        DBIpp::CDbh oDbh;
        oDbh.Connect(&oDriver, "localhost", oTemp.u8string(), "", "", 0);
        try {
            // The key statement runs before any other statement, so the schema is written under
            // sKey.
            oDbh.Do(g_f_KeyStatement("KEY", sKey));
            CvhTransaction oTx(&oDbh);
            oDbh.Do(sSchemaSql);
            oTx.Commit();
        } catch (...) {
            oDbh.Disconnect();
            fs::remove(oTemp, ec);
            throw;
        }
        oDbh.Disconnect();
    }
    // The inner block has already closed the connection. If the rename fails, the leftover file is
    // removed and vhExStd is raised.
    fs::rename(oTemp, oTarget, ec);
    if (ec) {
        fs::remove(oTemp, ec);
        throw vhExStd("Can not create file  '" + sPath + "'");
    }
}
