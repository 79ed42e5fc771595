/*
 * Base of the drivers: keeps the class name and turns a row tree into a CRow for the driver's own
 * SaveRecord.
 */
#include "dbipp/DBDpp.h"

#include "dbipp/Row.h"

namespace DBIpp {

CDBDpp::CDBDpp() : m_sClassName("class CDBDpp") {}

CDBDpp::~CDBDpp() = default;

void CDBDpp::Release()
{
    // The object deletes itself, so it must have been made with new and must not be touched after
    // this call.
    delete this;
}

int CDBDpp::SaveRecord(const std::string& sTable, const Strata::CTcpDataTreeItem& oRowItem)
{
    CRow oRow;
    oRow.SetFromTree(oRowItem);
    return SaveRecord(sTable, oRow);
}

}  // namespace DBIpp
