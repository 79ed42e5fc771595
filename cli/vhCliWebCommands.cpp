/*
 * Runs the web service commands. Each builds a client for the service URL through Client, checks
 * --email with Email and reads the account password with Account. Every password string is wrapped
 * in CvhWipeOnExit right after it exists, so it is wiped however the method leaves. Sync opens the
 * safe first to get its password, then reads the account's, derives the auth from both, and passes
 * a callback that the sync layer calls only when the service holds the safe under another
 * password.
 */
#include "cli/vhCliWebCommands.h"

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "cli/vhCliSync.h"
#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"
#include "sync/vhSyncWeb.h"
#include "sync/vhWebClient.h"
#include "sync/vhWebProtocol.h"

namespace {
// The service of this run (--service has taken the option's place already).
CvhWebClient Client()
{
    // A fresh client each time, built from whatever g_f_Web_ServiceUrl returns at that moment.
    return CvhWebClient(g_f_Web_ServiceUrl());
}
}  // namespace

CvhCliWebCommands::CvhCliWebCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

std::string CvhCliWebCommands::Email() const
{
    const std::string sEmail = m_oArgs.Value("email");
    if (sEmail.empty())
        throw CvhCliError("--email E is required", CvhCliError::kUsage);
    // The address format is checked locally, before any request reaches the service.
    if (!Strata::IsValidEmail(sEmail))
        throw CvhCliError(g_f_TextUtf8("msg-need-check-email"), CvhCliError::kUsage);
    return sEmail;
}

SvhWebAccount CvhCliWebCommands::Account(const std::string& sPasswdPrompt) const
{
    SvhWebAccount o;
    o.sEmail = Email();
    o.sPasswd = m_oInput.ReadPassword(sPasswdPrompt, "account password");
    // An empty password is refused here, so it never reaches the service.
    if (o.sPasswd.empty())
        throw CvhCliError(g_f_TextWith("msg-Fill-field", "Password"));
    return o;
}

void CvhCliWebCommands::Register()
{
    const std::string sName = m_oArgs.Value("name");
    if (sName.empty())
        throw CvhCliError("--name N is required", CvhCliError::kUsage);
    const std::string sEmail = Email();
    std::string sPasswd = m_oInput.ReadNewPassword("Account password: ", "account password");
    // The wipe is armed before the length check, so a refused password is wiped as well.
    CvhWipeOnExit oWipe(sPasswd);
    // Length is counted in characters, not UTF-8 bytes: "äöü" is six bytes but three characters.
    if (wxString::FromUTF8(sPasswd).length() < static_cast<size_t>(vhWeb::kMinAccountPasswd))
        throw CvhCliError(
            g_f_TextWith("msg-Check-passwd", std::to_string(vhWeb::kMinAccountPasswd)));
    std::string sMess;
    // On refusal, the service's own message becomes the error text.
    if (!Client().RegNewUser(sName, sEmail, sPasswd, &sMess))
        throw CvhCliError(sMess);
    CvhCliJson oJson;
    oJson.Add("email", sEmail);
    oJson.Print();
}

void CvhCliWebCommands::Safes()
{
    SvhWebAccount oAccount = Account("Account password: ");
    CvhWipeOnExit oWipe(oAccount.sPasswd);
    CvhWebClient oClient = Client();
    Strata::CTcpDataTreeItem oSafes;
    g_f_Web_ListSafes(oClient, oAccount, &oSafes);
    for (const Strata::CTcpDataTreeItem* p = oSafes.GetFirstChild(); p; p = p->GetNext()) {
        CvhCliJson oJson;
        oJson.Add("dbguid", p->GetChildText("dbguid"))
            .Add("name", p->GetChildText("name"))
            .Add("owner", p->GetChildText("owner"))
            .AddBool("on_computer", p->GetChildInt("SafeExist") == 1);
        oJson.Print();
    }
}

void CvhCliWebCommands::Restore()
{
    SvhWebAccount oAccount = Account("Account password: ");
    CvhWipeOnExit oWipe(oAccount.sPasswd);
    CvhWebClient oClient = Client();
    const std::string sDbguid = g_f_Web_RestoreSafe(oClient, oAccount, m_oArgs.Arg(0));
    CvhCliJson oJson;
    oJson.Add("dbguid", sDbguid);
    oJson.Print();
}

void CvhCliWebCommands::Sync()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    std::string sDbPasswd;
    CvhWipeOnExit oWipeDb(sDbPasswd);
    // Opening with &sDbPasswd hands back the password the safe was opened with; it is trimmed
    // before it builds the auth.
    oSafe.Open(m_oInput, "Password", &sDbPasswd);
    SvhWebAccount oAccount = Account("Account password: ");
    CvhWipeOnExit oWipe(oAccount.sPasswd);
    SvhWebSafeAuth oAuth = g_f_Web_OpenSafeAuth(oAccount, g_f_TrimPassword(sDbPasswd));
    // The auth holds its own copy of the safe password, so that copy gets its own wipe.
    CvhWipeOnExit oWipeAuth(oAuth.sDbPasswd);

    SvhWebSyncOptions oOptions;
    oOptions.bSend = !m_oArgs.Has("no-send");
    oOptions.bReceive = !m_oArgs.Has("no-receive");
    // The lambda holds oSafe by reference; that is valid because g_f_Web_Sync calls it only while
    // this method, and so oSafe, is still running.
    const auto fnRemote = [this, &oSafe](const std::string& sShaRemote,
                                         const std::string& sHintRemote, std::string* pPassword) {
        // Checked as the desktop's dialog checks it: with this safe's key part.
        Strata::CTcpDataTreeItem oRemote;
        // A throwaway item pairs the service's hash with this safe's "k" entry, the two things
        // g_f_CheckSafePassword reads here.
        oRemote.SetChildText("PasswdSha", sShaRemote);
        oRemote.SetChildText("k", oSafe.Info().GetChildText("k"));
        *pPassword = m_oInput.ReadPassword("Password the service holds the safe under: ",
                                           "password of the service's copy");
        // An empty remote hash is refused without checking; the remote hint goes into the message
        // so the user can retry.
        if (sShaRemote.empty() || !g_f_CheckSafePassword(oRemote, *pPassword))
            throw CvhCliError(g_f_TextUtf8("msg-Incorrect-password") + " (the service's copy; " +
                              g_f_TextUtf8("lbl-Passwd-Hint") + ": " + sHintRemote + ")");
        *pPassword = g_f_TrimPassword(*pPassword);
        return true;
    };
    CvhWebClient oClient = Client();
    CvhCliSyncLog oLog;
    EvhWebSync eDone = EvhWebSync::kSynced;
    if (!g_f_Web_Sync(oClient, oAuth, oOptions, fnRemote, &eDone))
        throw CvhCliError("the web sync did not complete; what was moved before the failure stays");
    // eDone starts as kSynced, so an outcome the sync layer leaves unset prints as "synced".
    const char* szDone = eDone == EvhWebSync::kNotFound   ? "not_found"
                         : eDone == EvhWebSync::kUploaded ? "uploaded"
                                                          : "synced";
    CvhCliJson oJson;
    oJson.Add("done", szDone);
    g_f_CliAddSyncCounters(oJson);
    oJson.Print();
}
