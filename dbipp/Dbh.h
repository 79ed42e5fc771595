#pragma once

#include <cstdint>
#include <string>

#include "dbipp/TableInfo.h"

namespace Strata {
class CTcpDataTreeItem;
}

namespace DBIpp {

class CDBDpp;
class CResult;
class CRow;
class CSth;

// A database handle: one driver and the parameters of the last connection. The
// driver is not owned (the program keeps one driver object for the process).
class CDbh {
public:
    CDbh();
    CDbh(const CDbh&) = delete;
    CDbh& operator=(const CDbh&) = delete;
    ~CDbh();

    // Raises CEx "m_pDBD == NULL \n" without a driver.
    bool Connect(CDBDpp* pDriver, const std::string& sHost, const std::string& sDbName,
                 const std::string& sUser, const std::string& sPassword, int nPort);
    // False when there is no driver.
    bool Disconnect();
    bool IsConnected() const;

    // Without a driver these raise CEx "No Connection".
    CResult* Query(const std::string& sSql);
    int Do(const std::string& sSql);
    int64_t LastInsertedId(const std::string& sTable, const std::string& sField);
    int SaveRecord(const std::string& sTable, const CRow& oRow);
    int SaveRecord(const std::string& sTable, const Strata::CTcpDataTreeItem& oRowItem);
    CSth* Prepare(const std::string& sSql);
    // See CDBDpp::PrepareKept.
    CSth* PrepareKept(const std::string& sSql);
    CTableInfo TableInfo(const std::string& sTable);

    CDBDpp* Driver() const { return m_pDBD; }
    const std::string& DriverName() const { return m_sDriver; }
    const std::string& Host() const { return m_sHost; }
    const std::string& DbName() const { return m_sDbName; }
    const std::string& User() const { return m_sUser; }
    int Port() const { return m_nPort; }
    void* LibHandle() const { return m_hLib; }

private:
    CDBDpp& Driver_() const;

    // A driver loaded from a separate library; this program never fills it.
    void* m_hLib = nullptr;
    CDBDpp* m_pDBD = nullptr;
    std::string m_sDriver;
    std::string m_sHost;
    std::string m_sDbName;
    std::string m_sUser;
    std::string m_sPassword;
    int m_nPort = 0;
};

}  // namespace DBIpp
