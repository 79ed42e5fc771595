/*
 * Ties a handle to a driver object that it does not own and forwards each database call to it.
 * Connect records the connection parameters and the driver's class name, then connects through the
 * driver. The forwarding calls go through Driver_, which raises before anything reaches a missing
 * driver.
 */
#include "dbipp/Dbh.h"

#include "dbipp/DBDpp.h"
#include "dbipp/Ex.h"
#include "dbipp/Row.h"

namespace DBIpp {

CDbh::CDbh() = default;

CDbh::~CDbh() = default;

bool CDbh::Connect(CDBDpp* pDriver, const std::string& sHost, const std::string& sDbName,
                   const std::string& sUser, const std::string& sPassword, int nPort)
{
    // The parameters are stored before the null check, so a call without a driver still replaces
    // them, and clears the previous driver, before raising.
    m_pDBD = pDriver;
    m_sHost = sHost;
    m_sDbName = sDbName;
    m_sUser = sUser;
    m_sPassword = sPassword;
    m_nPort = nPort;
    if (!m_pDBD)
        throw CEx("m_pDBD == NULL \n");
    m_sDriver = m_pDBD->ClassName();
    return m_pDBD->Connect(sHost, sDbName, sUser, sPassword);
}

bool CDbh::Disconnect()
{
    // Without a driver there is nothing to close: the answer is false rather than the exception
    // Driver_ would raise.
    return m_pDBD ? m_pDBD->Disconnect() : false;
}

bool CDbh::IsConnected() const
{
    return m_pDBD ? m_pDBD->IsConnected() : false;
}

// The one check shared by every forwarding call below.
CDBDpp& CDbh::Driver_() const
{
    if (!m_pDBD)
        throw CEx("No Connection");
    return *m_pDBD;
}

CResult* CDbh::Query(const std::string& sSql)
{
    return Driver_().Query(sSql);
}

int CDbh::Do(const std::string& sSql)
{
    return Driver_().Do(sSql);
}

int64_t CDbh::LastInsertedId(const std::string& sTable, const std::string& sField)
{
    return Driver_().LastInsertedId(sTable, sField);
}

int CDbh::SaveRecord(const std::string& sTable, const CRow& oRow)
{
    return Driver_().SaveRecord(sTable, oRow);
}

int CDbh::SaveRecord(const std::string& sTable, const Strata::CTcpDataTreeItem& oRowItem)
{
    return Driver_().SaveRecord(sTable, oRowItem);
}

CSth* CDbh::Prepare(const std::string& sSql)
{
    return Driver_().Prepare(sSql);
}

CSth* CDbh::PrepareKept(const std::string& sSql)
{
    return Driver_().PrepareKept(sSql);
}

CTableInfo CDbh::TableInfo(const std::string& sTable)
{
    return Driver_().TableInfo(sTable);
}

}  // namespace DBIpp
