#include "store/vhTransaction.h"

#include <map>
#include <mutex>

#include "dbipp/Dbh.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhSafe.h"

namespace {
// Open transactions per handle. A handle is used by one thread at a time, but the UI and
// a sync worker may each hold their own, so the table itself is guarded.
std::mutex& DepthMutex()
{
    static std::mutex m;
    return m;
}

std::map<const DBIpp::CDbh*, int>& Depths()
{
    static std::map<const DBIpp::CDbh*, int> m;
    return m;
}

int Enter(const DBIpp::CDbh* pDbh)
{
    std::lock_guard<std::mutex> lock(DepthMutex());
    return Depths()[pDbh]++;
}

void Leave(const DBIpp::CDbh* pDbh)
{
    std::lock_guard<std::mutex> lock(DepthMutex());
    auto it = Depths().find(pDbh);
    if (it != Depths().end() && --it->second <= 0)
        Depths().erase(it);
}
}  // namespace

CvhTransaction::CvhTransaction(DBIpp::CDbh* pDbh) : m_oDbh(g_f_Dbh(pDbh))
{
    m_nDepth = Enter(&m_oDbh);
    try {
        if (m_nDepth == 0) {
            m_oDbh.Do("BEGIN IMMEDIATE;\n");
        } else {
            m_sSavepoint = "vh_tx" + std::to_string(m_nDepth);
            m_oDbh.Do("SAVEPOINT " + m_sSavepoint + ";\n");
        }
    } catch (const std::exception& e) {
        Leave(&m_oDbh);
        // The open safe's file no longer takes the key it was opened with: another
        // program changed its password. The engine's own words would not tell the user.
        if (m_nDepth == 0 && &m_oDbh == &g_oDbh && g_pGlobals && g_pGlobals->m_pCurSafeInfo &&
            g_f_IsKeyChangedError(e))
            throw vhExStd(g_szKeyChangedMessage);
        throw;
    }
    m_bOpen = true;
}

CvhTransaction::~CvhTransaction()
{
    if (m_bOpen)
        Rollback();
}

void CvhTransaction::Commit()
{
    if (!m_bOpen)
        throw vhExStd("CvhTransaction::Commit: the transaction is not open");
    m_oDbh.Do(m_nDepth == 0 ? std::string("COMMIT;\n") : "RELEASE " + m_sSavepoint + ";\n");
    m_bOpen = false;
    Leave(&m_oDbh);
}

void CvhTransaction::Rollback()
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    try {
        // A savepoint rolled back stays open until released.
        m_oDbh.Do(m_nDepth == 0
                      ? std::string("ROLLBACK;\n")
                      : "ROLLBACK TO " + m_sSavepoint + ";\nRELEASE " + m_sSavepoint + ";\n");
    } catch (const std::exception&) {
        // SQLite may already have rolled back on its own (a full disk, an I/O error); a
        // failure here must not hide the error that brought us here.
    }
    Leave(&m_oDbh);
}

int CvhTransaction::Depth(const DBIpp::CDbh* pDbh)
{
    std::lock_guard<std::mutex> lock(DepthMutex());
    auto it = Depths().find(pDbh ? pDbh : &g_oDbh);
    return it == Depths().end() ? 0 : it->second;
}
