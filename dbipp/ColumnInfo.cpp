/*
 * Turns a declared column type into a type code by exact lookup, and a type code into the binding
 * class. SetType stores the declared text, code and class together so the three agree.
 */
#include "dbipp/ColumnInfo.h"

namespace DBIpp {

int CColumnInfo::TypeCode(const std::string& sDeclaredType)
{
    static const struct {
        const char* szType;
        int nCode;
    } s_aTypes[] = {
        {"BOOL", TYPE_BOOL},       {"INT2", TYPE_INT2},       {"INT", TYPE_INT4},
        {"INT4", TYPE_INT4},       {"INTEGER", TYPE_INT8},    {"INT8", TYPE_INT8},
        {"FLOAT4", TYPE_FLOAT4},   {"NUMERIC", TYPE_NUMERIC}, {"CHAR", TYPE_CHAR},
        {"VARCHAR", TYPE_VARCHAR}, {"TEXT", TYPE_TEXT},       {"DATETIME", TYPE_DATETIME},
        {"DATE", TYPE_DATE},       {"TIME", TYPE_TIME},       {"BINARY", TYPE_BINARY},
        {"BLOB", TYPE_BINARY},
    };
    // Linear search, exact and case-sensitive: "INT" gives INT4 but "INTEGER" gives INT8, and
    // "integer" matches nothing and falls back to VARCHAR.
    for (const auto& oType : s_aTypes) {
        if (sDeclaredType == oType.szType)
            return oType.nCode;
    }
    return TYPE_VARCHAR;
}

int CColumnInfo::QuoteClass(int nTypeCode)
{
    switch (nTypeCode) {
        case TYPE_INT2:
        case TYPE_INT4:
        case TYPE_INT8:
        case TYPE_FLOAT4:
        case TYPE_NUMERIC:
            return QUOTE_NUMERIC;
        case TYPE_BINARY:
            return QUOTE_BLOB;
        // BOOL, CHAR, VARCHAR, TEXT and the date and time codes are all bound as text.
        default:
            return QUOTE_TEXT;
    }
}

void CColumnInfo::SetType(const std::string& sDeclaredType)
{
    m_sType = sDeclaredType;
    m_nType = TypeCode(sDeclaredType);
    m_nQuote = QuoteClass(m_nType);
}

}  // namespace DBIpp
