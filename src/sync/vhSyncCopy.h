#pragma once
// The other copy of the open safe (on a drive, in another program folder): its own
// connection, and the merge of the two copies table by table.
#include <memory>
#include <string>

#include "dbipp/Dbh.h"

namespace DBIpp {
class CDBDpp;
}
namespace Strata {
class CTcpDataTreeItem;
}

class CvhSafeCopy {
public:
    // Connects to the database file on a connection of its own and keys it; the file is
    // read once, so a wrong key fails here. Raises vhExStd for a missing file and
    // DBIpp::CEx for a key that does not open it.
    CvhSafeCopy(const std::string& sDbPath, const std::string& sKeyText);
    ~CvhSafeCopy();
    CvhSafeCopy(const CvhSafeCopy&) = delete;
    CvhSafeCopy& operator=(const CvhSafeCopy&) = delete;

    DBIpp::CDbh& Dbh() { return m_oDbh; }

private:
    std::unique_ptr<DBIpp::CDBDpp> m_pDriver;  // a connection lives in its driver object
    DBIpp::CDbh m_oDbh;
};

// The key text of a copy whose info item is oInfo, opened with the password: the form of
// the password (g_f_PasswordForms) that matches the copy's check value and the copy's "k",
// or the template key and "k" for a safe that never got a password. Raises vhExStd
// "Incorrect password" when the password does not pass the copy's check value.
std::string g_f_Sync_CopyKeyText(const Strata::CTcpDataTreeItem& oInfo,
                                 const std::string& sPassword);

// Merges the open safe with its other copy: counters set to zero, then vh_conf,
// vh_attach and vh_row synchronised in that order (g_f_Sync_Table), then the summary
// of each block and the total line logged with the safe's name. Returns false when a
// table failed (what earlier tables wrote stays); key queries that fail raise.
bool g_f_Sync_Copies(DBIpp::CDbh& oOther, const std::string& sSafeName);
