#include "store/vhSafe.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstring>
#include <exception>
#include <vector>

#include "dbipp/Dbh.h"
#include "platform/vhOsProcess.h"
#include "store/vhAtomicFile.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowStore.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "store/vhSchemaUpgrade.h"
#include "store/vhTransaction.h"
#include "strata/Sha1.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
// Safes of 100,000 records search several times faster with their index pages in
// memory than with the engine's 2 MB default; the pages are only taken as they are read.
const char* const kCacheStatement = "PRAGMA cache_size = -262144;\n";

// Why: the check value of a password change that may not have reached the database yet.
const char* const kPendingCheck = "PasswdShaNew";

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

void ConnectTo(const wxString& sPath)
{
    g_oDbh.Disconnect();
    g_oDbh.Connect(g_f_SqliteDriver(), "localhost", Utf8(sPath), "", "", 0);
}

// Keys the connection and reads the file once: a wrong key fails here.
void KeyAndCheck(const std::string& sKeyText)
{
    g_f_ApplyKey(g_oDbh, "KEY", sKeyText);
    g_oDbh.Do("PRAGMA synchronous = NORMAL;\n");
}

// Connects g_oDbh to the file afresh under the key text; false when it does not read.
bool Reopen(const wxString& sPath, const std::string& sKeyText)
{
    try {
        ConnectTo(sPath);
        KeyAndCheck(sKeyText);
        g_oDbh.Do(kCacheStatement);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Whether the info file on disk now carries other check values than the item it was
// listed with: another program changed the password since.
bool InfoFileChanged(const CTcpDataTreeItem& oInfo, const wxString& sInfoPath)
{
    CTcpDataTreeItem oNow;
    try {
        g_f_LoadSafeInfo(sInfoPath, &oNow);
    } catch (const std::exception&) {
        return false;
    }
    for (const char* szCheck : {"PasswdSha", kPendingCheck})
        if (oNow.GetChildText(szCheck) != oInfo.GetChildText(szCheck))
            return true;
    return false;
}

// A copy of the template that appears complete or not at all, owner-only like every file
// of the program, and never over an existing file. False when it cannot be made.
bool CopyTemplate(const wxString& sTemplate, const wxString& sDbPath)
{
    if (!wxFileExists(sTemplate))
        return false;
    try {
        wxFFileInputStream oIn(sTemplate);
        CvhAtomicFile oFile(sDbPath);
        std::vector<char> buf(1 << 16);
        while (oIn.IsOk() && !oIn.Eof()) {
            oIn.Read(buf.data(), buf.size());
            oFile.Write(buf.data(), oIn.LastRead());
        }
        if (oIn.GetLastError() != wxSTREAM_EOF)
            return false;
        return oFile.CommitIfAbsent(sDbPath);
    } catch (const std::exception&) {
        return false;
    }
}

void SetConfText(const char* szKey, const std::string& sValue)
{
    CTcpDataTreeItem oValue;
    oValue.SetName("s");
    oValue.SetChildText("val", sValue);
    SetConf(szKey, oValue);
}

void RemoveIfExists(const wxString& sPath)
{
    if (wxFileExists(sPath))
        wxRemoveFile(sPath);
}
}  // namespace

const char* const g_szKeyChangedMessage =
    "The safe's password was changed by another program; open the safe again.";

bool g_f_IsKeyChangedError(const std::exception& e)
{
    return std::strstr(e.what(), "file is encrypted or is not a database") != nullptr;
}

void g_f_CloseSafe()
{
    g_f_DropCategoryTree();
    g_oDbh.Disconnect();
    if (g_pGlobals)
        g_pGlobals->ClearCurrentSafe();
}

bool OpenSafe(CTcpDataTreeItem* pInfo, const std::string& sDbFile, const std::string& sPassword,
              const std::string& sK, const std::string& sInfoFile, const std::string& sTitle)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    g_f_CloseSafe();
    std::string sKeyText;
    try {
        if (!pInfo)
            throw vhExStd("No safe selected");
        const wxString sBaseDir = g_pGlobals->m_sBaseDir;
        if (!wxDirExists(sBaseDir))
            wxFileName::Mkdir(sBaseDir, 0777, wxPATH_MKDIR_FULL);
        const wxString sDbPath = sBaseDir + "/" + wxString::FromUTF8(sDbFile);
        const wxString sInfoPath = g_pGlobals->m_sSafesDir + "/" + wxString::FromUTF8(sInfoFile);
        // The engine would quietly create a missing file and "open" an empty safe.
        if (sDbFile.find_first_of("/\\") != std::string::npos || !wxFileExists(sDbPath))
            throw vhExStd("Can not load file  '" + Utf8(sDbPath) + "'");
        g_f_RefuseUnusablePassword(sPassword);
        ConnectTo(sDbPath);

        std::vector<std::string> keys = g_f_KeyTextsToTry(*pInfo, sPassword, sK);
        for (size_t i = 0; i < keys.size(); ++i) {
            try {
                if (i > 0)
                    ConnectTo(sDbPath);
                KeyAndCheck(keys[i]);
                sKeyText = keys[i];
                break;
            } catch (const std::exception& e) {
                if (i + 1 < keys.size())
                    continue;
                const bool bChanged =
                    g_f_IsKeyChangedError(e) && InfoFileChanged(*pInfo, sInfoPath);
                for (std::string& s : keys)
                    g_f_OsWipe(s);
                if (bChanged)
                    throw vhExStd(g_szKeyChangedMessage);
                throw;
            }
        }
        for (std::string& s : keys)
            g_f_OsWipe(s);
        g_oDbh.Do(kCacheStatement);
        g_f_UpgradeSafeSchema();

        const std::string sPending = pInfo->GetChildText(kPendingCheck);
        if (!sPending.empty()) {
            // Settle the interrupted change: the key that worked is the safe's key now.
            // Should the file not take it, the pending value stays as harmless as before.
            CTcpDataTreeItem oSettled;
            oSettled.CopyFrom(pInfo);
            const std::string sCheck = Strata::CSha1::Digest(sKeyText);
            if (sCheck == sPending)
                oSettled.SetChildText("PasswdSha", sCheck);
            if (CTcpDataTreeItem* p = oSettled.FindChild(kPendingCheck))
                p->Remove();
            try {
                g_f_SaveSafeInfoItem(oSettled);
                pInfo->CopyFrom(&oSettled);
            } catch (const std::exception&) {
            }
        }

        g_pGlobals->sPassK = sKeyText;
        g_pGlobals->m_sCurSafeInfoPath = sInfoPath;
        g_pGlobals->m_sCurSafeDbPath = sDbPath;
        g_pGlobals->m_sCurSafeTitle = wxString::FromUTF8(sTitle);
        g_pGlobals->m_pCurSafeInfo = pInfo;
    } catch (const std::exception& e) {
        g_f_OsWipe(sKeyText);
        g_f_CloseSafe();
        g_f_ShowMessage(e.what());
        return false;
    }
    g_f_OsWipe(sKeyText);
    return true;
}

std::string CreateSafe(const std::string& sName, const std::string& sOwner,
                       const std::string& sEmail, const std::string& sEmail2,
                       const std::string& sPassword, const std::string& sHint)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    const std::string sDbguid = Strata::CSha1::Digest(Strata::UniqueId());
    const std::string sLdbguid = Strata::UniqueId();
    const std::string sK = Strata::MakeId(10);
    g_f_RefuseUnusablePassword(sPassword);
    std::string sKeyText = g_f_TrimPassword(sPassword) + sK;

    CTcpDataTreeItem oInfo;
    oInfo.SetName("SafeInfo");
    oInfo.SetChildText("name", sName);
    oInfo.SetChildText("owner", sOwner);
    oInfo.SetChildText("email", sEmail);
    oInfo.SetChildText("email2", sEmail2);
    oInfo.SetChildText("PasswdHint", sHint);
    oInfo.SetChildText("dbguid", sDbguid);
    oInfo.SetChildText("ldbguid", sLdbguid);
    oInfo.SetChildText("k", sK);
    oInfo.SetChildText("PasswdSha", Strata::CSha1::Digest(sKeyText));

    const wxString sBaseDir = g_pGlobals->m_sBaseDir;
    if (!wxDirExists(sBaseDir))
        wxFileName::Mkdir(sBaseDir, 0777, wxPATH_MKDIR_FULL);
    const wxString sDbPath = g_f_SafeDbPath(sDbguid);
    const wxString sInfoPath = g_f_SafeInfoPath(sDbguid);
    if (!CopyTemplate(sBaseDir + "/empty1.base", sDbPath)) {
        g_f_OsWipe(sKeyText);
        throw vhExStd("Can't create new Safe ");
    }
    // The database is made and keyed before the info file names it: a crash in between
    // leaves a stray database, never a listed safe that cannot be opened.
    try {
        ConnectTo(sDbPath);
        g_f_ApplyKey(g_oDbh, "KEY", g_f_TemplateKey());
        g_f_ApplyKey(g_oDbh, "REKEY", sKeyText);
        SetConfText("dbguid", sDbguid);
        SetConfText("ldbguid", sLdbguid);
        SetConfText("email", sEmail);
        WriteDefaultCategories();
        g_f_SaveSafeInfoItem(oInfo);
    } catch (...) {
        g_f_OsWipe(sKeyText);
        g_oDbh.Disconnect();
        RemoveIfExists(sInfoPath);
        RemoveIfExists(sDbPath);
        RemoveIfExists(sDbPath + "-journal");
        throw;
    }
    g_f_OsWipe(sKeyText);
    return sDbguid;
}

void ChangePassword(const std::string& sPassword, const std::string& sHint)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    CTcpDataTreeItem* pInfo = g_pGlobals ? g_pGlobals->m_pCurSafeInfo : nullptr;
    if (!pInfo || !g_oDbh.IsConnected())
        throw vhExStd("No safe is open");
    g_f_RefuseUnusablePassword(sPassword);
    std::string sKeyText = g_f_TrimPassword(sPassword) + pInfo->GetChildText("k");
    const std::string sCheck = Strata::CSha1::Digest(sKeyText);

    // 1. Announce the new check value; a failure here (disk full, read-only folder)
    //    stops before the database is touched.
    CTcpDataTreeItem oPending;
    oPending.CopyFrom(pInfo);
    oPending.SetChildText(kPendingCheck, sCheck);
    try {
        g_f_SaveSafeInfoItem(oPending);
    } catch (...) {
        g_f_OsWipe(sKeyText);
        throw;
    }
    // 2. Re-key the database; the engine does it in one transaction. But it takes no turn
    //    behind another writer and reports no failure: a re-key that met a lock changes
    //    nothing, yet leaves the handle writing under the new key and reading under the
    //    old, and the next write ruins the file. So the write lock is taken first (waiting
    //    like every writer), and the file must read under the new key before it counts.
    const wxString sDbPath = g_pGlobals->m_sCurSafeDbPath;
    bool bChanged = false;
    bool bKeyTried = false;
    std::exception_ptr pError;
    try {
        {
            CvhTransaction oTx;
            if (!oTx.IsOutermost())
                throw vhExStd("The password cannot be changed inside a transaction");
            bKeyTried = true;
            g_f_ApplyKey(g_oDbh, "REKEY", sKeyText);
            oTx.Commit();
        }
        bChanged = g_f_DatabaseOpens(Utf8(sDbPath), sKeyText, false);
        if (!bChanged)
            throw vhExStd("The safe's password could not be changed; it is still the old one.");
    } catch (...) {
        pError = std::current_exception();
    }
    if (!bChanged) {
        // Never write again through a handle that may carry two keys: open the file
        // afresh under the key it has.
        const bool bOld = !bKeyTried || Reopen(sDbPath, g_pGlobals->sPassK);
        bChanged = !bOld && Reopen(sDbPath, sKeyText);
        if (!bChanged) {
            g_f_OsWipe(sKeyText);
            if (bOld) {
                try {
                    g_f_SaveSafeInfoItem(*pInfo);
                } catch (const std::exception&) {
                    // The pending value is harmless: the old password still passes and opens.
                }
            }
            std::rethrow_exception(pError);
        }
    }
    g_pGlobals->sPassK = sKeyText;
    g_f_OsWipe(sKeyText);
    // 3. Settle the info item; if this write fails, the pending value still lets the
    //    new password in, and the next opening settles it.
    pInfo->SetChildText("PasswdSha", sCheck);
    pInfo->SetChildText("PasswdHint", sHint);
    if (CTcpDataTreeItem* p = pInfo->FindChild(kPendingCheck))
        p->Remove();
    g_f_SaveSafeInfoItem(*pInfo);
}
