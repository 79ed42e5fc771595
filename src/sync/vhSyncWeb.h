#pragma once
// The open safe kept in step with its copy on the web service, and the safes an account
// keeps there listed and restored onto this computer. Nothing here opens a window: the
// dialogs and the command-line companion share it and ask the user themselves.
//
// Every call goes through one CvhWebClient of the caller, one at a time; its cancel flag
// (the caller sets it) stops a transfer under way, and g_f_Sync_IsCanceled is read
// between calls.
#include <string>

#include "sync/vhWebClient.h"

namespace Strata {
class CTcpDataTreeItem;
}

// Which directions a web sync may move rows in. With bSend a safe the service does not
// have is uploaded whole.
struct SvhWebSyncOptions {
    bool bReceive = true;  // web to safe
    bool bSend = true;     // safe to web
};

// What a web sync run did.
enum class EvhWebSync {
    kNotFound,  // the service has no copy and uploading was off: nothing changed
    kUploaded,  // the service had no copy: the safe's two files went there
    kSynced,    // rows moved table by table
};

// The safe group for the open safe (g_pGlobals' current safe): the account, the safe's
// password and its check value as the info file holds it, and its dbguid. Raises vhExStd
// "No safe is open".
SvhWebSafeAuth g_f_Web_OpenSafeAuth(const SvhWebAccount& oAccount, const std::string& sDbPasswd);
// The same with the password the open safe was opened with (its key text without the key
// part), for callers that did not ask for it themselves.
SvhWebSafeAuth g_f_Web_OpenSafeAuth(const SvhWebAccount& oAccount);

// Syncs the open safe with its copy on the service, logging through g_f_Sync_Log:
// "Start Web Sync...", "Connecting to Web...", then GetAllRowsMapInfo. An answer without
// SafeExists ends the run ("SafeExists not defined"); SafeExists "0" logs "Safe '<dbguid>'
// not found on server" and, with bSend, uploads the safe's two files (SendPackSafe,
// "Server story files" / "Server not story files"), otherwise ends the run with nothing
// changed. Else vh_conf, vh_attach and vh_row are synchronised in that order, the
// service's winning rows received first (all rows of a table in one transaction), then the
// safe's winning rows sent; attachments travel one per call. The run stops at the first
// table that fails; the summary lines and "Safe -'<name>' Synchronized: Total items - <n>"
// and "End Web Sync." close a run that got through. fnRemote answers the service's
// "NotEq PasswdSha"; the password it gives stays in oAuth for the later calls.
// Returns false when the run failed or was cancelled (the reason is logged); nothing
// raises but a missing open safe (vhExStd). *pDone (optional) tells which way it took.
bool g_f_Web_Sync(CvhWebClient& oClient, SvhWebSafeAuth& oAuth, const SvhWebSyncOptions& oOptions,
                  const CvhWebClient::FnRemotePassword& fnRemote, EvhWebSync* pDone = nullptr);

// The safes the account keeps on the service: clears pSafes and adds one child per safe,
// named by its dbguid, holding "dbguid", "name" and "owner"; a safe with either file on
// this computer gets the number child "SafeExist" = 1. Entries whose dbguid is not a plain
// id are passed over. Raises as CvhWebClient::GetUserSafes.
void g_f_Web_ListSafes(CvhWebClient& oClient, const SvhWebAccount& oAccount,
                       Strata::CTcpDataTreeItem* pSafes);

// Downloads the safe sDbguid of the account and restores it onto this computer: the info
// file into the safes folder and the database into the base folder, both through
// g_f_RestoreSafeFiles (staged beside their targets, moved into place together only when
// both are whole and checked). Returns the dbguid. Raises vhExStd for a dbguid that is
// not plain, an answer without both files or with an empty one, files of another safe, a
// safe already on this computer, and whatever the restore refuses; CvhWebError and the
// HTTPS client's exceptions for the call. A refused restore writes nothing.
std::string g_f_Web_RestoreSafe(CvhWebClient& oClient, const SvhWebAccount& oAccount,
                                const std::string& sDbguid);

// Adds (or updates) the account in the open safe's saved web accounts (vh_conf
// "ac_web_account": one child per account, named by the e-mail, with "name", the e-mail,
// and "passwd"; the form the dialogs' suggestion combo lists). Raises
// DBIpp::CEx.
void g_f_Web_RememberAccount(const SvhWebAccount& oAccount);
// The saved web accounts of the open safe into pOut (cleared first; empty when none).
void g_f_Web_SavedAccounts(Strata::CTcpDataTreeItem* pOut);
