#pragma once
// A new safe, open, with helpers to file records in it and to read rows back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QueryRows.h"
#include "SafeFixture.h"
#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"

namespace vhtest {

class OpenSafeTest : public SafeTest {
protected:
    void SetUp() override
    {
        SafeTest::SetUp();
        m_sDbguid = NewSafe("pw");
        ASSERT_TRUE(Open(m_sDbguid, "pw"));
    }

    // A record of the type with the header and fields given as name/value pairs, filed
    // under the keys; stored unless bStore is false.
    static void MakeRecord(Strata::CTcpDataTreeItem& rec, const std::string& sGuid,
                           const std::string& sType, const std::string& sHeader,
                           std::initializer_list<std::pair<const char*, const char*>> fields,
                           std::initializer_list<const char*> categories, bool bStore = true)
    {
        rec.Clear();
        rec.SetName("Record");
        Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", sType);
        pRow->SetChildText("row_header", sHeader);
        Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
        for (const auto& f : fields)
            pTree->SetChildText(f.first, f.second);
        pTree->SetChildText("row_header", sHeader);
        Strata::CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
        for (const char* c : categories)
            pCats->AddChild(c);
        if (bStore) {
            ASSERT_TRUE(StoreRecord(rec, true)) << sGuid;
        }
    }

    std::string m_sDbguid;  // the open safe's

    static std::unique_ptr<Strata::CTcpDataTreeItem> Rows(const std::string& sSql)
    {
        return vhtest::QueryRows(sSql);
    }
    static std::string One(const std::string& sSql, const char* szColumn)
    {
        return vhtest::QueryOne(sSql, szColumn);
    }
    // The stored field tree of a record.
    static std::unique_ptr<Strata::CTcpDataTreeItem> StoredFields(const std::string& sGuid)
    {
        auto p = Rows("select * from vh_row where guid='" + sGuid + "';");
        auto pFields = std::make_unique<Strata::CTcpDataTreeItem>();
        Strata::CTcpDataTreeItem* pRow = p->FindChild("Row");
        if (pRow && pRow->UnpackChild("row_data", "row_data_tree"))
            pFields->CopyFrom(pRow->FindChild("row_data_tree"));
        return pFields;
    }
};

}  // namespace vhtest
