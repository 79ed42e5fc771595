/*
 * Registers a file layer as the process default that copies the default layer found at install
 * time and replaces only its open and delete entries. Each open file is a small header with the
 * real layer's file object placed right after it in the same engine allocation, and every file
 * method forwards to that object. Flushes and deletes first call g_f_DurablePoint with a label and
 * only then do the real work. InstallSyncHookVfs must run before any Open or Delete here, since
 * both use s_pReal.
 */
#include "SyncHookVfs.h"

#include <sqlite3.h>

#include "store/vhAtomicFile.h"

namespace {
sqlite3_vfs* s_pReal = nullptr;
// Static storage is needed because the engine links the registered struct itself into its list, so
// it must outlive every connection.
sqlite3_vfs s_oShim;

// Our file: the real file's object follows it in the same allocation.
struct SFile {
    sqlite3_file base;
    sqlite3_file* pReal;
};

sqlite3_file* Real(sqlite3_file* p)
{
    return reinterpret_cast<SFile*>(p)->pReal;
}

int Close(sqlite3_file* p)
{
    return Real(p)->pMethods->xClose(Real(p));
}
int Read(sqlite3_file* p, void* pBuf, int n, sqlite3_int64 nOfs)
{
    return Real(p)->pMethods->xRead(Real(p), pBuf, n, nOfs);
}
int Write(sqlite3_file* p, const void* pBuf, int n, sqlite3_int64 nOfs)
{
    return Real(p)->pMethods->xWrite(Real(p), pBuf, n, nOfs);
}
int Truncate(sqlite3_file* p, sqlite3_int64 n)
{
    return Real(p)->pMethods->xTruncate(Real(p), n);
}
int Sync(sqlite3_file* p, int nFlags)
{
    // Called before the real flush, so at this point the written data may not yet be on disk.
    g_f_DurablePoint("engine flush");
    return Real(p)->pMethods->xSync(Real(p), nFlags);
}
int FileSize(sqlite3_file* p, sqlite3_int64* pn)
{
    return Real(p)->pMethods->xFileSize(Real(p), pn);
}
int Lock(sqlite3_file* p, int n)
{
    return Real(p)->pMethods->xLock(Real(p), n);
}
int Unlock(sqlite3_file* p, int n)
{
    return Real(p)->pMethods->xUnlock(Real(p), n);
}
int CheckReservedLock(sqlite3_file* p, int* pn)
{
    return Real(p)->pMethods->xCheckReservedLock(Real(p), pn);
}
int FileControl(sqlite3_file* p, int op, void* pArg)
{
    return Real(p)->pMethods->xFileControl(Real(p), op, pArg);
}
int SectorSize(sqlite3_file* p)
{
    return Real(p)->pMethods->xSectorSize(Real(p));
}
int DeviceCharacteristics(sqlite3_file* p)
{
    return Real(p)->pMethods->xDeviceCharacteristics(Real(p));
}
int ShmMap(sqlite3_file* p, int i, int n, int b, void volatile** pp)
{
    return Real(p)->pMethods->xShmMap(Real(p), i, n, b, pp);
}
int ShmLock(sqlite3_file* p, int o, int n, int f)
{
    return Real(p)->pMethods->xShmLock(Real(p), o, n, f);
}
void ShmBarrier(sqlite3_file* p)
{
    Real(p)->pMethods->xShmBarrier(Real(p));
}
int ShmUnmap(sqlite3_file* p, int b)
{
    return Real(p)->pMethods->xShmUnmap(Real(p), b);
}
int Fetch(sqlite3_file* p, sqlite3_int64 o, int n, void** pp)
{
    return Real(p)->pMethods->xFetch(Real(p), o, n, pp);
}
int Unfetch(sqlite3_file* p, sqlite3_int64 o, void* pv)
{
    return Real(p)->pMethods->xUnfetch(Real(p), o, pv);
}

// Version 3 tells the engine that every entry through Fetch and Unfetch is filled in; each one
// forwards to the real file.
const sqlite3_io_methods s_oMethods = {3,
                                       Close,
                                       Read,
                                       Write,
                                       Truncate,
                                       Sync,
                                       FileSize,
                                       Lock,
                                       Unlock,
                                       CheckReservedLock,
                                       FileControl,
                                       SectorSize,
                                       DeviceCharacteristics,
                                       ShmMap,
                                       ShmLock,
                                       ShmBarrier,
                                       ShmUnmap,
                                       Fetch,
                                       Unfetch};

int Open(sqlite3_vfs*, const char* zName, sqlite3_file* pFile, int nFlags, int* pOutFlags)
{
    SFile* p = reinterpret_cast<SFile*>(pFile);
    // The real file object lives in the bytes after this header, which the enlarged szOsFile set
    // aside.
    p->pReal = reinterpret_cast<sqlite3_file*>(p + 1);
    const int rc = s_pReal->xOpen(s_pReal, zName, p->pReal, nFlags, pOutFlags);
    // Without methods the engine will not close the file; neither may we.
    p->base.pMethods = p->pReal->pMethods ? &s_oMethods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs*, const char* zName, int bSyncDir)
{
    // Runs before the real delete, while the file is still present.
    g_f_DurablePoint("engine removal");
    return s_pReal->xDelete(s_pReal, zName, bSyncDir);
}
}  // namespace

void InstallSyncHookVfs()
{
    s_pReal = sqlite3_vfs_find(nullptr);
    s_oShim = *s_pReal;
    s_oShim.zName = "vh-sync-hook";
    // Room for the header plus the real layer's own file object: on a 64-bit build SFile is two
    // pointers, 16 bytes, so a real size of 120 becomes 136.
    s_oShim.szOsFile = static_cast<int>(sizeof(SFile)) + s_pReal->szOsFile;
    s_oShim.xOpen = Open;
    s_oShim.xDelete = Delete;
    // Everything else (access, full paths, randomness, time) is the real layer's.
    s_oShim.pAppData = s_pReal->pAppData;
    // The 1 makes this layer the default, so connections opened without naming a layer use it.
    sqlite3_vfs_register(&s_oShim, 1);
}
