/*
 * Runs carddav-sync: it checks the account options, opens the safe, reads the account password
 * after the safe's, runs the sync in the chosen directions and prints the address book URL with
 * the sync counters.
 */
#include "cli/vhCliCardDavCommands.h"

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "cli/vhCliSync.h"
#include "platform/vhOsProcess.h"
#include "sync/vhSyncCardDav.h"

CvhCliCardDavCommands::CvhCliCardDavCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliCardDavCommands::Sync()
{
    // Value gives "" for a missing option, so an empty --url or --user is refused too, as a
    // failure (exit 1), not a usage error.
    if (m_oArgs.Value("url").empty() || m_oArgs.Value("user").empty())
        throw CvhCliError("carddav-sync needs --url and --user");
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    std::string sPasswd = m_oInput.ReadPassword("Account password: ", "account password");
    CvhWipeOnExit oWipe(sPasswd);

    CvhContactSyncOptions oOptions;
    // Each flag turns off one direction; giving both leaves a run that moves nothing.
    oOptions.m_bSend = !m_oArgs.Has("no-send");
    oOptions.m_bReceive = !m_oArgs.Has("no-receive");
    CvhSyncCardDav oSync(m_oArgs.Value("url"), m_oArgs.Value("user"), sPasswd);
    // oLog lives for the whole run and is destroyed only when Sync returns or raises.
    CvhCliSyncLog oLog;
    if (!oSync.Run(oOptions))
        throw CvhCliError(
            "the CardDAV sync did not complete; what was moved before the failure stays");
    CvhCliJson oJson;
    oJson.Add("address_book", oSync.BookUrl());
    g_f_CliAddSyncCounters(oJson);
    oJson.Print();
}
