#pragma once
// The sync command: merges a safe with its copy (same dbguid) kept in another program
// folder, by the same table sync a USB drive gets.
#include <string>

#include "sync/vhSyncProgress.h"

class CvhCliArgs;
class CvhCliInput;
class CvhCliJson;

// While it lives, the engine's log lines go to standard error; only what went wrong is
// worth a line there (the summary travels in the JSON answer).
class CvhCliSyncLog : public IvhSyncTarget {
public:
    CvhCliSyncLog();
    ~CvhCliSyncLog() override;
    void SyncLog(const std::string& sText, bool bWithTime) override;
    void SyncRange(int) override {}
    void SyncPos(int) override {}

private:
    IvhSyncTarget* m_pOld;
};

// Adds the twelve counters of the last run: "rows_sent_new", "rows_sent_updated",
// "rows_received_new", "rows_received_updated", and the same for "attachs_" and
// "history_rows_".
void g_f_CliAddSyncCounters(CvhCliJson& oJson);

class CvhCliSyncCommands {
public:
    CvhCliSyncCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // sync SAFE OTHER_FOLDER: the safe's password is the first line of standard input; when
    // the copy's check value differs, the copy's password is the second. Prints the twelve
    // counters as one JSON object. Raises CvhCliError when the copy is missing, is this
    // very safe, or will not open; and after printing the counters when a table failed
    // (what was merged before the failure stays).
    void Sync();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
