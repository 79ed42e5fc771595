#pragma once

#include <string>

namespace DBIpp {

// One column of a table as the engine describes it, with the binding class that
// SaveRecord derives from its declared type.
class CColumnInfo {
public:
    // Type codes of the declared types.
    enum EType {
        TYPE_BOOL = 0,
        TYPE_INT2 = 1,
        TYPE_INT4 = 2,
        TYPE_INT8 = 3,
        TYPE_FLOAT4 = 4,
        TYPE_NUMERIC = 6,
        TYPE_CHAR = 7,
        TYPE_VARCHAR = 8,
        TYPE_TEXT = 9,
        TYPE_DATETIME = 10,
        TYPE_DATE = 11,
        TYPE_TIME = 12,
        TYPE_BINARY = 13,
    };
    // How a value of the column is bound.
    enum EQuote { QUOTE_NUMERIC = 0, QUOTE_TEXT = 1, QUOTE_BLOB = 2 };

    // The type code of a declared type, compared exactly (case matters); anything
    // unknown is VARCHAR.
    static int TypeCode(const std::string& sDeclaredType);
    static int QuoteClass(int nTypeCode);

    // Sets the declared type together with its type code and quote class.
    void SetType(const std::string& sDeclaredType);
    // Declared type "LASTUPDATE": the program's last-change columns, always bound
    // as text.
    bool IsLastUpdate() const { return m_sType == "LASTUPDATE"; }

    std::string m_sName;
    std::string m_sType;
    int m_nType = TYPE_VARCHAR;
    int m_nQuote = QUOTE_TEXT;
    bool m_bNotNull = false;
    // The default as SQL text; empty when the column has none.
    std::string m_sDefault;
    // First column of the primary key.
    bool m_bKey = false;
};

}  // namespace DBIpp
