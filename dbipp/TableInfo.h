#pragma once

#include <map>
#include <string>

#include "dbipp/ColumnInfo.h"

namespace DBIpp {

// The columns of one table by name, in byte order: the order in which SaveRecord
// lists them.
class CTableInfo {
public:
    using Map = std::map<std::string, CColumnInfo>;
    using const_iterator = Map::const_iterator;

    void Add(const CColumnInfo& oColumn) { m_mColumns[oColumn.m_sName] = oColumn; }
    // Null when the table has no such column.
    const CColumnInfo* Find(const std::string& sName) const;

    size_t Size() const { return m_mColumns.size(); }
    bool Empty() const { return m_mColumns.empty(); }
    const_iterator begin() const { return m_mColumns.begin(); }
    const_iterator end() const { return m_mColumns.end(); }

private:
    Map m_mColumns;
};

}  // namespace DBIpp
