#pragma once
// The web service commands: an account registered, the safes it keeps listed and restored
// onto this program folder, and a safe kept in step with its copy there, as the desktop's
// web dialogs do. The service is the option WebServiceUrl unless --service names another;
// the account's password is read from standard input, after the safe's where there is one.
#include <string>

class CvhCliArgs;
class CvhCliInput;
class CvhWebClient;
struct SvhWebAccount;

class CvhCliWebCommands {
public:
    CvhCliWebCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // web-register --name N --email E: the new account's password (at least three
    // characters, refused here otherwise). Prints {"email"}. Raises CvhCliError with the
    // service's message when it refuses the account.
    void Register();
    // web-safes --email E: one line per safe the account keeps on the service:
    // {"dbguid", "name", "owner", "on_computer"}.
    void Safes();
    // web-restore --email E DBGUID: restores that safe onto this program folder, which must
    // not have it; prints {"dbguid"}.
    void Restore();
    // web-sync SAFE --email E [--no-send] [--no-receive]: the safe's password, then the
    // account's; when the service holds the safe under another password, that one is the
    // third line. Prints {"done": "synced", "uploaded" or "not_found"} with the twelve
    // counters ("not_found": the service has no copy and --no-send kept it from getting
    // one; nothing changed). Raises CvhCliError when the run did not complete (what
    // earlier tables moved stays).
    void Sync();

private:
    // --email, checked as the dialogs check it; raises a usage error.
    std::string Email() const;
    SvhWebAccount Account(const std::string& sPasswdPrompt) const;

    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
