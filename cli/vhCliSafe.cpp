/*
 * Resolves a safe named on the command line to its registry entry and opens it. The constructor
 * loads the safe list into m_oSafes and points m_pInfo at the entry whose dbguid equals the
 * argument, or else at the single entry with that name. The pointer stays valid as long as the
 * object. Open reads and checks the password, then opens the database. m_bOpen is set only on
 * success, so the destructor closes only a safe this object opened.
 */
#include "cli/vhCliSafe.h"

#include <algorithm>

#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhHeldMessages.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"

using Strata::CTcpDataTreeItem;

CvhCliSafe::CvhCliSafe(const std::string& sSafe)
{
    m_oSafes.SetName("Safes");
    int nSelected = 0;
    g_f_LoadSafeList(&m_oSafes, "", &nSelected);
    std::vector<CTcpDataTreeItem*> byName;
    for (CTcpDataTreeItem* p = m_oSafes.GetFirstChild(); p; p = p->GetNext()) {
        // A dbguid match returns at once, even when an earlier entry carried the same text as its
        // name.
        if (p->GetChildText("dbguid") == sSafe) {
            m_pInfo = p;
            return;
        }
        if (p->GetChildText("name") == sSafe)
            byName.push_back(p);
    }
    if (byName.empty())
        throw CvhCliError("unknown safe '" + sSafe + "' (see: varnholt-cli safes)");
    if (byName.size() > 1)
        throw CvhCliError("several safes are named '" + sSafe +
                          "'; name the one you mean by "
                          "its dbguid (see: varnholt-cli safes)");
    m_pInfo = byName.front();
}

CvhCliSafe::~CvhCliSafe()
{
    if (m_bOpen)
        g_f_CloseSafe();
}

void CvhCliSafe::Open(CvhCliInput& oInput, const std::string& sPrompt, std::string* psPassword)
{
    // The prompt becomes, for example, "Password for " plus the safe's title plus ": ".
    std::string sPassword =
        oInput.ReadPassword(sPrompt + " for " + g_f_SafeTitle(*m_pInfo) + ": ", "password");
    // Wiped on every way out, also when opening raises.
    CvhWipeOnExit oWipe(sPassword);
    // As at login: an empty password is never tried, a wrong one never reaches the database.
    if (g_f_TrimPassword(sPassword).empty())
        throw CvhCliError(g_f_TextUtf8("lbl-Enter-password"));
    // The check against the info entry comes before OpenSafe, so a wrong password never reaches
    // the database.
    if (!g_f_CheckSafePassword(*m_pInfo, sPassword))
        throw CvhCliError(g_f_TextUtf8("msg-Incorrect-password"));
    const std::string sDbguid = Dbguid();
    CvhHeldMessages oHeld;
    // The database file is the dbguid plus ".base". oHeld keeps the store's messages for the error
    // line below.
    const bool bOpened = OpenSafe(m_pInfo, sDbguid + ".base", sPassword, m_pInfo->GetChildText("k"),
                                  m_pInfo->GetName(), g_f_SafeTitle(*m_pInfo));
    // The password is handed to the caller only after a successful open.
    if (psPassword && bOpened)
        *psPassword = sPassword;
    if (!bOpened)
        throw CvhCliError(oHeld.Text("the safe " + g_f_SafeTitle(*m_pInfo) + " did not open"));
    m_bOpen = true;
}
