#pragma once
// The embedded storage: one data folder. Accounts and the list of stored safes live in
// accounts.db (SQLite); the safes of account N are their two files, DBGUID.dat and
// DBGUID.base, in safes/N/. A pair of files is replaced through a journal (DBGUID.journal)
// that a later lease finishes, so a crash never leaves a new info file beside an old
// database. DBGUID.lock serialises the callers of one safe, also across processes.
#include <memory>
#include <mutex>

#include "dbipp/Dbh.h"
#include "service/vhServiceStorage.h"

namespace DBIpp {
class CDBDpp;
}

class CvhFolderStorage : public IvhServiceStorage {
public:
    // Opens (creating when missing) the data folder and accounts.db. Raises
    // std::runtime_error or DBIpp::CEx when it cannot.
    explicit CvhFolderStorage(const std::string& sDataDir);
    ~CvhFolderStorage() override;

    bool AddAccount(const std::string& sName, const std::string& sEmail,
                    const std::string& sPasswdHash) override;
    bool FindAccount(const std::string& sEmail, SvhAccount* pAccount) override;
    void SetPasswordHash(int64_t nAccount, const std::string& sHash) override;
    void SetTempPassword(int64_t nAccount, const std::string& sHash, int64_t nUntil) override;
    std::vector<SvhStoredSafe> ListSafes(int64_t nAccount) override;
    void NoteSafe(int64_t nAccount, const SvhStoredSafe& oSafe) override;
    std::vector<SvhStoredSafe> SafesWithEmail(const std::string& sEmail) override;
    std::unique_ptr<IvhSafeLease> LeaseSafe(int64_t nAccount, const std::string& sDbguid) override;

private:
    std::string m_sDataDir;
    std::unique_ptr<DBIpp::CDBDpp> m_pDriver;
    DBIpp::CDbh m_oDbh;
    std::mutex m_oDbLock;  // one connection, one caller at a time
};
