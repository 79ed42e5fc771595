#pragma once
// Opening, closing, creating and re-keying safes.
//
// A safe's database is encrypted by the engine's page codec under a key text: the
// password (blanks at its end cut) followed by the safe's key part "k". Its info file
// keeps the SHA-1 of that text ("PasswdSha") to check a password before opening.
#include <exception>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// Opens a listed safe in g_oDbh and records it in g_pGlobals (pInfo stays the caller's).
// sDbFile and sInfoFile are file names in the base and safes directories. The password is
// tried in its forms (g_f_PasswordForms), so the text typed at creation opens the safe.
// Any failure - a wrong key fails with the engine's "file is encrypted or is not a
// database", or with g_szKeyChangedMessage when the info file on disk shows that another
// program changed the password since pInfo was read - is shown through the notifier,
// leaves no safe open, and gives false.
bool OpenSafe(Strata::CTcpDataTreeItem* pInfo, const std::string& sDbFile,
              const std::string& sPassword, const std::string& sK, const std::string& sInfoFile,
              const std::string& sTitle);
// The store's part of closing the open safe: disconnects g_oDbh and forgets the safe.
void g_f_CloseSafe();
// Creates a safe from the template (base/empty1.base), keyed under the password, with its
// info file; returns its dbguid. The database file is owner-only. g_oDbh stays connected to the new
// safe (its default categories are written next). On failure neither file is left behind and the
// error passes on.
std::string CreateSafe(const std::string& sName, const std::string& sOwner,
                       const std::string& sEmail, const std::string& sEmail2,
                       const std::string& sPassword, const std::string& sHint);
// Re-keys the open safe under a new password and records the new check value and hint
// in its info item and file. The new password is written to the info file as pending
// before the database is re-keyed, so a crash in between leaves a safe that opens with
// one of the two passwords. The re-key waits for another program's write to finish, as
// every write does, and counts only once the file reads under the new key. Errors pass
// on (a lock held beyond the busy time-out, a re-key the file did not take); a failed
// change leaves the safe open under its old password, and its info file as it was. A
// password with a NUL character is refused (vhExStd) before anything is written, here
// and in CreateSafe, and no error text carries the password.
void ChangePassword(const std::string& sPassword, const std::string& sHint);

// What a command meets when another program changed the open safe's password: the open
// handle's key no longer fits the file.
extern const char* const g_szKeyChangedMessage;
// Whether an engine error is the one of a key that does not fit the file.
bool g_f_IsKeyChangedError(const std::exception& e);
