#pragma once
// Reading rows of the open safe in tests, through the store's own row query.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"

namespace vhtest {

// The rows of a query, as FzelGetRowQ gives them.
inline std::unique_ptr<Strata::CTcpDataTreeItem> QueryRows(const std::string& sSql)
{
    auto p = std::make_unique<Strata::CTcpDataTreeItem>();
    p->SetName("Rows");
    g_f_ClearSqlBuf();
    g_oSqlBuf << sSql;
    EXPECT_TRUE(FzelGetRowQ(nullptr, p.get())) << sSql;
    return p;
}

// One column of the first row of a query, or "<none>" without a row.
inline std::string QueryOne(const std::string& sSql, const char* szColumn)
{
    auto p = QueryRows(sSql);
    const Strata::CTcpDataTreeItem* pRow = p->FindChild("Row");
    return pRow ? pRow->GetChildText(szColumn) : "<none>";
}

}  // namespace vhtest
