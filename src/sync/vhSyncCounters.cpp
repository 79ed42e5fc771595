/*
 * Keeps the process-wide counts of one sync run and turns them into log text: each block splits
 * its rows by direction and by new versus updated, Reset zeroes all three blocks before a run, and
 * the summary and total-line functions read the blocks back afterwards.
 */
#include "sync/vhSyncCounters.h"

#include "store/vhGlobals.h"

CvhSyncCounters g_oSyncCounters;

void CvhSyncBlock::Count(bool bReceived, bool bUpdated)
{
    // Picks one of the four counts by reference so the single increment below lands in it;
    // Count(false, true), for example, raises m_nSentUpdated.
    int& n = bReceived ? (bUpdated ? m_nReceivedUpdated : m_nReceivedNew)
                       : (bUpdated ? m_nSentUpdated : m_nSentNew);
    ++n;
}

void CvhSyncBlock::Reset()
{
    m_nSentNew = m_nSentUpdated = m_nReceivedNew = m_nReceivedUpdated = 0;
}

void CvhSyncCounters::Reset()
{
    m_oRows.Reset();
    m_oAttachs.Reset();
    m_oHistory.Reset();
}

int CvhSyncCounters::Total() const
{
    return m_oRows.Total() + m_oAttachs.Total() + m_oHistory.Total();
}

CvhSyncBlock* CvhSyncCounters::ForTable(const std::string& sTable)
{
    if (sTable == "vh_row")
        return &m_oRows;
    if (sTable == "vh_attach")
        return &m_oAttachs;
    if (sTable == "vh_history")
        return &m_oHistory;
    return nullptr;
}

namespace {
std::string Line(const char* szKey, const std::string& sWhat, int nNew, int nUpdated)
{
    // With 3 new and 2 updated the line reads "<key text> <what> - 5 ( New - 3, Update - 2)"
    // followed by "\r\n".
    return g_f_TextUtf8(szKey) + " " + sWhat + " - " + std::to_string(nNew + nUpdated) +
           " ( New - " + std::to_string(nNew) + ", Update - " + std::to_string(nUpdated) + ")\r\n";
}
}  // namespace

std::string g_f_Sync_Summary(const CvhSyncBlock& oBlock)
{
    const std::string sWhat = g_f_TextUtf8(std::string("msg-") + oBlock.m_szWord);
    return Line("msg-Recieved", sWhat, oBlock.m_nReceivedNew, oBlock.m_nReceivedUpdated) +
           Line("msg-Sended", sWhat, oBlock.m_nSentNew, oBlock.m_nSentUpdated) +
           g_f_TextUtf8("msg-Total") + " " + sWhat + " - " + std::to_string(oBlock.Total()) +
           "\r\n";
}

std::string g_f_Sync_TotalLine(const std::string& sSafeName)
{
    return "Safe -'" + sSafeName + "' Synchronized: Total items - " +
           std::to_string(g_oSyncCounters.Total());
}
