#pragma once

#include <cstdint>
#include <string>

#include "dbipp/TableInfo.h"

namespace Strata {
class CTcpDataTreeItem;
}

namespace DBIpp {

class CResult;
class CRow;
class CSth;

// A database driver: talks to one engine and hands out result sets and prepared
// statements. Every failure is raised as CEx.
class CDBDpp {
public:
    CDBDpp();
    CDBDpp(const CDBDpp&) = delete;
    CDBDpp& operator=(const CDBDpp&) = delete;
    virtual ~CDBDpp();

    const std::string& ClassName() const { return m_sClassName; }

    virtual std::string Description() = 0;
    // Destroys the driver.
    virtual void Release();
    virtual bool Connect(const std::string& sHost, const std::string& sDbName,
                         const std::string& sUser, const std::string& sPassword) = 0;
    virtual bool Disconnect() = 0;
    // The caller releases the result.
    virtual CResult* Query(const std::string& sSql) = 0;
    // Runs every statement of the text; returns the rows changed by the last one.
    virtual int Do(const std::string& sSql) = 0;
    virtual int64_t LastInsertedId(const std::string& sTable, const std::string& sField) = 0;
    // Raises CEx "Can not find TableInfo for table <name>" when the table does not exist.
    virtual CTableInfo TableInfo(const std::string& sTable) = 0;
    // Inserts or updates one row of the table from the row's entries; returns the
    // rows changed.
    virtual int SaveRecord(const std::string& sTable, const CRow& oRow) = 0;
    // The caller releases the statement.
    virtual CSth* Prepare(const std::string& sSql) = 0;
    // Prepare for a statement run again and again (one per stored row, say): a driver may
    // keep it compiled once released and hand it out again, its bindings cleared. The
    // driver must outlive the statement. This one compiles it anew each time.
    virtual CSth* PrepareKept(const std::string& sSql) { return Prepare(sSql); }
    virtual bool IsConnected() const = 0;

    // SaveRecord of a row tree: one entry per child of the item (see CRow::SetFromTree).
    int SaveRecord(const std::string& sTable, const Strata::CTcpDataTreeItem& oRowItem);

protected:
    std::string m_sClassName;
};

}  // namespace DBIpp
