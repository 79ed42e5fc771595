#pragma once
// Opening, closing, creating and re-keying safes.
//
// A safe's database is encrypted by the engine's page codec under a key text: the
// password (blanks at its end cut) followed by the safe's key part "k". Its info file
// keeps the SHA-1 of that text ("PasswdSha") to check a password before opening.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// Opens a listed safe in g_oDbh and records it in g_pGlobals (pInfo stays the caller's).
// sDbFile and sInfoFile are file names in the base and safes directories. Any failure -
// a wrong key fails with the engine's "file is encrypted or is not a database" - is
// shown through the notifier, leaves no safe open, and gives false.
bool OpenSafe(Strata::CTcpDataTreeItem* pInfo, const std::string& sDbFile,
              const std::string& sPassword, const std::string& sK, const std::string& sInfoFile,
              const std::string& sTitle);
// The store's part of closing the open safe: disconnects g_oDbh and forgets the safe.
void g_f_CloseSafe();
// Creates a safe from the template (base/empty1.base), keyed under the password, with its
// info file; returns its dbguid. g_oDbh stays connected to the new safe (its default
// categories are written next). On failure neither file is left behind and the error
// passes on.
std::string CreateSafe(const std::string& sName, const std::string& sOwner,
                       const std::string& sEmail, const std::string& sEmail2,
                       const std::string& sPassword, const std::string& sHint);
// Re-keys the open safe under a new password and records the new check value and hint
// in its info item and file. The new password is written to the info file as pending
// before the database is re-keyed, so a crash in between leaves a safe that opens with
// one of the two passwords. Errors pass on; a failed re-key changes nothing.
void ChangePassword(const std::string& sPassword, const std::string& sHint);
