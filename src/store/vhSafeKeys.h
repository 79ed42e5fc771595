#pragma once
// Passwords, key texts and check values of safes, and the installation's two keys.
#include <string>
#include <vector>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

// The key the installed template safe is encrypted under (options.ini "TemplateKey").
std::string g_f_TemplateKey();
// The key that scrambles info files and row files (options.ini "SafeInfoKey").
std::string g_f_SafeInfoKey();
extern const char* const g_szDefaultTemplateKey;
extern const char* const g_szDefaultSafeInfoKey;

// The password as the program uses it: blanks, tabs and line breaks cut from the end.
std::string g_f_TrimPassword(const std::string& sPassword);
// The texts a typed password is tried as when a safe is opened: trimmed at both ends, as
// the creation of a safe trims it, and trimmed at its end only, as a password change
// keeps it. Either form may have keyed the safe; the check value tells which.
std::vector<std::string> g_f_PasswordForms(const std::string& sPassword);
// Raises vhExStd when a password cannot become part of a key text: one with a NUL
// character would be cut there by the engine. The message never shows the password.
void g_f_RefuseUnusablePassword(const std::string& sPassword);
// Lowercase hexadecimal SHA-1 of the key text (password followed by k).
std::string g_f_PasswordCheck(const std::string& sPassword, const std::string& sK);
// "PRAGMA KEY='...';" or "PRAGMA REKEY='...';" with every single quote of the key text
// doubled (sPragma is "KEY" or "REKEY"). Raises vhExStd for a key text with a NUL.
std::string g_f_KeyStatement(const char* szPragma, const std::string& sKeyText);
// Runs that statement on oDbh. Its errors are the engine's, raised as DBIpp::CEx, but
// their text names the statement without the key ("...\nSQL: PRAGMA REKEY;") and never
// carries the key text.
void g_f_ApplyKey(DBIpp::CDbh& oDbh, const char* szPragma, const std::string& sKeyText);
// Whether the database file (UTF-8 path) reads under the key text, on a connection of its
// own that is closed again; with bCheckSound the engine's quick check must also find it
// sound. Never raises: any failure is false.
bool g_f_DatabaseOpens(const std::string& sPath, const std::string& sKeyText, bool bCheckSound);

// The login check: whether the password (in one of its forms) may open the safe of this
// info item. A safe without a check value accepts any password. While a password change
// is under way (the item still carries "PasswdShaNew"), the new password passes as well.
bool g_f_CheckSafePassword(const Strata::CTcpDataTreeItem& oInfo, const std::string& sPassword);
// The key texts to try when the safe of this info item (with the key part sK) is opened
// with the password, most likely first: those whose check value is the item's stored or
// pending one; the template key followed by sK for an item without a check value; and
// when no form passes the check, the first form followed by sK, which the engine will
// refuse. Never empty. The caller wipes them after use.
std::vector<std::string> g_f_KeyTextsToTry(const Strata::CTcpDataTreeItem& oInfo,
                                           const std::string& sPassword, const std::string& sK);
