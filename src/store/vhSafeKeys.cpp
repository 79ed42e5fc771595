#include "store/vhSafeKeys.h"

#include "store/vhGlobals.h"
#include "strata/Sha1.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

const char* const g_szDefaultTemplateKey = "D2A6E07C1F59B3D8E4A06C";
const char* const g_szDefaultSafeInfoKey = "9D05C7A1F36B2E84D0A95C17";

namespace {
std::string Option(const char* szKey, const char* szDefault)
{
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

std::string g_f_PasswordCheck(const std::string& sPassword, const std::string& sK)
{
    return Strata::CSha1::Digest(sPassword + sK);
}

std::string g_f_KeyStatement(const char* szPragma, const std::string& sKeyText)
{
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

bool g_f_CheckSafePassword(const Strata::CTcpDataTreeItem& oInfo, const std::string& sPassword)
{
    const std::string sStored = oInfo.GetChildText("PasswdSha");
    if (sStored.empty())
        return true;
    const std::string sCheck =
        g_f_PasswordCheck(g_f_TrimPassword(sPassword), oInfo.GetChildText("k"));
    if (sCheck == sStored)
        return true;
    const std::string sPending = oInfo.GetChildText("PasswdShaNew");
    return !sPending.empty() && sCheck == sPending;
}
