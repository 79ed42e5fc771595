/*
 * Keeps the service's accounts and the safes they store under one data folder: accounts.db, an
 * SQLite database with the accounts and each account's list of safes, and a folder per account
 * under safes where each safe is a pair of files. Every database method holds m_oDbLock for its
 * whole statement, so calls from several threads take turns on the one connection. A lease from
 * LeaseSafe locks one safe while it lives and reads or writes its info file and database together.
 * A journal decides which pair is current, and each new lease first finishes any journal left
 * behind.
 */
#include "service/vhFolderStorage.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cctype>
#include <stdexcept>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "platform/vhOsFiles.h"
#include "store/vhAtomicFile.h"

namespace {
wxString W(const std::string& s)
{
    return wxString::FromUTF8(s);
}

// Emails compare without regard to case through this: email_key and the safes' email columns hold
// its result, and every lookup lowers its argument the same way. Each char is cast to unsigned
// char so that tolower never gets a negative value.
std::string Lower(const std::string& s)
{
    std::string r;
    for (unsigned char c : s)
        r += static_cast<char>(std::tolower(c));
    return r;
}

// Parameters count from 1, matching the ?1 to ?7 in the statements.
void Bind(DBIpp::CSth& oSth, int n, const std::string& s)
{
    oSth.BindText(n, s.data(), static_cast<int>(s.size()));
}

// An empty file gives an empty string without any read; a negative length or a short read throws.
std::string ReadWhole(const std::string& sPath)
{
    wxFFile oFile(W(sPath), "rb");
    if (!oFile.IsOpened())
        throw std::runtime_error("Can not open stored file");
    const wxFileOffset nLen = oFile.Length();
    std::string s(nLen > 0 ? static_cast<size_t>(nLen) : 0, '\0');
    if (nLen < 0 || (nLen > 0 && oFile.Read(&s[0], s.size()) != s.size()))
        throw std::runtime_error("Can not read stored file");
    return s;
}

SvhStoredSafe SafeOf(const DBIpp::CRow& r)
{
    return {r.GetString("dbguid"), r.GetString("name"),   r.GetString("owner"),
            r.GetString("email"),  r.GetString("email2"), r.GetString("hint")};
}

class CFolderLease : public IvhSafeLease {
public:
    CFolderLease(const std::string& sDir, const std::string& sDbguid)
        : m_sDir(sDir), m_sBase(sDir + "/" + sDbguid)
    {
        // Missing parent folders are made too, readable by the owner only.
        if (!wxFileName::DirExists(W(sDir)) && !wxFileName::Mkdir(W(sDir), 0700, wxPATH_MKDIR_FULL))
            throw std::runtime_error("Can not create the account's folder");
        // The lock comes before FinishJournal, so two leases never move the same journal's files
        // at once.
        if (!m_oLock.Lock(W(m_sBase + ".lock"), true, true))
            throw std::runtime_error("Can not lock the safe");
        FinishJournal();
    }

    // A safe with only one of its two files counts as absent.
    bool Exists() override
    {
        return wxFileName::FileExists(W(InfoPath())) && wxFileName::FileExists(W(DatabasePath()));
    }
    void Read(std::string* pInfo, std::string* pDatabase) override
    {
        *pInfo = ReadWhole(InfoPath());
        *pDatabase = ReadWhole(DatabasePath());
    }
    void Write(const std::string& sInfo, const std::string& sDatabase) override
    {
        // Both new files are made whole beside the old ones first; the journal that names
        // them is the one step that decides between the old pair and the new one.
        wxString sTempDb, sTempInfo;
        try {
            sTempDb = WriteTemp(DatabasePath(), sDatabase);
            sTempInfo = WriteTemp(InfoPath(), sInfo);
            // The journal holds the two temporary names without their folder, one per line,
            // database first; once it is written, the new pair wins even if the moves below are
            // cut short.
            CvhAtomicFile::WriteAll(
                W(Journal()), wxFileName(sTempDb).GetFullName().ToStdString(wxConvUTF8) + "\n" +
                                  wxFileName(sTempInfo).GetFullName().ToStdString(wxConvUTF8) +
                                  "\n");
        } catch (...) {
            // Temporary files made before the failure are removed; with no journal written, the
            // old pair stays current.
            for (const wxString& s : {sTempDb, sTempInfo})
                if (!s.empty())
                    wxRemoveFile(s);
            throw;
        }
        FinishJournal();
    }
    std::string InfoPath() override { return m_sBase + ".dat"; }
    std::string DatabasePath() override { return m_sBase + ".base"; }

private:
    std::string Journal() const { return m_sBase + ".journal"; }

    // Returns the path of the temporary file rather than putting it in place; the journal names
    // that file and FinishJournal moves it.
    static wxString WriteTemp(const std::string& sTarget, const std::string& sBytes)
    {
        CvhAtomicFile oFile(W(sTarget));
        oFile.Write(sBytes.data(), sBytes.size());
        oFile.Release();
        return oFile.GetTempPath();
    }

    // Moves the files a journal names into place (database first, then info file), then
    // removes the journal. A journal whose files were moved already only goes.
    void FinishJournal()
    {
        if (!wxFileName::FileExists(W(Journal())))
            return;
        const std::string sText = ReadWhole(Journal());
        // For "a\nb\n", n1 is 1 and n2 is 3, which gives the names "a" and "b". With fewer than
        // two newlines nothing is moved and the journal is only removed.
        const size_t n1 = sText.find('\n');
        const size_t n2 = n1 == std::string::npos ? n1 : sText.find('\n', n1 + 1);
        if (n2 != std::string::npos) {
            const std::string aTemp[2] = {sText.substr(0, n1), sText.substr(n1 + 1, n2 - n1 - 1)};
            const std::string aTarget[2] = {DatabasePath(), InfoPath()};
            // A file that is already gone was moved by an earlier run, so it is skipped; this is
            // how a journal that is already done just goes.
            for (int i = 0; i < 2; ++i) {
                // Only a bare name in this folder is followed.
                if (aTemp[i].empty() || aTemp[i].find('/') != std::string::npos ||
                    !CvhAtomicFile::IsTempName(W(aTemp[i])))
                    continue;
                const wxString sTemp = W(m_sDir + "/" + aTemp[i]);
                if (wxFileName::FileExists(sTemp) && !wxRenameFile(sTemp, W(aTarget[i]), true))
                    throw std::runtime_error("Can not move a stored file into place");
            }
        }
        // The folder is synced before the journal is removed, so the renames reach the disk first.
        // It is synced again so that the removal lasts too.
        g_f_OsSyncFolder(W(m_sDir));
        wxRemoveFile(W(Journal()));
        g_f_OsSyncFolder(W(m_sDir));
    }

    std::string m_sDir;
    std::string m_sBase;
    CvhOsFileLock m_oLock;
};
}  // namespace

// Creates the safes folder and both tables when they are missing. The busy_timeout makes a locked
// database wait up to 10000 ms before a statement fails.
CvhFolderStorage::CvhFolderStorage(const std::string& sDataDir)
    : m_sDataDir(sDataDir), m_pDriver(std::make_unique<DBIpp::CDBDpp_sqlite3>())
{
    const wxString sSafes = W(sDataDir + "/safes");
    if (!wxFileName::DirExists(sSafes) && !wxFileName::Mkdir(sSafes, 0700, wxPATH_MKDIR_FULL))
        throw std::runtime_error("Can not create " + sDataDir + "/safes");
    m_oDbh.Connect(m_pDriver.get(), "localhost", sDataDir + "/accounts.db", "", "", 0);
    m_oDbh.Do("PRAGMA busy_timeout = 10000;");
    m_oDbh.Do(
        "create table if not exists accounts (id integer primary key, name text not null, "
        "email text not null, email_key text not null unique, passwd_hash text not null, "
        "temp_hash text not null default '', temp_until integer not null default 0, "
        "created text not null default (datetime('now')));");
    m_oDbh.Do(
        "create table if not exists safes (account_id integer not null, dbguid text not null, "
        "name text, owner text, email text, email2 text, hint text, "
        "primary key (account_id, dbguid));");
    m_oDbh.Do("create index if not exists safes_email on safes (email);");
    m_oDbh.Do("create index if not exists safes_email2 on safes (email2);");
}

CvhFolderStorage::~CvhFolderStorage()
{
    m_oDbh.Disconnect();
}

// Because email_key is unique, insert or ignore adds nothing for an email already known in any
// case. Execute's count is then 0, and the result is false.
bool CvhFolderStorage::AddAccount(const std::string& sName, const std::string& sEmail,
                                  const std::string& sPasswdHash)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    DBIpp::CSthPtr p(
        m_oDbh.Prepare("insert or ignore into accounts (name, email, email_key, passwd_hash) "
                       "values (?1, ?2, ?3, ?4);"));
    Bind(*p, 1, sName);
    Bind(*p, 2, sEmail);
    Bind(*p, 3, Lower(sEmail));
    Bind(*p, 4, sPasswdHash);
    return p->Execute() == 1;
}

// Matches on the lowered email. An empty temp_until reads as 0, and stoll throws on any other text
// that is not a number.
bool CvhFolderStorage::FindAccount(const std::string& sEmail, SvhAccount* pAccount)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    DBIpp::CSthPtr p(
        m_oDbh.Prepare("select id, name, email, passwd_hash, temp_hash, temp_until from accounts "
                       "where email_key=?1;"));
    Bind(*p, 1, Lower(sEmail));
    const DBIpp::CRow* r = p->Fetch();
    if (!r)
        return false;
    pAccount->nId = std::stoll(r->GetString("id"));
    pAccount->sName = r->GetString("name");
    pAccount->sEmail = r->GetString("email");
    pAccount->sPasswdHash = r->GetString("passwd_hash");
    pAccount->sTempHash = r->GetString("temp_hash");
    const std::string sUntil = r->GetString("temp_until");
    pAccount->nTempUntil = sUntil.empty() ? 0 : std::stoll(sUntil);
    return true;
}

// A new password also clears any temporary one and its expiry.
void CvhFolderStorage::SetPasswordHash(int64_t nAccount, const std::string& sHash)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    DBIpp::CSthPtr p(m_oDbh.Prepare(
        "update accounts set passwd_hash=?1, temp_hash='', temp_until=0 where id=?2;"));
    Bind(*p, 1, sHash);
    p->BindInt64(2, nAccount);
    p->Execute();
}

// Leaves the main hash alone, so both hashes are stored until SetPasswordHash clears the temporary
// one.
void CvhFolderStorage::SetTempPassword(int64_t nAccount, const std::string& sHash, int64_t nUntil)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    DBIpp::CSthPtr p(
        m_oDbh.Prepare("update accounts set temp_hash=?1, temp_until=?2 where id=?3;"));
    Bind(*p, 1, sHash);
    p->BindInt64(2, nUntil);
    p->BindInt64(3, nAccount);
    p->Execute();
}

// Ordered by rowid, so safes come back in the order they were first noted.
std::vector<SvhStoredSafe> CvhFolderStorage::ListSafes(int64_t nAccount)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    DBIpp::CSthPtr p(
        m_oDbh.Prepare("select dbguid, name, owner, email, email2, hint from safes where "
                       "account_id=?1 order by rowid;"));
    p->BindInt64(1, nAccount);
    std::vector<SvhStoredSafe> a;
    while (const DBIpp::CRow* r = p->Fetch())
        a.push_back(SafeOf(*r));
    return a;
}

// The update runs first; if it changed one row the safe was known and its place stays. Otherwise
// the insert adds it at the end. Both addresses are stored lowered so that SafesWithEmail finds
// them.
void CvhFolderStorage::NoteSafe(int64_t nAccount, const SvhStoredSafe& o)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    // Updated in place when known, so the list keeps the order of first storing.
    for (const char* szSql :
         {"update safes set name=?3, owner=?4, email=?5, email2=?6, hint=?7 "
          "where account_id=?1 and dbguid=?2;",
          "insert or ignore into safes (account_id, dbguid, name, owner, email, email2, hint) "
          "values (?1, ?2, ?3, ?4, ?5, ?6, ?7);"}) {
        DBIpp::CSthPtr p(m_oDbh.Prepare(szSql));
        p->BindInt64(1, nAccount);
        Bind(*p, 2, o.sDbguid);
        Bind(*p, 3, o.sName);
        Bind(*p, 4, o.sOwner);
        Bind(*p, 5, Lower(o.sEmail));
        Bind(*p, 6, Lower(o.sEmail2));
        Bind(*p, 7, o.sHint);
        if (p->Execute() == 1)
            return;
    }
}

// A safe matches when either of its two addresses equals the lowered argument.
std::vector<SvhStoredSafe> CvhFolderStorage::SafesWithEmail(const std::string& sEmail)
{
    std::lock_guard<std::mutex> oLock(m_oDbLock);
    DBIpp::CSthPtr p(m_oDbh.Prepare(
        "select dbguid, name, owner, email, email2, hint from safes where email=?1 or email2=?1;"));
    Bind(*p, 1, Lower(sEmail));
    std::vector<SvhStoredSafe> a;
    while (const DBIpp::CRow* r = p->Fetch())
        a.push_back(SafeOf(*r));
    return a;
}

// Each account has its own folder named by its number; for account 7 and dbguid "g" the files are
// <data>/safes/7/g.dat and g.base.
std::unique_ptr<IvhSafeLease> CvhFolderStorage::LeaseSafe(int64_t nAccount,
                                                          const std::string& sDbguid)
{
    return std::make_unique<CFolderLease>(m_sDataDir + "/safes/" + std::to_string(nAccount),
                                          sDbguid);
}
