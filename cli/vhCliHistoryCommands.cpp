/*
 * Implements the history and restore-history commands: each opens the safe named by the first
 * argument, calls the store's history functions and prints each result as one JSON line on
 * standard output.
 */
#include "cli/vhCliHistoryCommands.h"

#include <string>
#include <vector>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "store/vhChangeLog.h"
#include "store/vhHistory.h"
#include "store/vhRecords.h"
#include "strata/TcpDataTreeItem.h"

CvhCliHistoryCommands::CvhCliHistoryCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliHistoryCommands::History()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // With a second argument only that key's history is listed; without one the key
    // kHistoryKeyAllRows is passed to g_f_ListHistory.
    const bool bOne = m_oArgs.Positional().size() > 1;
    const std::string sKey = bOne ? m_oArgs.Arg(1) : std::string(kHistoryKeyAllRows);
    const std::vector<SvhHistoryEntry> vEntries = g_f_ListHistory(sKey);
    // If a named key that is not the categories key has no entries, the record lookup makes an
    // unknown key fail with an error. A real record without history prints nothing.
    if (bOne && vEntries.empty() && sKey != kHistoryKeyCategories) {
        Strata::CTcpDataTreeItem oRecord;
        if (!g_f_LoadRecord(sKey, oRecord))
            throw CvhCliError("unknown record '" + sKey + "'");
    }
    for (const SvhHistoryEntry& e : vEntries) {
        CvhCliJson()
            .Add("guid", e.sGuid)
            .Add("parent_guid", e.sParentGuid)
            .Add("table", e.sTable)
            .Add("last_update", e.sLastUpdate)
            .AddBool("sync", e.bSync)
            .AddArray("fields", e.vFields)
            .Print();
    }
}

void CvhCliHistoryCommands::RestoreHistory()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const SvhHistoryEntry oEntry = g_f_RestoreHistoryEntry(m_oArgs.Arg(1));
    CvhCliJson().Add("restored", oEntry.sParentGuid).Add("table", oEntry.sTable).Print();
}
