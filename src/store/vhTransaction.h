#pragma once
// The one way to group writes to a safe.
//
//     CvhTransaction oTx;          // BEGIN IMMEDIATE, or a savepoint inside an open one
//     ... reads and writes ...
//     oTx.Commit();                // without it the destructor takes everything back
//
// The outermost transaction on a handle begins IMMEDIATE: it takes the write lock at
// once, waiting up to the handle's busy time-out for another writer to finish. A plain
// BEGIN would take the lock only at the first write, and SQLite cannot wait on that
// upgrade (it fails at once to avoid a deadlock), so concurrent writers would fail or
// lose updates. Because the lock is held from the start, whatever a transaction reads
// before it writes is still true when it commits: read-modify-write belongs inside.
//
// An inner transaction is a savepoint, so any store operation may open one whether or not
// its caller holds one; rolling it back undoes only its own part.
//
// Used by one thread at a time per handle, like the handle itself.
#include <string>

namespace DBIpp {
class CDbh;
}

class CvhTransaction {
public:
    // Begins on pDbh (null: the open safe's handle g_oDbh). Raises DBIpp::CEx when the
    // write lock cannot be had within the busy time-out, or the database cannot be
    // written (a changed key, a read-only file).
    explicit CvhTransaction(DBIpp::CDbh* pDbh = nullptr);
    CvhTransaction(const CvhTransaction&) = delete;
    CvhTransaction& operator=(const CvhTransaction&) = delete;
    // Rolls back unless committed; never throws.
    ~CvhTransaction();

    // Commits (outermost) or releases the savepoint (inner). Raises DBIpp::CEx when the
    // commit fails; the transaction is then still open and the destructor rolls it back.
    // A second call raises vhExStd.
    void Commit();
    // Takes everything back now; quiet, and the destructor does nothing more.
    void Rollback();

    // True for the outermost transaction on its handle.
    bool IsOutermost() const { return m_nDepth == 0; }
    // How many transactions are open on the handle (0: none).
    static int Depth(const DBIpp::CDbh* pDbh = nullptr);

private:
    DBIpp::CDbh& m_oDbh;
    int m_nDepth = 0;  // 0 for the outermost
    std::string m_sSavepoint;
    bool m_bOpen = false;
};
