/*
 * Keeps a row as named fields, each pointing either at bytes kept elsewhere (Set) or at a copy
 * held in a second map under the same name (SetCopy, SetText). SetFromTree fills the row from a
 * tree's children, and AppendTo adds the row to a tree as a child "Row".
 */
#include "dbipp/Row.h"

#include <charconv>
#include <limits>
#include <utility>

#include "dbipp/Ex.h"
#include "strata/TcpDataTreeItem.h"

namespace DBIpp {

CRow::CRow() = default;
CRow::~CRow() = default;
CRow::CRow(CRow&&) noexcept = default;
CRow& CRow::operator=(CRow&&) noexcept = default;

const CField& CRow::Field(const std::string& sName) const
{
    const auto it = m_mFields.find(sName);
    // A missing name raises CEx; Find and FindEntry give null instead.
    if (it == m_mFields.end())
        throw CEx("Can not find field - '" + sName + "'");
    return it->second;
}

const CField* CRow::Find(const std::string& sName) const
{
    const auto it = m_mFields.find(sName);
    return it == m_mFields.end() ? nullptr : &it->second;
}

CField* CRow::FindEntry(const std::string& sName)
{
    const auto it = m_mFields.find(sName);
    return it == m_mFields.end() ? nullptr : &it->second;
}

std::string CRow::GetString(const std::string& sName) const
{
    return Field(sName).ToString();
}

int CRow::GetInt(const std::string& sName) const
{
    // Clamped to int: "9999999999" reads as 9999999999 and returns the int maximum.
    const int64_t n = Field(sName).ToInt64();
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

void CRow::Set(const std::string& sName, const CField& oField)
{
    // The old owned copy is dropped first, as the entry now refers to the caller's bytes.
    m_mOwned.erase(sName);
    CField& oDest = m_mFields[sName];
    oDest = oField;
    if (oDest.m_nLength < 0)
        oDest.m_nLength = 0;
}

void CRow::SetCopy(const std::string& sName, const void* pData, int32_t nLength, bool bBlob)
{
    // Null data or a negative length is stored as zero bytes; the entry then points at the empty
    // owned string, not at null.
    if (!pData || nLength < 0)
        nLength = 0;
    // operator[] reuses an existing copy under this name; the entry's pointer is taken only after
    // the assignment, which may reallocate.
    std::string& sBytes = m_mOwned[sName];
    if (nLength > 0)
        sBytes.assign(static_cast<const char*>(pData), static_cast<size_t>(nLength));
    else
        sBytes.clear();
    CField& oDest = m_mFields[sName];
    oDest.m_pData = sBytes.data();
    oDest.m_nLength = nLength;
    oDest.m_bBlob = bBlob;
}

void CRow::SetFromTree(const Strata::CTcpDataTreeItem& oRowItem)
{
    using Strata::CTcpDataTreeItem;
    for (const CTcpDataTreeItem* p = oRowItem.GetFirstChild(); p; p = p->GetNext()) {
        if (!p->GetName() || p->GetNameLen() <= 0)
            continue;
        const std::string sName(p->GetName(), static_cast<size_t>(p->GetNameLen()));
        switch (p->GetDataKind()) {
            case CTcpDataTreeItem::kKindInt:
                // Integers become owned decimal text, e.g. 42 gives "42"; a child without data
                // gives an entry without data.
                if (p->GetData())
                    SetText(sName, std::to_string(p->GetInt()));
                else
                    SetNoData(sName);
                break;
            case CTcpDataTreeItem::kKindFloat:
            case CTcpDataTreeItem::kKindDouble:
                if (p->GetData()) {
                    // Shortest text that reads back to the same number, independent of the locale.
                    char sz[64];
                    const auto oResult = p->GetDataKind() == CTcpDataTreeItem::kKindFloat
                                             ? std::to_chars(sz, sz + sizeof sz, p->GetFloat())
                                             : std::to_chars(sz, sz + sizeof sz, p->GetDouble());
                    // oResult.ptr ends the written text; 64 bytes exceed the longest shortest form
                    // of a double.
                    SetText(sName, std::string(sz, oResult.ptr));
                } else {
                    SetNoData(sName);
                }
                break;
            default: {
                CField oField;
                oField.m_pData = p->GetData();
                // Text and binary values point into the tree; a child without data keeps length 0
                // and a null pointer.
                oField.m_nLength = p->GetData() ? p->GetDataLen() : 0;
                oField.m_bBlob = p->IsBinary();
                Set(sName, oField);
                break;
            }
        }
    }
}

void CRow::Erase(const std::string& sName)
{
    m_mFields.erase(sName);
    m_mOwned.erase(sName);
}

void CRow::Clear()
{
    m_mFields.clear();
    m_mOwned.clear();
}

void CRow::AppendTo(Strata::CTcpDataTreeItem* pOut) const
{
    // pOut must not be null. Names come out in byte order; a text stops at its first zero byte,
    // and a blob keeps all m_nLength bytes.
    Strata::CTcpDataTreeItem* pItem = pOut->AddChild("Row");
    for (const auto& oEntry : m_mFields) {
        const CField& oField = oEntry.second;
        if (oField.m_bBlob)
            pItem->AddChild(oEntry.first)->SetBinary(oField.m_nLength, oField.m_pData);
        else
            pItem->AddChild(oEntry.first, oField.ToString());
    }
}

}  // namespace DBIpp
