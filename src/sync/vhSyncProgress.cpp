/*
 * Holds the installed target in an atomic pointer and forwards each report to it, doing nothing
 * when none is installed. Each call loads the pointer once and uses that one value throughout.
 */
#include "sync/vhSyncProgress.h"

#include <atomic>

namespace {
std::atomic<IvhSyncTarget*> s_pTarget{nullptr};
}  // namespace

IvhSyncTarget* g_f_Sync_SetTarget(IvhSyncTarget* pTarget)
{
    return s_pTarget.exchange(pTarget);
}

IvhSyncTarget* g_f_Sync_Target()
{
    return s_pTarget.load();
}

void g_f_Sync_Log(const std::string& sText, bool bWithTime)
{
    if (IvhSyncTarget* p = s_pTarget.load())
        p->SyncLog(sText, bWithTime);
}

void g_f_Sync_Range(int nRange)
{
    if (IvhSyncTarget* p = s_pTarget.load())
        p->SyncRange(nRange);
}

void g_f_Sync_Pos(int nPos)
{
    if (IvhSyncTarget* p = s_pTarget.load())
        p->SyncPos(nPos);
}

void g_f_Sync_Yield()
{
    if (IvhSyncTarget* p = s_pTarget.load())
        p->SyncYield();
}

bool g_f_Sync_IsCanceled()
{
    IvhSyncTarget* p = s_pTarget.load();
    return p && p->IsCanceled();
}
