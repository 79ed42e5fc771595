/*
 * Syncs the open safe with a web service through a CvhWebClient, and lists and restores the safes
 * the service keeps. A CWebRun holds the client, the auth, the options and the password callback
 * by reference for one run. Run fetches every table's key map in one request and stores the
 * account once the service has answered. If the service has no copy of the safe, it uploads the
 * two whole files when sending is allowed. Otherwise, for each table in vhWeb::kSyncTables, it
 * diffs remote against local, receives rows, reloads the local map, diffs the other way and sends
 * rows; the counters it reset at the start give the summary lines. The free functions build the
 * auth from the open safe and keep saved accounts under a single key.
 */
#include "sync/vhSyncWeb.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "dbipp/Dbh.h"
#include "store/vhAtomicFile.h"
#include "store/vhBackupRestore.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRowStore.h"
#include "store/vhSafeInfo.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSavedAccounts.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncRows.h"
#include "sync/vhSyncSql.h"

using Strata::CTcpDataTreeItem;

namespace {
// The single key under which saved web accounts are read and stored.
const char* const kAccountsKey = "ac_web_account";

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

const CTcpDataTreeItem& OpenSafeInfo()
{
    if (!g_pGlobals || !g_pGlobals->m_pCurSafeInfo || g_pGlobals->m_sCurSafeDbPath.empty())
        throw vhExStd("No safe is open");
    return *g_pGlobals->m_pCurSafeInfo;
}

// A whole file, as the service keeps it.
std::string ReadWhole(const wxString& sPath)
{
    // wx logging is silenced because every failure here is raised as vhExStd.
    wxLogNull oNoLog;
    wxFile oFile(sPath, wxFile::read);
    if (!oFile.IsOpened())
        throw vhExStd("Can not open file '" + Utf8(sPath) + "'");
    std::string s;
    std::vector<char> buf(1 << 16);
    while (true) {
        const ssize_t n = oFile.Read(buf.data(), buf.size());
        if (n == wxInvalidOffset)
            throw vhExStd("Can not open file '" + Utf8(sPath) + "'");
        if (n == 0)
            break;
        s.append(buf.data(), static_cast<size_t>(n));
    }
    // An empty file is refused with its own message, so Upload never sends zero bytes.
    if (s.empty())
        throw vhExStd("File '" + Utf8(sPath) + "' is empty");
    return s;
}

// The entries of the map that the difference list names, in tree form under sName: what
// the service is told about the rows asked for or sent.
void MapOfDiff(const CvhSyncMap& oMap, const CTcpDataTreeItem& oDiff, const char* szName,
               CTcpDataTreeItem* pOut)
{
    // Guids of the diff that the map lacks are left out: a diff {a, b} with a map holding only a
    // gives a part with a alone.
    CvhSyncMap oPart;
    for (const std::string& s : g_f_Sync_Guids(oDiff)) {
        CvhSyncKey k;
        if (oMap.Find(s, &k))
            oPart.Add(k.m_sGuid, k.m_sSha1, k.m_sLastUpdate, k.m_sIsDeleted);
    }
    pOut->SetName(szName);
    g_f_Web_MapToTree(oPart, pOut);
}

// A difference list of one guid.
void OneOf(const std::string& sGuid, CTcpDataTreeItem* pOut)
{
    // Cleared first so that the item holds only this one guid, under the name "oMapDiff".
    pOut->Clear();
    pOut->SetName("oMapDiff");
    g_f_Web_DiffList({sGuid}, pOut);
}

// One web sync run; its referenced objects must outlive it, and m_bRemembered makes the account be
// stored at most once per run.
class CWebRun {
public:
    CWebRun(CvhWebClient& oClient, SvhWebSafeAuth& oAuth, const SvhWebSyncOptions& oOptions,
            const CvhWebClient::FnRemotePassword& fnRemote)
        : m_oClient(oClient), m_oAuth(oAuth), m_oOptions(oOptions), m_fnRemote(fnRemote)
    {
    }

    bool Run(EvhWebSync* pDone);

private:
    bool Upload();
    bool Table(const std::string& sTable, const CTcpDataTreeItem& oRemoteMap);
    bool Receive(const std::string& sTable, const CvhSyncMap& oRemote,
                 const CTcpDataTreeItem& oDiff);
    bool Send(const std::string& sTable, const CvhSyncMap& oLocal, const CvhSyncMap& oRemote,
              const CTcpDataTreeItem& oDiff);
    // Each call that finds the cancel flag set logs "Canceled", and the caller then returns false.
    bool Canceled() const
    {
        if (!g_f_Sync_IsCanceled())
            return false;
        g_f_Sync_Log("Canceled");
        return true;
    }
    // The account is kept with the safe once the service has taken it.
    void Remember()
    {
        if (m_bRemembered)
            return;
        m_bRemembered = true;
        // Failing to store the account is only logged; the sync goes on.
        try {
            g_f_Web_RememberAccount({m_oAuth.sEmail, m_oAuth.sPasswd});
        } catch (const std::exception& e) {
            g_f_Sync_Log(std::string("ac_web_account: ") + e.what());
        }
    }

    CvhWebClient& m_oClient;
    SvhWebSafeAuth& m_oAuth;
    const SvhWebSyncOptions& m_oOptions;
    const CvhWebClient::FnRemotePassword& m_fnRemote;
    bool m_bRemembered = false;
};

bool CWebRun::Run(EvhWebSync* pDone)
{
    const CTcpDataTreeItem& oInfo = OpenSafeInfo();
    // Resetting the counters first makes the summary lines count only this run.
    g_oSyncCounters.Reset();
    g_f_Sync_Log("Start Web Sync...");
    g_f_Sync_Log("Connecting to Web...");
    std::unique_ptr<Strata::CTcpDataTreeObj> pMaps;
    try {
        // A failure of this first request ends the run before anything local changes.
        pMaps = m_oClient.GetAllRowsMapInfo(m_oAuth, m_fnRemote);
    } catch (const std::exception& e) {
        g_f_Sync_Log(e.what());
        return false;
    }
    // The account is stored only after the service has answered with the maps.
    Remember();
    const CTcpDataTreeItem* pExists = pMaps->FindChild("SafeExists");
    if (!pExists) {
        g_f_Sync_Log("SafeExists not defined");
        return false;
    }
    // "0" means the service has no copy: the run reports kNotFound and succeeds without sending;
    // with sending allowed it becomes kUploaded and depends on the upload.
    if (pExists->GetText() == "0") {
        g_f_Sync_Log("Safe '" + m_oAuth.sSafeId + "' not found on server");
        if (pDone)
            *pDone = EvhWebSync::kNotFound;
        if (!m_oOptions.bSend)
            return true;
        if (pDone)
            *pDone = EvhWebSync::kUploaded;
        return Upload();
    }
    if (pDone)
        *pDone = EvhWebSync::kSynced;
    // A missing "AllRowsMapInfo", or a missing entry for a table, gives an empty remote map for
    // that table.
    const CTcpDataTreeItem* pAll = pMaps->FindChild("AllRowsMapInfo");
    CTcpDataTreeItem oEmpty;
    for (const char* szTable : vhWeb::kSyncTables) {
        if (Canceled())
            return false;
        const CTcpDataTreeItem* pMap = pAll ? pAll->FindChild(szTable) : nullptr;
        // The first table that fails, or a cancel, ends the run; later tables are not synced.
        if (!Table(szTable, pMap ? *pMap : oEmpty))
            return false;
    }
    for (const CvhSyncBlock* p :
         {&g_oSyncCounters.m_oRows, &g_oSyncCounters.m_oAttachs, &g_oSyncCounters.m_oHistory})
        g_f_Sync_Log(g_f_Sync_Summary(*p), false);
    g_f_Sync_Log(g_f_Sync_TotalLine(oInfo.GetChildText("name")));
    g_f_Sync_Log("End Web Sync.");
    return true;
}

// Sends both whole files in one call and returns whether the service reports them stored; read
// errors and client errors become a logged false.
bool CWebRun::Upload()
{
    g_f_Sync_Log("Send safe files to web");
    try {
        const std::string sInfo = ReadWhole(g_pGlobals->m_sCurSafeInfoPath);
        const std::string sBase = ReadWhole(g_pGlobals->m_sCurSafeDbPath);
        const bool bStored = m_oClient.SendPackSafe(m_oAuth, sInfo, sBase, m_fnRemote);
        g_f_Sync_Log(bStored ? "Server story files" : "Server not story files");
        return bStored;
    } catch (const std::exception& e) {
        g_f_Sync_Log(e.what());
        return false;
    }
}

// The two diffs take the maps in opposite order. The local map is reloaded between them, so rows
// just received count as present and the second diff reflects them. Any exception is logged with
// the table name and returns false.
bool CWebRun::Table(const std::string& sTable, const CTcpDataTreeItem& oRemoteMap)
{
    try {
        CvhSyncMap oRemote;
        CvhSyncMap oLocal;
        g_f_Web_TreeToMap(oRemoteMap, oRemote);
        g_f_Sync_LoadMap(g_oDbh, sTable, oLocal);

        CTcpDataTreeItem oDiff;
        oDiff.SetName("oMapDiff from web");
        g_f_Sync_DiffMaps(oDiff, oRemote, oLocal);
        if (m_oOptions.bReceive) {
            g_f_Sync_Log("Sync Web To Local");
            // An empty diff skips the request altogether.
            if (oDiff.GetFirstChild() && !Receive(sTable, oRemote, oDiff))
                return false;
        }
        if (Canceled())
            return false;

        g_f_Sync_LoadMap(g_oDbh, sTable, oLocal);
        oDiff.SetName("oMapDiff from Local");
        g_f_Sync_DiffMaps(oDiff, oLocal, oRemote);
        g_f_Sync_Log("Sync Local To Web");
        // The local-to-web diff is computed and logged even when sending is off; only Send itself
        // depends on bSend.
        if (oDiff.GetFirstChild() && m_oOptions.bSend && !Send(sTable, oLocal, oRemote, oDiff))
            return false;
    } catch (const std::exception& e) {
        g_f_Sync_Log(sTable + ": " + e.what());
        return false;
    }
    return true;
}

// Fetches the rows named by the diff and saves them. For vh_attach each guid becomes a separate
// request, so 3 attachments take 3 round trips; every other table uses one request for the whole
// diff.
bool CWebRun::Receive(const std::string& sTable, const CvhSyncMap& oRemote,
                      const CTcpDataTreeItem& oDiff)
{
    const std::vector<std::string> aGuids = g_f_Sync_Guids(oDiff);
    g_f_Sync_Log("Receiving " + std::to_string(aGuids.size()) + " items");
    // Attachments are large: one per call, each saved before the next is asked for.
    std::vector<std::unique_ptr<CTcpDataTreeItem>> aParts;
    if (sTable == "vh_attach") {
        for (const std::string& s : aGuids) {
            aParts.push_back(std::make_unique<CTcpDataTreeItem>());
            OneOf(s, aParts.back().get());
        }
    } else {
        aParts.push_back(std::make_unique<CTcpDataTreeItem>());
        aParts.back()->CopyFrom(&oDiff);
    }
    for (const auto& pPart : aParts) {
        const CTcpDataTreeItem& oPart = *pPart;
        if (Canceled())
            return false;
        CTcpDataTreeItem oGuids;
        MapOfDiff(oRemote, oPart, "GetGuids", &oGuids);
        std::unique_ptr<Strata::CTcpDataTreeObj> pAnswer;
        try {
            pAnswer = m_oClient.GetRowsFromTab(m_oAuth, sTable, oGuids, m_fnRemote);
        } catch (const std::exception& e) {
            g_f_Sync_Log(e.what());
            return false;
        }
        const CTcpDataTreeItem* pRows = pAnswer->FindChild("RowsMap");
        if (!pRows) {
            g_f_Sync_Log(sTable + ": RowsMap not defined");
            return false;
        }
        // Only the rows asked for are taken: the service cannot slip others in.
        CTcpDataTreeItem oAsked;
        oAsked.SetName("RowsMap");
        const std::vector<std::string> aPart = g_f_Sync_Guids(oPart);
        const std::unordered_set<std::string> oWanted(aPart.begin(), aPart.end());
        for (const CTcpDataTreeItem* p = pRows->FindChild("Row"); p; p = p->FindNext("Row"))
            if (oWanted.count(p->GetChildText("guid")))
                oAsked.AddChild("Row")->PlusChilds(p);
        // One part that fails to save ends the receive; parts saved earlier stay saved.
        if (!g_f_Sync_SaveRows(oAsked, g_oDbh, sTable, oPart, true))
            return false;
    }
    return true;
}

// Table calls this only with a non-empty diff, so nPer is at least 1. Attachments go one per call;
// any other table goes in a single call. With 3 attachments the progress goes 1, 2, 3; with 40
// rows it jumps straight to 40.
bool CWebRun::Send(const std::string& sTable, const CvhSyncMap& oLocal, const CvhSyncMap& oRemote,
                   const CTcpDataTreeItem& oDiff)
{
    const std::vector<std::string> aGuids = g_f_Sync_Guids(oDiff);
    g_f_Sync_Log("Sending " + std::to_string(aGuids.size()) + " items");
    const size_t nPer = sTable == "vh_attach" ? 1 : aGuids.size();
    CvhSyncBlock* pBlock = g_oSyncCounters.ForTable(sTable);
    g_f_Sync_Range(static_cast<int>(aGuids.size()));
    for (size_t nAt = 0; nAt < aGuids.size(); nAt += nPer) {
        if (Canceled())
            return false;
        const std::vector<std::string> aPart(
            aGuids.begin() + static_cast<std::ptrdiff_t>(nAt),
            aGuids.begin() + static_cast<std::ptrdiff_t>(std::min(aGuids.size(), nAt + nPer)));
        CTcpDataTreeItem oPart;
        oPart.SetName("oMapDiff");
        g_f_Web_DiffList(aPart, &oPart);
        CTcpDataTreeItem oRows;
        oRows.SetName("RowsFull");
        // The full rows come from the local database; g_f_Sync_LoadRows splits them into
        // statements of up to 500 guids.
        g_f_Sync_LoadRows(g_oDbh, sTable, aPart, &oRows);
        CTcpDataTreeItem oGuids;
        MapOfDiff(oLocal, oPart, "SendGuids", &oGuids);
        try {
            m_oClient.SendRowsForSave(m_oAuth, sTable, oGuids, oRows, m_fnRemote);
        } catch (const std::exception& e) {
            g_f_Sync_Log(e.what());
            return false;
        }
        // Counting happens only after the service has taken the part; the second argument is
        // whether the remote map already held the guid. Tables without a counter block are not
        // counted.
        if (pBlock)
            for (const std::string& s : aPart)
                pBlock->Count(false, oRemote.Find(s, nullptr));
        g_f_Sync_Pos(static_cast<int>(std::min(aGuids.size(), nAt + nPer)));
    }
    return true;
}
}  // namespace

// The service identifies the safe by the open safe's dbguid and its password check value, both
// read from the info item.
SvhWebSafeAuth g_f_Web_OpenSafeAuth(const SvhWebAccount& oAccount, const std::string& sDbPasswd)
{
    const CTcpDataTreeItem& oInfo = OpenSafeInfo();
    SvhWebSafeAuth o;
    o.sEmail = oAccount.sEmail;
    o.sPasswd = oAccount.sPasswd;
    o.sDbPasswd = sDbPasswd;
    o.sDbPasswdSha = oInfo.GetChildText("PasswdSha");
    o.sSafeId = oInfo.GetChildText("dbguid");
    return o;
}

SvhWebSafeAuth g_f_Web_OpenSafeAuth(const SvhWebAccount& oAccount)
{
    const std::string sK = OpenSafeInfo().GetChildText("k");
    const std::string& sKey = g_pGlobals->sPassK;
    std::string sPasswd;
    // The open key is taken as the password followed by the info's "k": a key "abcXYZ" with k
    // "XYZ" gives "abc". A key that does not end with k gives an empty password.
    if (sKey.size() >= sK.size() && sKey.compare(sKey.size() - sK.size(), sK.size(), sK) == 0)
        sPasswd = sKey.substr(0, sKey.size() - sK.size());
    return g_f_Web_OpenSafeAuth(oAccount, sPasswd);
}

bool g_f_Web_Sync(CvhWebClient& oClient, SvhWebSafeAuth& oAuth, const SvhWebSyncOptions& oOptions,
                  const CvhWebClient::FnRemotePassword& fnRemote, EvhWebSync* pDone)
{
    // Each call builds a fresh run, so the once-per-run account memory starts over.
    return CWebRun(oClient, oAuth, oOptions, fnRemote).Run(pDone);
}

void g_f_Web_ListSafes(CvhWebClient& oClient, const SvhWebAccount& oAccount,
                       CTcpDataTreeItem* pSafes)
{
    pSafes->Clear();
    pSafes->SetName("Safes");
    // Errors from the request propagate; an answer without a "Safes" child leaves the list empty.
    auto pAnswer = oClient.GetUserSafes(oAccount);
    const CTcpDataTreeItem* pList = pAnswer->FindChild("Safes");
    if (!pList)
        return;
    for (const CTcpDataTreeItem* p = pList->GetFirstChild(); p; p = p->GetNext()) {
        const CTcpDataTreeItem* pDat = p->FindChild("dat");
        if (!pDat)
            continue;
        const std::string sDbguid = pDat->GetChildText("dbguid");
        // Entries with no "dat" child, or with a non-plain dbguid, are skipped, since that id
        // later names local files.
        if (!g_f_IsPlainSafeId(sDbguid))
            continue;
        CTcpDataTreeItem* pSafe = pSafes->AddChild(sDbguid);
        pSafe->SetChildText("dbguid", sDbguid);
        pSafe->SetChildText("name", pDat->GetChildText("name"));
        pSafe->SetChildText("owner", pDat->GetChildText("owner"));
        // A safe counts as present here when either of its files exists under its dbguid.
        if (wxFileExists(g_f_SafeInfoPath(sDbguid)) || wxFileExists(g_f_SafeDbPath(sDbguid)))
            pSafe->SetChildInt("SafeExist", 1);
    }
}

std::string g_f_Web_RestoreSafe(CvhWebClient& oClient, const SvhWebAccount& oAccount,
                                const std::string& sDbguid)
{
    // The dbguid names the files written here: nothing but a plain id is taken.
    if (!g_f_IsPlainSafeId(sDbguid))
        throw vhExStd("Bad safe id '" + sDbguid + "'");
    auto pAnswer = oClient.GetPackSafe(oAccount, sDbguid);
    const CTcpDataTreeItem* pFiles = pAnswer->FindChild("BinFiles");
    const CTcpDataTreeItem* pInfo = pFiles ? pFiles->FindChild("SafeFile") : nullptr;
    const CTcpDataTreeItem* pBase = pFiles ? pFiles->FindChild("BaseFile") : nullptr;
    // Both files must be present and non-empty, or nothing is written.
    if (!pInfo || !pBase || pInfo->GetDataLen() <= 0 || pBase->GetDataLen() <= 0)
        throw vhExStd("The service sent no files of the safe '" + sDbguid + "'");

    // The downloaded files wait in the temporary folder (removed on every way out); the
    // restore stages them beside their targets and moves both into place together.
    const wxString sTmp = g_pGlobals->m_sTmpDir + "/" + wxString::FromUTF8(sDbguid);
    // The two files are written and sealed under temporary paths only, and these are the paths
    // passed on; they are never committed under the names in the temporary folder.
    CvhAtomicFile oInfo(sTmp + ".dat");
    CvhAtomicFile oBase(sTmp + ".base");
    oInfo.Write(pInfo->GetData(), static_cast<size_t>(pInfo->GetDataLen()));
    oBase.Write(pBase->GetData(), static_cast<size_t>(pBase->GetDataLen()));
    oInfo.Seal();
    oBase.Seal();
    CTcpDataTreeItem oRead;
    // The downloaded info file has to name the requested dbguid before the restore is allowed to
    // place any file.
    g_f_LoadSafeInfo(oInfo.GetTempPath(), &oRead);
    if (oRead.GetChildText("dbguid") != sDbguid)
        throw vhExStd("The service sent the files of another safe than '" + sDbguid + "'");
    return g_f_RestoreSafeFiles(oInfo.GetTempPath(), oBase.GetTempPath());
}

// Loads every saved web account kept under the accounts key into pOut.
void g_f_Web_SavedAccounts(CTcpDataTreeItem* pOut)
{
    // A list kept by an earlier version names every account "account": it is read whole.
    g_f_LoadSavedAccounts(kAccountsKey, *pOut);
}

void g_f_Web_RememberAccount(const SvhWebAccount& oAccount)
{
    // Stores the account's email and password under the same key that g_f_Web_SavedAccounts reads.
    g_f_RememberSavedAccount(kAccountsKey, oAccount.sEmail, oAccount.sPasswd);
}
