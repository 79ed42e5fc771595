#include "store/vhSafeKeys.h"

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "platform/vhOsProcess.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "strata/Sha1.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

const char* const g_szDefaultTemplateKey = "D2A6E07C1F59B3D8E4A06C";
const char* const g_szDefaultSafeInfoKey = "9D05C7A1F36B2E84D0A95C17";

namespace {
const char* const kPendingCheck = "PasswdShaNew";

std::string Option(const char* szKey, const char* szDefault)
{
    // Without g_pGlobals the built-in default applies.
    if (!g_pGlobals)
        return szDefault;
    const std::string s = g_pGlobals->GetOptionText(szKey, szDefault).ToStdString(wxConvUTF8);
    // An empty setting would leave files unscrambled and the template unkeyed.
    return s.empty() ? std::string(szDefault) : s;
}
}  // namespace

std::string g_f_TemplateKey()
{
    return Option("TemplateKey", g_szDefaultTemplateKey);
}

std::string g_f_SafeInfoKey()
{
    return Option("SafeInfoKey", g_szDefaultSafeInfoKey);
}

std::string g_f_TrimPassword(const std::string& sPassword)
{
    std::string s = sPassword;
    Strata::TrimRight(s);
    return s;
}

std::vector<std::string> g_f_PasswordForms(const std::string& sPassword)
{
    // Worked through: " abc " gives "abc" and then " abc"; "abc " gives only "abc", because both
    // trims agree.
    std::vector<std::string> forms(1, sPassword);
    Strata::Trim(forms[0]);
    std::string sEnd = g_f_TrimPassword(sPassword);
    if (sEnd != forms[0])
        forms.push_back(sEnd);
    g_f_OsWipe(sEnd);
    return forms;
}

void g_f_RefuseUnusablePassword(const std::string& sPassword)
{
    if (sPassword.find('\0') != std::string::npos)
        throw vhExStd("A password cannot contain a NUL character");
}

std::string g_f_PasswordCheck(const std::string& sPassword, const std::string& sK)
{
    return Strata::CSha1::Digest(sPassword + sK);
}

std::string g_f_KeyStatement(const char* szPragma, const std::string& sKeyText)
{
    // A NUL is refused before any text is built, so it never reaches the engine, which would cut
    // the key there.
    g_f_RefuseUnusablePassword(sKeyText);
    std::string s = "PRAGMA ";
    s += szPragma;
    s += "='";
    for (char c : sKeyText) {
        if (c == '\'')
            s += '\'';
        s += c;
    }
    s += "';";
    return s;
}

void g_f_ApplyKey(DBIpp::CDbh& oDbh, const char* szPragma, const std::string& sKeyText)
{
    std::string sStatement = g_f_KeyStatement(szPragma, sKeyText);
    try {
        oDbh.Do(sStatement);
    } catch (const DBIpp::CEx& e) {
        g_f_OsWipe(sStatement);
        // The driver appends the statement to its message, and an engine message may
        // quote part of it: keep only what cannot carry the key.
        std::string sMessage = e.what();
        // Cuts the driver's "\nSQL: ..." tail. If any quote or the key text itself remains, the
        // whole message is replaced with the generic one.
        sMessage = sMessage.substr(0, sMessage.find("\nSQL: "));
        if (sMessage.find('\'') != std::string::npos || sMessage.find('"') != std::string::npos ||
            (!sKeyText.empty() && sMessage.find(sKeyText) != std::string::npos))
            sMessage = "Error: the engine refused the key";
        throw DBIpp::CEx(sMessage + "\nSQL: PRAGMA " + szPragma + ";");
    }
    g_f_OsWipe(sStatement);
}

bool g_f_CheckSafePassword(const Strata::CTcpDataTreeItem& oInfo, const std::string& sPassword)
{
    const std::string sStored = oInfo.GetChildText("PasswdSha");
    if (sStored.empty())
        return true;
    const std::string sPending = oInfo.GetChildText(kPendingCheck);
    const std::string sK = oInfo.GetChildText("k");
    for (std::string& sForm : g_f_PasswordForms(sPassword)) {
        const std::string sCheck = g_f_PasswordCheck(sForm, sK);
        g_f_OsWipe(sForm);
        // Each form is tested against the stored value and, while a change is under way, against
        // the pending one; the first match wins.
        if (sCheck == sStored || (!sPending.empty() && sCheck == sPending))
            return true;
    }
    return false;
}

std::vector<std::string> g_f_KeyTextsToTry(const Strata::CTcpDataTreeItem& oInfo,
                                           const std::string& sPassword, const std::string& sK)
{
    const std::string sStored = oInfo.GetChildText("PasswdSha");
    const std::string sPending = oInfo.GetChildText(kPendingCheck);
    std::vector<std::string> forms = g_f_PasswordForms(sPassword);
    std::vector<std::string> keys;
    // add drops duplicates: when the stored and pending values match the same form, its key text
    // appears only once.
    auto add = [&keys](std::string sKey) {
        for (const std::string& s : keys)
            if (s == sKey)
                return;
        keys.push_back(std::move(sKey));
    };
    // After an interrupted password change the database may carry either key.
    for (const std::string& sForm : forms)
        if (!sPending.empty() && g_f_PasswordCheck(sForm, sK) == sPending)
            add(sForm + sK);
    if (sStored.empty()) {
        add(g_f_TemplateKey() + sK);
    } else {
        for (const std::string& sForm : forms)
            if (g_f_PasswordCheck(sForm, sK) == sStored)
                add(sForm + sK);
    }
    // This fallback keeps the list from being empty, so the caller gets the engine's own refusal
    // for a wrong password.
    if (keys.empty())
        add(forms[0] + sK);
    for (std::string& s : forms)
        g_f_OsWipe(s);
    return keys;
}

bool g_f_DatabaseOpens(const std::string& sPath, const std::string& sKeyText, bool bCheckSound)
{
    // Uses a driver and handle of its own, so no caller's connection is touched by the probe.
    DBIpp::CDBDpp_sqlite3 oDriver;
    DBIpp::CDbh oDbh;
    bool bOk = false;
    try {
        oDbh.Connect(&oDriver, "localhost", sPath, "", "", 0);
        g_f_ApplyKey(oDbh, "KEY", sKeyText);
        if (bCheckSound) {
            DBIpp::CResultPtr pResult(oDbh.Query("PRAGMA quick_check;"));
            const DBIpp::CRow* pRow = pResult->Fetch();
            // The engine names the column after the full check.
            bOk = pRow && pRow->begin() != pRow->end() && pRow->begin()->second.ToString() == "ok";
        } else {
            // Any read fails under a wrong key, so counting the sqlite_master rows is enough to
            // show that the key fits.
            oDbh.Do("select count(*) from sqlite_master;");
            bOk = true;
        }
    } catch (const std::exception&) {
        bOk = false;
    }
    // Reached on both the success path and the failure path, so the probe's handle is always
    // disconnected.
    oDbh.Disconnect();
    return bOk;
}
