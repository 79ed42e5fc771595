#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dbipp/Field.h"

namespace Strata {
class CTcpDataTreeItem;
}

namespace DBIpp {

// A row: column names (byte order) to values. Result sets and statements refill
// their own row at every fetch; callers build one to hand to SaveRecord.
//
// Not copyable: most fields point at bytes the row does not own, and a copy would
// silently outlive them. Moving keeps every pointer valid.
class CRow {
public:
    using Map = std::map<std::string, CField>;
    using const_iterator = Map::const_iterator;

    CRow();
    ~CRow();
    CRow(const CRow&) = delete;
    CRow& operator=(const CRow&) = delete;
    CRow(CRow&&) noexcept;
    CRow& operator=(CRow&&) noexcept;

    // Raises CEx "Can not find field - '<name>'" for a name the row does not have.
    const CField& Field(const std::string& sName) const;
    // The value up to its first zero byte; empty without data.
    std::string GetString(const std::string& sName) const;
    // The value read as a decimal integer (blanks skipped, stops at the first other
    // byte); 0 when empty.
    int GetInt(const std::string& sName) const;

    bool Has(const std::string& sName) const { return m_mFields.count(sName) != 0; }
    // Null when the row has no such entry.
    const CField* Find(const std::string& sName) const;
    // The same entry for changing in place (a fetch refilling its row); null without one.
    CField* FindEntry(const std::string& sName);

    // Puts an entry that refers to the caller's bytes; they must outlive the use of
    // the row.
    void Set(const std::string& sName, const CField& oField);
    // Puts an entry holding its own copy of the bytes.
    void SetCopy(const std::string& sName, const void* pData, int32_t nLength, bool bBlob = false);
    void SetText(const std::string& sName, const std::string& sText)
    {
        SetCopy(sName, sText.data(), static_cast<int32_t>(sText.size()), false);
    }
    // An entry without data: SaveRecord treats it like a missing one.
    void SetNoData(const std::string& sName) { Set(sName, CField()); }

    // One entry per child of a row tree ("Row"): its name and its value bytes, the
    // blob flag from a binary child. Numbers are stored as their decimal text.
    // Text and binary values are referred to, not copied: the tree must outlive
    // the use of the row.
    void SetFromTree(const Strata::CTcpDataTreeItem& oRowItem);
    // The opposite: appends a child "Row" to pOut with one child per entry, a binary child
    // for a blob and the text of the value otherwise (the form row queries give to callers).
    void AppendTo(Strata::CTcpDataTreeItem* pOut) const;

    void Erase(const std::string& sName);
    void Clear();

    size_t Size() const { return m_mFields.size(); }
    bool Empty() const { return m_mFields.empty(); }
    const_iterator begin() const { return m_mFields.begin(); }
    const_iterator end() const { return m_mFields.end(); }

private:
    Map m_mFields;
    // Bytes of the entries set by copy, by name. Map nodes never move, so the
    // fields' pointers stay valid while the entry is kept.
    std::map<std::string, std::string> m_mOwned;
};

}  // namespace DBIpp
