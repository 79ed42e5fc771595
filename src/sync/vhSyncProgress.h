#pragma once
// Where a sync run reports what it does: log lines, the progress range and position, and
// where it asks whether the user wants it to stop.
//
// At most one sync dialog exists at a time; it installs itself as the target while it
// lives. The engine may run on a worker thread, so a target must accept every call from
// any thread and hand the work to its own thread (the dialog posts to the user-interface
// thread). Without a target, reports are dropped and nothing is ever cancelled.
#include <string>

class IvhSyncTarget {
public:
    virtual ~IvhSyncTarget() = default;
    // One line of the sync log, with the time of day in front when bWithTime.
    virtual void SyncLog(const std::string& sText, bool bWithTime) = 0;
    // The gauge's range and position.
    virtual void SyncRange(int nRange) = 0;
    virtual void SyncPos(int nPos) = 0;
    // Called between rows: a run on the user-interface thread lets pending events
    // through here so that the dialog stays painted. Nothing by default.
    virtual void SyncYield() {}
    // Whether the user asked the run to stop. Read between steps.
    virtual bool IsCanceled() const { return false; }
};

// Installs the target (null: none). Returns the one installed before.
IvhSyncTarget* g_f_Sync_SetTarget(IvhSyncTarget* pTarget);
IvhSyncTarget* g_f_Sync_Target();

// Reports to the installed target; quiet without one.
void g_f_Sync_Log(const std::string& sText, bool bWithTime = true);
void g_f_Sync_Range(int nRange);
void g_f_Sync_Pos(int nPos);
void g_f_Sync_Yield();
bool g_f_Sync_IsCanceled();
