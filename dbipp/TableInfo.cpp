/*
 * Looks up a column by its exact name, giving null when absent.
 */
#include "dbipp/TableInfo.h"

namespace DBIpp {

const CColumnInfo* CTableInfo::Find(const std::string& sName) const
{
    const auto it = m_mColumns.find(sName);
    return it == m_mColumns.end() ? nullptr : &it->second;
}

}  // namespace DBIpp
