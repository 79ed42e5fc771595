#pragma once
// Passwords, key texts and check values of safes, and the installation's two keys.
#include <string>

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
// Lowercase hexadecimal SHA-1 of the key text (password followed by k).
std::string g_f_PasswordCheck(const std::string& sPassword, const std::string& sK);
// "PRAGMA KEY='...';" or "PRAGMA REKEY='...';" with every single quote of the key text
// doubled (sPragma is "KEY" or "REKEY").
std::string g_f_KeyStatement(const char* szPragma, const std::string& sKeyText);

// The login check: whether the (trimmed) password may open the safe of this info item.
// A safe without a check value accepts any password. While a password change is under
// way (the item still carries "PasswdShaNew"), the new password is accepted as well.
bool g_f_CheckSafePassword(const Strata::CTcpDataTreeItem& oInfo, const std::string& sPassword);
