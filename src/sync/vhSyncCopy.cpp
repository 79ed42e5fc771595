#include "sync/vhSyncCopy.h"

#include <wx/filefn.h>
#include <wx/string.h>

#include "dbipp/DBDpp_sqlite3.h"
#include "platform/vhOsProcess.h"
#include "store/vhExStd.h"
#include "store/vhSafeKeys.h"
#include "store/vhSchemaUpgrade.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncRows.h"

CvhSafeCopy::CvhSafeCopy(const std::string& sDbPath, const std::string& sKeyText)
    : m_pDriver(std::make_unique<DBIpp::CDBDpp_sqlite3>())
{
    // The engine would quietly create a missing file.
    if (!wxFileExists(wxString::FromUTF8(sDbPath)))
        throw vhExStd("Can not load file  '" + sDbPath + "'");
    m_oDbh.Connect(m_pDriver.get(), "localhost", sDbPath, "", "", 0);
    g_f_ApplyKey(m_oDbh, "KEY", sKeyText);
    m_oDbh.Do("PRAGMA synchronous = normal;\n");
    m_oDbh.Do("select count(*) from sqlite_master;");
}

CvhSafeCopy::~CvhSafeCopy()
{
    m_oDbh.Disconnect();
}

std::string g_f_Sync_CopyKeyText(const Strata::CTcpDataTreeItem& oInfo,
                                 const std::string& sPassword)
{
    if (!g_f_CheckSafePassword(oInfo, sPassword))
        throw vhExStd("Incorrect password");
    const std::string sK = oInfo.GetChildText("k");
    const std::string sStored = oInfo.GetChildText("PasswdSha");
    if (sStored.empty())
        return g_f_TemplateKey() + sK;
    // The check lets a password through in either of its forms; the form that matched is
    // the one the copy is keyed with. (A new safe's password lost the blanks at its start,
    // yet the password typed with them passes.)
    std::string sKeyText;
    for (std::string& sForm : g_f_PasswordForms(sPassword)) {
        if (sKeyText.empty() && g_f_PasswordCheck(sForm, sK) == sStored)
            sKeyText = sForm + sK;
        g_f_OsWipe(sForm);
    }
    // Otherwise it passed as the new password of a change under way, which keys with the
    // password cut at its end only.
    return sKeyText.empty() ? g_f_TrimPassword(sPassword) + sK : sKeyText;
}

bool g_f_Sync_Copies(DBIpp::CDbh& oOther, const std::string& sSafeName)
{
    g_oSyncCounters.Reset();
    bool bOk = true;
    // The copy's search rows are written as this safe's are: it gets the same layout first.
    try {
        g_f_UpgradeSafeSchema(&oOther);
    } catch (const std::exception& e) {
        g_f_Sync_Log(std::string("vh_row_keys: ") + e.what());
        return false;
    }
    for (const char* szTable : {"vh_conf", "vh_attach", "vh_row"})
        bOk = g_f_Sync_Table(oOther, szTable) && bOk;
    for (const CvhSyncBlock* p :
         {&g_oSyncCounters.m_oRows, &g_oSyncCounters.m_oAttachs, &g_oSyncCounters.m_oHistory})
        g_f_Sync_Log(g_f_Sync_Summary(*p), false);
    g_f_Sync_Log(g_f_Sync_TotalLine(sSafeName));
    return bOk;
}
