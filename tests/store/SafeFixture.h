#pragma once
// A program folder with the template installed and helpers to make and open safes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SafeTemplate.h"
#include "StoreFixture.h"
#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Field.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "strata/TcpDataTreeItem.h"

namespace vhtest {

class SafeTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        InstallTemplate(m_dir);
        Init();
        m_oSafes.SetName("Safes");
    }
    void TearDown() override
    {
        g_f_CloseSafe();
        ProgramFolderTest::TearDown();
    }

    // A new safe, closed again; its dbguid.
    std::string NewSafe(const std::string& sPassword, const std::string& sName = "Home")
    {
        const std::string sDbguid =
            CreateSafe(sName, "Ann", "ann@example.com", "", sPassword, "hint");
        g_f_CloseSafe();
        return sDbguid;
    }
    // The listed info item of a safe (reloads the list).
    Strata::CTcpDataTreeItem* Listed(const std::string& sDbguid)
    {
        int nSel = 0;
        g_f_LoadSafeList(&m_oSafes, sDbguid, &nSel);
        for (Strata::CTcpDataTreeItem* p = m_oSafes.GetFirstChild(); p; p = p->GetNext())
            if (p->GetChildText("dbguid") == sDbguid)
                return p;
        return nullptr;
    }
    bool Open(const std::string& sDbguid, const std::string& sPassword)
    {
        Strata::CTcpDataTreeItem* p = Listed(sDbguid);
        if (!p)
            return false;
        return OpenSafe(p, sDbguid + ".base", sPassword, p->GetChildText("k"), p->GetName(),
                        g_f_SafeTitle(*p));
    }
    // Whether the database file opens (one read) under the key text, on its own connection.
    static bool OpensWithKey(const std::filesystem::path& db, const std::string& sKeyText)
    {
        DBIpp::CDBDpp_sqlite3 oDriver;
        DBIpp::CDbh oDbh;
        oDbh.Connect(&oDriver, "localhost", db.string(), "", "", 0);
        try {
            oDbh.Do(g_f_KeyStatement("KEY", sKeyText));
            oDbh.Do("select count(*) from sqlite_master;");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // The first column of the first row of sSql on the database under the key text, on its
    // own connection; "<error>" when it cannot be read.
    static std::string QueryWithKey(const std::filesystem::path& db, const std::string& sKeyText,
                                    const std::string& sSql)
    {
        DBIpp::CDBDpp_sqlite3 oDriver;
        DBIpp::CDbh oDbh;
        oDbh.Connect(&oDriver, "localhost", db.string(), "", "", 0);
        try {
            oDbh.Do(g_f_KeyStatement("KEY", sKeyText));
            std::unique_ptr<DBIpp::CResult, void (*)(DBIpp::CResult*)> pResult(
                oDbh.Query(sSql), [](DBIpp::CResult* p) { p->Release(); });
            const DBIpp::CRow* pRow = pResult->Fetch();
            return pRow && pRow->begin() != pRow->end() ? pRow->begin()->second.ToString()
                                                        : "<none>";
        } catch (const std::exception&) {
            return "<error>";
        }
    }
    std::filesystem::path DbFile(const std::string& sDbguid) const
    {
        return m_dir / "base" / (sDbguid + ".base");
    }
    std::filesystem::path InfoFile(const std::string& sDbguid) const
    {
        return m_dir / "safes" / (sDbguid + ".dat");
    }

    Strata::CTcpDataTreeItem m_oSafes;
    MessageRecorder m_oMessages;
};

}  // namespace vhtest
