/*
 * Turns one request document into one answer document. Answer dispatches on the Function field.
 * Account calls check the login through Login and its limiter. Safe calls also lease the safe's
 * files and, under the process-wide store lock, open the stored copy with the caller's password.
 * Failures travel as exceptions: CCallError and SNotEqPasswd reach the caller with their text,
 * while other exceptions give only a general message, and Answer also marks the call's own result
 * field bad. Release files and the version text come from the releases folder, and each file is
 * signed when a key is loaded.
 */
#include "service/vhServiceCalls.h"

#include <openssl/rand.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <ctime>
#include <iostream>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>

#include "platform/vhOsProcess.h"
#include "service/vhPasswordHash.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "store/vhSchemaUpgrade.h"
#include "strata/FileMem.h"
#include "strata/TextUtil.h"
#include "sync/vhSyncCopy.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncRows.h"
#include "sync/vhSyncSql.h"
#include "sync/vhWebProtocol.h"

using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;

namespace {
// A failure told to the caller as it stands.
class CCallError : public std::runtime_error {
public:
    // Answer sends this text unchanged; any other std::exception is logged and replaced by a
    // general message.
    explicit CCallError(const std::string& s) : std::runtime_error(s) {}
};

// The stored safe is held under another password than the caller's.
struct SNotEqPasswd {
    // Not derived from std::exception, so only its own catch in Answer sees it. That catch sends
    // the remote password hash and hint back to the caller.
    std::string sSha;
    std::string sHint;
};

const char* const kWrongLogin = "Wrong e-mail or password";
const char* const kTooManyLogins = "Too many failed logins; try again later";
const char* const kNoSafe = "Safe not found";
const char* const kBadSafeId = "Bad safe id";

// Longest texts taken into an account.
constexpr size_t kMaxNameLen = 200;
constexpr size_t kMaxEmailLen = 254;
constexpr size_t kMaxPasswdLen = 1024;
// A reminder's password works for a day.
constexpr int64_t kTempPasswordSeconds = 24 * 3600;
// An info file is a few hundred bytes.
constexpr size_t kMaxInfoFile = 64u << 10;
// vh_conf keys that belong to one copy of a safe and never travel.
const std::set<std::string> kLocalConfKeys = {"dbguid", "ldbguid", "k", "version_vh_db"};

// The store and the sync engine keep process-wide state (the SQL buffer, the counters, the
// log target): every use of them goes through this lock.
std::mutex g_oStoreLock;

// Collects what the engine logs during one call, so a failure can be told to its caller.
class CCallLog : public IvhSyncTarget {
public:
    // Installs itself as the engine's log target for its lifetime and restores the previous target
    // when destroyed. Nested logs must therefore end in reverse order of creation, which holds for
    // scoped locals under g_oStoreLock.
    CCallLog() { m_pOld = g_f_Sync_SetTarget(this); }
    ~CCallLog() override { g_f_Sync_SetTarget(m_pOld); }
    void SyncLog(const std::string& sText, bool) override
    {
        m_sText += (m_sText.empty() ? "" : "\n") + sText;
    }
    void SyncRange(int) override {}
    void SyncPos(int) override {}
    const std::string& Text() const { return m_sText; }

private:
    IvhSyncTarget* m_pOld;
    std::string m_sText;
};

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::string RandomPassword()
{
    // Each of the 14 random bytes picks one character by its value modulo the alphabet length (the
    // array size less its NUL).
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char b[14];
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("no random bytes");
    std::string s;
    for (unsigned char c : b)
        s += kAlphabet[c % (sizeof kAlphabet - 1)];
    return s;
}

// The info item of a safe file's bytes, or false when they are none.
bool ParseInfo(const std::string& sBytes, CTcpDataTreeItem* pInfo)
{
    if (sBytes.empty() || sBytes.size() > kMaxInfoFile)
        return false;
    try {
        Strata::CFileMem oMem(sBytes.data(), sBytes.size());
        CTcpDataTreeObj oDoc;
        oDoc.Load(oMem, 0);
        const CTcpDataTreeItem* pPacked = oDoc.FindChild("CompressedRoot");
        // The claimed unpacked length is checked before uncompressing, so a small file claiming a
        // huge original is refused without being unpacked. strtoull gives 0 for a missing or
        // non-numeric length.
        if (!pPacked ||
            std::strtoull(pPacked->GetChildText("OrigLen").c_str(), nullptr, 10) > kMaxInfoFile)
            return false;
        // Fails when the packed content does not open with the info-file key.
        if (!oDoc.SetKeyAndUncompress(g_f_SafeInfoKey()))
            return false;
        pInfo->CopyFrom(&oDoc);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The stored safe opened under the caller's password. Raises SNotEqPasswd when the caller
// names another password than the one the safe is held under, CCallError when the password
// does not open it.
std::unique_ptr<CvhSafeCopy> OpenStored(IvhSafeLease& oLease, const SvhWebSafeAuth& oAuth)
{
    CTcpDataTreeItem oInfo;
    g_f_LoadSafeInfo(wxString::FromUTF8(oLease.InfoPath()), &oInfo);
    // The password hash is compared before any key is derived. A caller with a different password
    // therefore learns the stored hash and hint instead of getting a bare refusal.
    if (oAuth.sDbPasswdSha != oInfo.GetChildText("PasswdSha"))
        throw SNotEqPasswd{oInfo.GetChildText("PasswdSha"), oInfo.GetChildText("PasswdHint")};
    std::string sKey;
    CvhWipeOnExit oWipe(sKey);
    try {
        sKey = g_f_Sync_CopyKeyText(oInfo, oAuth.sDbPasswd);
    } catch (const std::exception&) {
        // Any failure to derive the key is reported as a wrong password, hiding the engine's
        // message.
        throw CCallError("Incorrect safe password");
    }
    return std::make_unique<CvhSafeCopy>(oLease.DatabasePath(), sKey);
}

bool SafeEmail(const std::string& s)
{
    if (s.size() > kMaxEmailLen || !Strata::IsValidEmail(s))
        return false;
    // Beyond validity, control characters, space, comma, semicolon, angle brackets, quotes and DEL
    // are refused, since the address goes into mail headers and the mailer's recipient list.
    for (unsigned char c : s)
        if (c <= ' ' || c == ',' || c == ';' || c == '<' || c == '>' || c == '"' || c == '\'' ||
            c == 127)
            return false;
    return true;
}
}  // namespace

struct CvhServiceCalls::SAccountRef {
    int64_t nId;
    std::string sEmail;
};

// Reminders are limited to 3 an hour per e-mail and per address, with the same limiter logic. A
// release key file that exists but cannot be read makes construction throw.
CvhServiceCalls::CvhServiceCalls(IvhServiceStorage& oStorage, CvhMailer& oMailer,
                                 const SvhServiceConfig& oConfig, const std::string& sReleasesDir)
    : m_oStorage(oStorage),
      m_oMailer(oMailer),
      m_oConfig(oConfig),
      m_sReleasesDir(sReleasesDir),
      m_oLogins(oConfig.nMaxFailedLogins, oConfig.nFailWindowSeconds),
      m_oReminders(3, 3600),
      m_pSigner(std::make_unique<CvhReleaseSigner>(oConfig.sReleaseKeyFile))
{
}

CvhServiceCalls::SAccountRef CvhServiceCalls::Login(const std::string& sEmail,
                                                    const std::string& sPasswd,
                                                    const std::string& sAddress)
{
    // Blocked logins are refused before any lookup, so a blocked account costs no hashing.
    if (!m_oLogins.Allowed(sEmail, sAddress))
        throw CCallError(kTooManyLogins);
    SvhAccount oAccount;
    // Over-long input and unknown accounts take about as long as a wrong password and count as a
    // failure. Neither timing nor answer tells whether the account exists.
    if (sEmail.size() > kMaxEmailLen || sPasswd.size() > kMaxPasswdLen ||
        !m_oStorage.FindAccount(sEmail, &oAccount)) {
        g_f_SpendVerifyTime(sPasswd);
        m_oLogins.Failed(sEmail, sAddress);
        throw CCallError(kWrongLogin);
    }
    if (!g_f_VerifyPassword(oAccount.sPasswdHash, sPasswd)) {
        // A reminder's password, used in time, becomes the account's password.
        if (oAccount.nTempUntil > Now() && g_f_VerifyPassword(oAccount.sTempHash, sPasswd)) {
            m_oStorage.SetPasswordHash(oAccount.nId, oAccount.sTempHash);
        } else {
            m_oLogins.Failed(sEmail, sAddress);
            throw CCallError(kWrongLogin);
        }
    }
    m_oLogins.Succeeded(sEmail);
    return {oAccount.nId, oAccount.sEmail};
}

void CvhServiceCalls::Answer(const CTcpDataTreeObj& oRequest, const std::string& sAddress,
                             CTcpDataTreeObj* pAnswer)
{
    CTcpDataTreeItem& oAns = *pAnswer;
    const std::string sFunction = oRequest.GetChildText("Function");
    try {
        if (sFunction == vhWeb::kGetUserSafes)
            GetUserSafes(oRequest, sAddress, oAns);
        else if (sFunction == vhWeb::kGetPackSafe)
            GetPackSafe(oRequest, sAddress, oAns);
        else if (sFunction == vhWeb::kRegNewUser)
            RegNewUser(oRequest, oAns);
        else if (sFunction == vhWeb::kPasswdRemindUser)
            PasswdRemindUser(oRequest, sAddress, oAns);
        else if (sFunction == vhWeb::kPasswdRemindSafe)
            PasswdRemindSafe(oRequest, sAddress, oAns);
        else if (sFunction == vhWeb::kGetAllRowsMapInfo || sFunction == vhWeb::kSendRowsForSave ||
                 sFunction == vhWeb::kGetRowsFromTab || sFunction == vhWeb::kSendPackSafe)
            SafeCall(sFunction, oRequest, sAddress, oAns);
        else if (sFunction == vhWeb::kCheckUpdatesAndStatus)
            CheckUpdates(oAns);
        else if (sFunction == vhWeb::kGetNewVersionBinFiles)
            GetProgramFiles(oAns);
        else
            throw CCallError("Unknown function");
        // Handlers that set no Status of their own are reported as OK. SafeCall sets Status itself
        // for an absent safe.
        if (oAns.GetChildText("Status").empty()) {
            oAns.SetChildText("Status", vhWeb::kOk);
            oAns.SetChildText("Mess", "");
        }
        return;
    } catch (const CCallError& e) {
        // The partial answer is cleared so that no half-built data from the failed handler reaches
        // the caller.
        oAns.Clear();
        oAns.SetName("Root");
        oAns.SetChildText("Status", vhWeb::kBad);
        oAns.SetChildText("Mess", e.what());
    } catch (const SNotEqPasswd& o) {
        oAns.Clear();
        oAns.SetName("Root");
        oAns.SetChildText("Status", vhWeb::kBad);
        oAns.SetChildText("Mess", vhWeb::kNotEqPasswdSha);
        oAns.SetChildText("PasswdShaRemote", o.sSha);
        oAns.SetChildText("PasswdHintRemote", o.sHint);
        // Returns early so the result fields below are not added for a password mismatch.
        return;
    } catch (const std::exception& e) {
        // Details go to the operator's log, not to the caller.
        std::cerr << "vhService: " << sFunction << " from " << sAddress << ": " << e.what() << "\n";
        oAns.Clear();
        oAns.SetName("Root");
        oAns.SetChildText("Status", vhWeb::kBad);
        oAns.SetChildText("Mess", "The service could not complete the call");
    }
    // Calls with a result field of their own say so there as well.
    if (sFunction == vhWeb::kRegNewUser) {
        oAns.SetChildText("RegNewUserResult", vhWeb::kBad);
        oAns.SetChildText("ErrMess", oAns.GetChildText("Mess"));
    } else if (sFunction == vhWeb::kPasswdRemindUser || sFunction == vhWeb::kPasswdRemindSafe) {
        oAns.SetChildText("PasswdRemindResult", vhWeb::kBad);
    } else if (sFunction == vhWeb::kCheckUpdatesAndStatus) {
        oAns.SetChildText("CheckUpdateResult", vhWeb::kBad);
    } else if (sFunction == vhWeb::kSendPackSafe) {
        oAns.SetChildText("StorySafeFiles", vhWeb::kBad);
    }
}

void CvhServiceCalls::GetUserSafes(const CTcpDataTreeItem& oReq, const std::string& sAddress,
                                   CTcpDataTreeItem& oAns)
{
    const SvhWebAccount oLogin = g_f_Web_ReadAccount(oReq);
    const SAccountRef oAccount = Login(oLogin.sEmail, oLogin.sPasswd, sAddress);
    CTcpDataTreeItem* pSafes = oAns.AddChild("Safes");
    // Each stored safe becomes Safe/dat with name, owner and dbguid. An account without safes gets
    // an empty Safes element.
    for (const SvhStoredSafe& o : m_oStorage.ListSafes(oAccount.nId)) {
        CTcpDataTreeItem* pDat = pSafes->AddChild("Safe")->AddChild("dat");
        pDat->SetChildText("name", o.sName);
        pDat->SetChildText("owner", o.sOwner);
        pDat->SetChildText("dbguid", o.sDbguid);
    }
}

void CvhServiceCalls::GetPackSafe(const CTcpDataTreeItem& oReq, const std::string& sAddress,
                                  CTcpDataTreeItem& oAns)
{
    const SvhWebAccount oLogin = g_f_Web_ReadAccount(oReq);
    const SAccountRef oAccount = Login(oLogin.sEmail, oLogin.sPasswd, sAddress);
    const std::string sSafeId = oReq.GetChildText("SafeId");
    // The id names the safe's files, so only plain ids get through, and that check comes before
    // any lease is taken.
    if (!g_f_IsPlainSafeId(sSafeId))
        throw CCallError(kBadSafeId);
    std::string sInfo, sDatabase;
    {
        std::unique_ptr<IvhSafeLease> pLease = m_oStorage.LeaseSafe(oAccount.nId, sSafeId);
        if (!pLease->Exists())
            throw CCallError(kNoSafe);
        pLease->Read(&sInfo, &sDatabase);
    }
    CTcpDataTreeItem* pFiles = oAns.AddChild("BinFiles");
    pFiles->SetChildBinary("SafeFile", static_cast<int>(sInfo.size()), sInfo.data());
    pFiles->SetChildBinary("BaseFile", static_cast<int>(sDatabase.size()), sDatabase.data());
}

void CvhServiceCalls::RegNewUser(const CTcpDataTreeItem& oReq, CTcpDataTreeItem& oAns)
{
    std::string sName = oReq.GetChildText("name");
    std::string sEmail = oReq.GetChildText("email");
    const std::string sPasswd = oReq.GetChildText("passwd");
    // Trimming comes before the checks, so a name of spaces counts as empty and the stored e-mail
    // has no outer blanks.
    Strata::Trim(sName);
    Strata::Trim(sEmail);
    if (sName.empty())
        throw CCallError("Give your name");
    if (sName.size() > kMaxNameLen)
        throw CCallError("The name may have at most 200 characters");
    if (!SafeEmail(sEmail))
        throw CCallError("Check the e-mail address");
    // The bounds are in bytes, so a multi-byte character counts more than once.
    if (sPasswd.size() < static_cast<size_t>(vhWeb::kMinAccountPasswd) ||
        sPasswd.size() > kMaxPasswdLen)
        throw CCallError("The password must have at least 3 characters");
    if (!m_oStorage.AddAccount(sName, sEmail, g_f_HashPassword(sPasswd)))
        throw CCallError("An account with this e-mail exists already");
    oAns.SetChildText("RegNewUserResult", vhWeb::kOk);
    oAns.SetChildText("ErrMess", "");
}

void CvhServiceCalls::PasswdRemindUser(const CTcpDataTreeItem& oReq, const std::string& sAddress,
                                       CTcpDataTreeItem& oAns)
{
    std::string sEmail = oReq.GetChildText("email");
    Strata::Trim(sEmail);
    if (!SafeEmail(sEmail))
        throw CCallError("Check the e-mail address");
    // The answer is the same whether the account exists or not.
    const char* const kSent =
        "If an account with this e-mail exists, a message has been sent to it";
    // The OK answer is set before any check, so a limited, unknown or known address all get the
    // same reply.
    oAns.SetChildText("PasswdRemindResult", vhWeb::kOk);
    oAns.SetChildText("Mess", kSent);
    if (!m_oReminders.Allowed(sEmail, sAddress))
        return;
    // Each reminder, sent or not, counts against the limiter, so only the first three an hour per
    // e-mail or address reach the lookup.
    m_oReminders.Failed(sEmail, sAddress);
    SvhAccount oAccount;
    if (!m_oStorage.FindAccount(sEmail, &oAccount))
        return;
    // Only a hash of the password is kept, so it cannot be sent: a new one is, which works
    // beside the old one for a day and replaces it when it is first used.
    const std::string sTemp = RandomPassword();
    // The temporary hash lasts 24 hours from now; Login accepts it only while nTempUntil is later
    // than the current time.
    m_oStorage.SetTempPassword(oAccount.nId, g_f_HashPassword(sTemp), Now() + kTempPasswordSeconds);
    // The mailer's result is ignored, since the caller already has its answer.
    m_oMailer.Send({oAccount.sEmail}, "Your Varnholt web account",
                   "A password was asked for the Varnholt web account " + oAccount.sEmail +
                       ".\r\n\r\nNew password: " + sTemp +
                       "\r\n\r\nIt works for 24 hours. Your old password keeps working until "
                       "the new one is used for the first time.\r\nIf you did not ask for it, "
                       "ignore this message.");
}

void CvhServiceCalls::PasswdRemindSafe(const CTcpDataTreeItem& oReq, const std::string& sAddress,
                                       CTcpDataTreeItem& oAns)
{
    const std::string sHint = oReq.GetChildText("PasswdHint");
    oAns.SetChildText("PasswdRemindResult", vhWeb::kOk);
    oAns.SetChildText("Mess", "");
    // The hint goes only to the addresses a stored safe with that very hint carries, never
    // to an address the request makes up.
    std::set<std::string> aSent;
    // Both e-mail fields are looked up. A safe found through both is mailed once, because aSent is
    // keyed by dbguid.
    for (const char* szField : {"email", "email2"}) {
        std::string sEmail = oReq.GetChildText(szField);
        Strata::Trim(sEmail);
        // An empty hint sends nothing, and each tried address counts against the reminder limiter.
        if (sHint.empty() || !SafeEmail(sEmail) || !m_oReminders.Allowed(sEmail, sAddress))
            continue;
        m_oReminders.Failed(sEmail, sAddress);
        for (const SvhStoredSafe& o : m_oStorage.SafesWithEmail(sEmail)) {
            if (o.sHint != sHint || !aSent.insert(o.sDbguid).second)
                continue;
            std::vector<std::string> aTo;
            // Recipients are the safe's own stored addresses. If neither is valid, Send gets an
            // empty list and returns false.
            for (const std::string& s : {o.sEmail, o.sEmail2})
                if (SafeEmail(s))
                    aTo.push_back(s);
            m_oMailer.Send(aTo, "Password hint of your safe " + o.sName,
                           "The password hint of the safe \"" + o.sName + "\": " + o.sHint);
        }
    }
}

void CvhServiceCalls::SafeCall(const std::string& sFunction, const CTcpDataTreeItem& oReq,
                               const std::string& sAddress, CTcpDataTreeItem& oAns)
{
    SvhWebSafeAuth oAuth = g_f_Web_ReadSafeAuth(oReq);
    CvhWipeOnExit oWipeDb(oAuth.sDbPasswd);
    CvhWipeOnExit oWipeAccount(oAuth.sPasswd);
    // Login comes first, so a bad id or a missing safe is told only to a caller whose account
    // password is right.
    const SAccountRef oAccount = Login(oAuth.sEmail, oAuth.sPasswd, sAddress);
    if (!g_f_IsPlainSafeId(oAuth.sSafeId))
        throw CCallError(kBadSafeId);
    std::unique_ptr<IvhSafeLease> pLease = m_oStorage.LeaseSafe(oAccount.nId, oAuth.sSafeId);

    // Uploading a whole safe works on a missing safe too, so it branches off before the existence
    // check.
    if (sFunction == vhWeb::kSendPackSafe) {
        SendPackSafe(*pLease, oAccount.nId, oAuth.sDbPasswd, oAuth.sSafeId, oReq, oAns);
        return;
    }
    // Of the row calls, only the map call accepts a missing safe; it answers SafeExists 0 with its
    // own OK status.
    if (!pLease->Exists()) {
        if (sFunction != vhWeb::kGetAllRowsMapInfo)
            throw CCallError(kNoSafe);
        oAns.SetChildText("Status", vhWeb::kOk);
        oAns.SetChildText("Mess", "");
        oAns.SetChildText("SafeExists", "0");
        return;
    }

    const std::string sTable = oReq.GetChildText("GetTable");
    std::vector<std::string> aGuids;
    // The map call reads every sync table, so it needs no table name or guid list.
    if (sFunction != vhWeb::kGetAllRowsMapInfo) {
        if (!g_f_Web_IsSyncTable(sTable))
            throw CCallError("Bad table");
        const CTcpDataTreeItem* pMap =
            oReq.FindChild(sFunction == vhWeb::kSendRowsForSave ? "SendGuids" : "GetGuids");
        if (pMap)
            aGuids = g_f_Web_TreeGuids(*pMap);
        // The guid count is bounded before the store lock is taken, so an oversized list never
        // holds up other calls.
        if (aGuids.size() > m_oConfig.nMaxRows)
            throw CCallError("Too many rows in one call");
    }

    // The lock is held for the rest of the call, because the log target, the opened copy and the
    // row functions all use process-wide engine state.
    std::lock_guard<std::mutex> oStore(g_oStoreLock);
    // Declared after the lock, so it restores the previous log target while the lock is still
    // held.
    CCallLog oLog;
    // Throws SNotEqPasswd or CCallError when the caller's safe password does not match the safe or
    // does not open it.
    std::unique_ptr<CvhSafeCopy> pSafe = OpenStored(*pLease, oAuth);
    if (sFunction == vhWeb::kGetAllRowsMapInfo) {
        oAns.SetChildText("SafeExists", "1");
        CTcpDataTreeItem* pInfo = oAns.AddChild("AllRowsMapInfo");
        // One map per sync table, each under a child named after its table.
        for (const char* szTable : vhWeb::kSyncTables) {
            CvhSyncMap oMap;
            g_f_Sync_LoadMap(pSafe->Dbh(), szTable, oMap);
            g_f_Web_MapToTree(oMap, pInfo->AddChild(szTable));
        }
    } else if (sFunction == vhWeb::kGetRowsFromTab) {
        g_f_Sync_LoadRows(pSafe->Dbh(), sTable, aGuids, oAns.AddChild("RowsMap"));
    } else {
        // Only rows the caller listed are taken, each once; a configuration key that
        // belongs to this copy alone is never overwritten.
        const std::set<std::string> aListed(aGuids.begin(), aGuids.end());
        std::set<std::string> aTaken;
        // Taken rows are copied into a separate tree, so the save sees only what passed the
        // filters.
        CTcpDataTreeItem oRows;
        oRows.SetName("Rows");
        size_t nRows = 0;
        if (const CTcpDataTreeItem* pFull = oReq.FindChild("RowsFull")) {
            for (const CTcpDataTreeItem* p = pFull->FindChild("Row"); p; p = p->FindNext("Row")) {
                // Every Row element is counted, taken or skipped, which bounds the work one
                // request can cause.
                if (++nRows > m_oConfig.nMaxRows)
                    throw CCallError("Too many rows in one call");
                const std::string sGuid = p->GetChildText("guid");
                if (!aListed.count(sGuid) || !aTaken.insert(sGuid).second)
                    continue;
                // For vh_conf the guid must equal key_name, and local keys such as dbguid are
                // dropped. Such a row is already in aTaken, so it counts as sent in the check
                // below.
                if (sTable == "vh_conf" &&
                    (p->GetChildText("key_name") != sGuid || kLocalConfKeys.count(sGuid)))
                    continue;
                oRows.AddChild("Row")->CopyFrom(p);
            }
        }
        // A listed row the call does not carry would be lost while the sender takes the
        // answer for its receipt: the call stores nothing then.
        if (aTaken.size() != aListed.size())
            throw CCallError("Rows listed but not sent: " +
                             std::to_string(aListed.size() - aTaken.size()));
        CTcpDataTreeItem oDiff;
        oDiff.SetName("Diff");
        // The diff lists exactly the taken guids, in the set's sorted order.
        g_f_Web_DiffList(std::vector<std::string>(aTaken.begin(), aTaken.end()), &oDiff);
        g_f_UpgradeSafeSchema(&pSafe->Dbh());
        const bool bOk = g_f_Sync_SaveRows(oRows, pSafe->Dbh(), sTable, oDiff, true);
        // The copy is closed before DatabaseChanged so that the lease sees the finished database.
        // This also happens when saving failed, before the error is thrown.
        pSafe.reset();
        pLease->DatabaseChanged();
        if (!bOk)
            throw CCallError("Rows not saved: " + oLog.Text());
    }
}

void CvhServiceCalls::SendPackSafe(IvhSafeLease& oLease, int64_t nAccount,
                                   const std::string& sDbPasswd, const std::string& sSafeId,
                                   const CTcpDataTreeItem& oReq, CTcpDataTreeItem& oAns)
{
    const CTcpDataTreeItem* pFiles = oReq.FindChild("BinFiles");
    const CTcpDataTreeItem* pInfo = pFiles ? pFiles->FindChild("SafeFile") : nullptr;
    const CTcpDataTreeItem* pBase = pFiles ? pFiles->FindChild("BaseFile") : nullptr;
    // Both parts need a positive length, so an empty part is refused like a missing one.
    if (!pInfo || !pBase || pInfo->GetDataLen() <= 0 || pBase->GetDataLen() <= 0)
        throw CCallError("SafeFile and BaseFile are both needed");
    const std::string sInfo(pInfo->GetData(), static_cast<size_t>(pInfo->GetDataLen()));
    const std::string sBase(pBase->GetData(), static_cast<size_t>(pBase->GetDataLen()));
    CTcpDataTreeItem oInfo;
    {
        // Parsing and the password check use the engine's shared state, so they run under the
        // store lock. The lease write below runs outside it.
        std::lock_guard<std::mutex> oStore(g_oStoreLock);
        // The info file must name this same safe, so one safe's files cannot be stored under
        // another id.
        if (!ParseInfo(sInfo, &oInfo) || oInfo.GetChildText("dbguid") != sSafeId)
            throw CCallError("SafeFile is not the info file of this safe");
        // Whoever stores a safe must be able to open it.
        if (!g_f_CheckSafePassword(oInfo, sDbPasswd))
            throw CCallError("Incorrect safe password");
    }
    // The files are written before the account's list of safes is updated.
    oLease.Write(sInfo, sBase);
    m_oStorage.NoteSafe(nAccount, {sSafeId, oInfo.GetChildText("name"), oInfo.GetChildText("owner"),
                                   oInfo.GetChildText("email"), oInfo.GetChildText("email2"),
                                   oInfo.GetChildText("PasswdHint")});
    oAns.SetChildText("StorySafeFiles", vhWeb::kOk);
}

std::string CvhServiceCalls::VersionText() const
{
    wxFFile oFile(wxString::FromUTF8(m_sReleasesDir + "/" + vhWeb::kVersionFile), "rb");
    // A missing, empty or over-4096-byte version file reads as empty text. The GET route answers
    // that with 404, and CheckUpdates with an error.
    if (!oFile.IsOpened() || oFile.Length() <= 0 || oFile.Length() > 4096)
        return std::string();
    std::string s(static_cast<size_t>(oFile.Length()), '\0');
    // The string is cut to what Read returned, so a short read gives a shorter text rather than
    // trailing NULs.
    s.resize(oFile.Read(&s[0], s.size()));
    return s;
}

void CvhServiceCalls::CheckUpdates(CTcpDataTreeItem& oAns)
{
    // The first x.y.z run anywhere in the text is the version: for "release 2.10.3" ServerVersion
    // is 2.10.3.
    static const std::regex kVersion("([[:digit:]]+)\\.([[:digit:]]+)\\.([[:digit:]]+)");
    const std::string sText = VersionText();
    std::smatch m;
    if (!std::regex_search(sText, m, kVersion))
        throw CCallError("No version is published");
    oAns.SetChildText("CheckUpdateResult", vhWeb::kOk);
    oAns.SetChildText("ServerVersion", m.str(0));
}

void CvhServiceCalls::GetProgramFiles(CTcpDataTreeItem& oAns)
{
    wxDir oDir(wxString::FromUTF8(m_sReleasesDir));
    wxString sName;
    CTcpDataTreeItem* pFiles = nullptr;
    if (oDir.IsOpened()) {
        for (bool b = oDir.GetFirst(&sName, wxEmptyString, wxDIR_FILES); b;
             b = oDir.GetNext(&sName)) {
            const std::string sFile = sName.ToStdString(wxConvUTF8);
            // The version file is left out, and only names that g_f_IsPlainSafeId accepts are
            // served.
            if (sFile == vhWeb::kVersionFile || !g_f_IsPlainSafeId(sFile))
                continue;
            wxFFile oFile(wxString::FromUTF8(m_sReleasesDir + "/" + sFile), "rb");
            std::string sBytes(oFile.IsOpened() ? static_cast<size_t>(oFile.Length()) : 0, '\0');
            // An unreadable file, or one read short, fails the whole call rather than sending part
            // of a release.
            if (!oFile.IsOpened() ||
                (!sBytes.empty() && oFile.Read(&sBytes[0], sBytes.size()) != sBytes.size()))
                throw std::runtime_error("cannot read release file " + sFile);
            if (!pFiles)
                pFiles = oAns.AddChild("BinFiles");
            pFiles->SetChildBinary(sFile, static_cast<int>(sBytes.size()), sBytes.data());
            // The signature travels beside the file; programs refuse a file without one.
            if (m_pSigner->HasKey()) {
                // Each file's whole bytes are signed, and the signature is stored under the file's
                // name plus ".sig".
                const std::string sSig = m_pSigner->Sign(sBytes);
                pFiles->SetChildBinary(sFile + ".sig", static_cast<int>(sSig.size()), sSig.data());
            }
        }
    }
    // A missing releases folder, or one with nothing to serve, answers with a call error.
    if (!pFiles)
        throw CCallError("No program files are published");
}
