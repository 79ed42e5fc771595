#pragma once
// The documents of the web service, as both the program and vhService build and read them:
// the names of the calls and their fields, the field groups, the row maps in tree form and
// the bounded reading of a document from bytes.
//
// A request is a tree-data document whose root holds the field "Function" and the call's
// fields as text children (binary where a call carries files). An answer is a document
// whose root is sent compressed without scrambling (Crypt 0); most answers carry "Status"
// ("OK" on success) and "Mess".
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "strata/TcpDataTreeObj.h"

class CvhSyncMap;

namespace vhWeb {
// Where the calls go and what the version file is called, under the service's base address.
inline constexpr char kEndpoint[] = "cgi-bin/sync.x";
inline constexpr char kVersionFile[] = "vhVersion.txt";
inline constexpr char kContentType[] = "tree-data/octet-stream";

inline constexpr char kOk[] = "OK";
inline constexpr char kBad[] = "BAD";
// The shortest account password the service takes (the program checks it before asking).
inline constexpr int kMinAccountPasswd = 3;

// The Mess of an answer that holds the safe under another password.
inline constexpr char kNotEqPasswdSha[] = "NotEq PasswdSha";

// The calls (values of "Function").
inline constexpr char kGetUserSafes[] = "GetUserSafes";
inline constexpr char kGetPackSafe[] = "GetPackSafe";
inline constexpr char kPasswdRemindUser[] = "PasswdRemind_user";
inline constexpr char kRegNewUser[] = "RegNewUser";
inline constexpr char kPasswdRemindSafe[] = "PasswdRemind_safe";
inline constexpr char kGetAllRowsMapInfo[] = "GetAllRowsMapInfo";
inline constexpr char kSendRowsForSave[] = "SendRowsForSave";
inline constexpr char kGetRowsFromTab[] = "GetRowsFromTab";
inline constexpr char kSendPackSafe[] = "SendPackSafe";
inline constexpr char kCheckUpdatesAndStatus[] = "CheckUpdatesAndStatus";
inline constexpr char kGetNewVersionBinFiles[] = "GetNewVersionBinFiles";

inline constexpr char kDefaultServiceUrl[] = "https://localhost:8443/";

// The tables a web sync moves, in the order it moves them.
inline const char* const kSyncTables[] = {"vh_conf", "vh_attach", "vh_row"};
}  // namespace vhWeb

// The account group: the account's e-mail and password.
struct SvhWebAccount {
    std::string sEmail;
    std::string sPasswd;
};

// The safe sync group: the account, the safe's password as the service holds it, the
// check value of that password (the "PasswdSha" of the safe's info) and the safe's dbguid.
struct SvhWebSafeAuth {
    std::string sEmail;
    std::string sPasswd;
    std::string sDbPasswd;
    std::string sDbPasswdSha;
    std::string sSafeId;
};

// The service's base address: the option WebServiceUrl of options.ini, by default
// kDefaultServiceUrl (a vhService started with its default address on this machine).
std::string g_f_Web_ServiceUrl();

// Whether the table is one a web sync moves (vh_conf, vh_attach, vh_row).
bool g_f_Web_IsSyncTable(const std::string& sTable);

// A new request document (header Event=0, GmTime, Uid) whose root holds "Function".
std::unique_ptr<Strata::CTcpDataTreeObj> g_f_Web_NewRequest(const std::string& sFunction);

// Adds the fields of a group to a request root ("Email", "Passwd"; for the safe group also
// "DbPasswd", "DbPasswdSha", "Safe-Id"); replaces fields of the same name.
void g_f_Web_AddAccount(Strata::CTcpDataTreeItem& oRoot, const SvhWebAccount& oAccount);
void g_f_Web_AddSafeAuth(Strata::CTcpDataTreeItem& oRoot, const SvhWebSafeAuth& oAuth);
// Reads the groups back from a request root; missing fields are empty.
SvhWebAccount g_f_Web_ReadAccount(const Strata::CTcpDataTreeItem& oRoot);
SvhWebSafeAuth g_f_Web_ReadSafeAuth(const Strata::CTcpDataTreeItem& oRoot);

// The bytes of a document as Save writes them (magic, header, root).
std::string g_f_Web_DocumentBytes(const Strata::CTcpDataTreeObj& oDoc);
// The bytes of an answer: its root compressed without scrambling (Crypt 0), then saved.
std::string g_f_Web_AnswerBytes(Strata::CTcpDataTreeObj& oAnswer);
// Reads a document from bytes and unpacks a compressed root. Never trusts a length: a
// packed root that claims to unpack to more than nMaxUnpacked bytes is refused before any
// memory is taken for it. Raises vhExStd "Bad document: " with the reason (a wrong magic,
// a truncated form, a scrambled root, a root too large) and the library's exceptions.
void g_f_Web_ReadDocument(const void* pData, size_t nLen, size_t nMaxUnpacked,
                          Strata::CTcpDataTreeObj* pDoc);

// A sync map in the form a document carries it: one child of pOut per entry, named by
// the guid, with the text children "sha1", "last_update" and "is_deleted". pOut is
// cleared first; its name stays.
void g_f_Web_MapToTree(const CvhSyncMap& oMap, Strata::CTcpDataTreeItem* pOut);
// The other way: one map entry per child (a missing field gives an empty text).
void g_f_Web_TreeToMap(const Strata::CTcpDataTreeItem& oTree, CvhSyncMap& oMap);
// The guids a map in tree form names (its children's names), in order.
std::vector<std::string> g_f_Web_TreeGuids(const Strata::CTcpDataTreeItem& oTree);
// A difference list (one child per guid, named by it and holding it) from guids.
void g_f_Web_DiffList(const std::vector<std::string>& aGuids, Strata::CTcpDataTreeItem* pDiff);
