#pragma once
// Two copies of one safe: the open one (g_oDbh) and a copy of its files in a second
// program folder on a connection of its own; helpers to put records into either side
// with chosen times, and a recorder of what the engine reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../store/OpenSafeFixture.h"
#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncCopy.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncSql.h"

namespace vhtest {

class SyncRecorder : public IvhSyncTarget {
public:
    SyncRecorder() { m_pOld = g_f_Sync_SetTarget(this); }
    ~SyncRecorder() override { g_f_Sync_SetTarget(m_pOld); }
    void SyncLog(const std::string& sText, bool) override { m_aLog.push_back(sText); }
    void SyncRange(int n) override { m_nRange = n; }
    void SyncPos(int n) override { m_nPos = n; }
    bool IsCanceled() const override { return m_bCancel; }
    std::string All() const
    {
        std::string s;
        for (const std::string& l : m_aLog)
            s += l + "\n";
        return s;
    }

    std::vector<std::string> m_aLog;
    int m_nRange = -1;
    int m_nPos = -1;
    bool m_bCancel = false;

private:
    IvhSyncTarget* m_pOld;
};

struct Field {
    const char* name;
    const char* value;
};

class TwoCopiesTest : public SafeTest {
protected:
    void SetUp() override
    {
        SafeTest::SetUp();
        m_sId = NewSafe("pw");
        m_other = MakeTempDir("vh-other-");
        for (const char* sub : {"base", "safes"})
            std::filesystem::create_directories(m_other / sub);
        std::filesystem::copy_file(DbFile(m_sId), OtherDb());
        std::filesystem::copy_file(InfoFile(m_sId), m_other / "safes" / (m_sId + ".dat"));
        ASSERT_TRUE(Open(m_sId, "pw"));
        m_pCopy = std::make_unique<CvhSafeCopy>(OtherDb().string(),
                                                g_f_Sync_CopyKeyText(*Listed(m_sId), "pw"));
        g_oSyncCounters.Reset();
    }
    void TearDown() override
    {
        m_pCopy.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_other, ec);
        SafeTest::TearDown();
    }

    std::filesystem::path OtherDb() const { return m_other / "base" / (m_sId + ".base"); }
    DBIpp::CDbh& Local() { return g_oDbh; }
    DBIpp::CDbh& Other() { return m_pCopy->Dbh(); }

    // Stores a record as a sync would: with the given time and deletion state, its
    // digest made from its fields. Replaces the side's row of that guid.
    static void Put(DBIpp::CDbh& oDbh, const std::string& sGuid,
                    std::initializer_list<Field> fields, const std::string& sTime,
                    const char* szDeleted = "0", std::initializer_list<const char*> cats = {})
    {
        Strata::CTcpDataTreeItem rec;
        rec.SetName("Record");
        Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetChildText("id", Column(oDbh, sGuid, "id"));
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", "Contact");
        pRow->SetChildText("row_header", sGuid);
        pRow->SetChildText("last_update", sTime);
        pRow->SetChildText("is_deleted", szDeleted);
        Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
        pTree->SetChildText("row_header", sGuid);
        for (const Field& f : fields)
            pTree->SetChildText(f.name, f.value);
        Strata::CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
        for (const char* c : cats)
            pCats->AddChild(c);
        pRow->SetChildText("sha1", pTree->GetDigest());
        CvhTransaction tx(&oDbh);
        g_f_StoreSyncedRecord(rec, &oDbh);
        tx.Commit();
    }
    // One column of the first record of the guid on a side ("" when there is none).
    static std::string Column(DBIpp::CDbh& oDbh, const std::string& sGuid, const char* szColumn)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_Sync_QueryRows(oDbh, "select * from vh_row where guid=" + g_f_SqlLiteral(sGuid), &rows);
        const Strata::CTcpDataTreeItem* p = rows.FindChild("Row");
        return p ? p->GetChildText(szColumn) : std::string();
    }
    static int Count(DBIpp::CDbh& oDbh, const std::string& sSql)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_Sync_QueryRows(oDbh, sSql, &rows);
        return std::stoi(rows.FindChild("Row")->FindChild(nullptr)->GetText());
    }
    // The stored fields of the record on a side.
    static std::unique_ptr<Strata::CTcpDataTreeItem> Fields(DBIpp::CDbh& oDbh,
                                                            const std::string& sGuid)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_Sync_QueryRows(oDbh, "select * from vh_row where guid=" + g_f_SqlLiteral(sGuid), &rows);
        auto p = std::make_unique<Strata::CTcpDataTreeItem>();
        p->SetName("none");
        Strata::CTcpDataTreeItem* pRow = rows.FindChild("Row");
        if (pRow && pRow->UnpackChild("row_data", "row_data_tree"))
            p->CopyFrom(pRow->FindChild("row_data_tree"));
        return p;
    }
    // The guids the search finds for a word on a side.
    static int Found(DBIpp::CDbh& oDbh, const std::string& sWord)
    {
        return Count(oDbh, "select count(*) from vh_row_keys where search_keys match " +
                               g_f_SqlLiteral(sWord) + ";");
    }

    std::string m_sId;
    std::filesystem::path m_other;
    std::unique_ptr<CvhSafeCopy> m_pCopy;
    SyncRecorder m_oLog;
};

}  // namespace vhtest
