#pragma once
// What a sync run moved: three blocks (records, attachments, history entries) of four
// counts each, and the summary lines the log ends with.
//
// The counters are process-wide, zeroed at the start of every run and raised by the
// savers of the engine and by the transports' send steps; one run at a time uses them.
#include <string>

struct CvhSyncBlock {
    // The word of the block's text key: "rows", "attachs" or "history-rows".
    const char* m_szWord;
    int m_nSentNew = 0;
    int m_nSentUpdated = 0;
    int m_nReceivedNew = 0;
    int m_nReceivedUpdated = 0;

    int Received() const { return m_nReceivedNew + m_nReceivedUpdated; }
    int Sent() const { return m_nSentNew + m_nSentUpdated; }
    int Total() const { return Received() + Sent(); }
    // Raises one count: received (into the open safe) or sent, new or updated.
    void Count(bool bReceived, bool bUpdated);
    void Reset();
};

struct CvhSyncCounters {
    CvhSyncBlock m_oRows{"rows"};
    CvhSyncBlock m_oAttachs{"attachs"};
    CvhSyncBlock m_oHistory{"history-rows"};

    void Reset();
    // The sum of all twelve counts.
    int Total() const;
    // The block that counts rows of the table; null for tables that are not counted.
    CvhSyncBlock* ForTable(const std::string& sTable);
};

extern CvhSyncCounters g_oSyncCounters;

// The block's three summary lines in the user's language, each ended by "\r\n":
// received, sent, and their total, each with the new and updated parts.
std::string g_f_Sync_Summary(const CvhSyncBlock& oBlock);
// "Safe -'<name>' Synchronized: Total items - <n>" with the total of all counters.
std::string g_f_Sync_TotalLine(const std::string& sSafeName);
