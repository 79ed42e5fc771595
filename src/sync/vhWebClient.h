#pragma once
// The program's side of the web service: one call at a time over the HTTPS client, with
// the shared calling sequence (send the request document, read and unpack the answer,
// check its result) and the repeat of a safe call under the password the service holds
// the safe with. The dialogs of web sync, restore, registration, reminders and updates
// call it and never build a request of their own.
#include <functional>
#include <memory>
#include <string>

#include "sync/vhHttpsClient.h"
#include "sync/vhWebProtocol.h"

// A call that reached the service and was answered with a failure: what() is the answer's
// Mess (or ErrMess), or "Server not return data" when the answer had no body.
class CvhWebError : public std::runtime_error {
public:
    explicit CvhWebError(const std::string& sMess) : std::runtime_error(sMess) {}
};

class CvhWebClient {
public:
    // Asked when the service holds the safe under another password: gets the check value
    // and the hint the service has (PasswdShaRemote, PasswdHintRemote); returns true with
    // the password whose check value is that one, or false when the user gives up.
    using FnRemotePassword = std::function<bool(
        const std::string& sShaRemote, const std::string& sHintRemote, std::string* pPassword)>;

    // Largest unpacked answer root accepted.
    static constexpr size_t kMaxAnswer = 512u << 20;
    // How often one safe call is repeated under a newly given password.
    static constexpr int kMaxPasswordRepeats = 3;

    // sBaseUrl: the service's base address ("https://host[:port]/" with or without the
    // final slash); the endpoint and the version file lie under it.
    explicit CvhWebClient(const std::string& sBaseUrl = g_f_Web_ServiceUrl());

    // The HTTPS client, for its callbacks, body limit and cancel flag.
    CHttpsClient& Https() { return m_oHttps; }
    const std::string& BaseUrl() const { return m_sBaseUrl; }

    // Sends the request and returns the unpacked answer, whatever its result fields say.
    // Raises CvhWebError "Server not return data" for an answer without body, vhExStd for
    // an answer that is no document (see g_f_Web_ReadDocument), and the HTTPS client's
    // exceptions for transport failures.
    std::unique_ptr<Strata::CTcpDataTreeObj> Post(const Strata::CTcpDataTreeObj& oRequest);

    // The shared sequence of the calls answered with Status: Post, and the answer when its
    // Status is "OK". With pAuth (safe calls) its fields are added first; an answer
    // "NotEq PasswdSha" asks fnRemote (when given) for the password the service holds the
    // safe under, and on an answer stores it and PasswdShaRemote in pAuth (later calls of
    // the caller use them) and repeats the call. Raises CvhWebError with the answer's Mess
    // for any other Status, and when fnRemote is missing or gives up.
    std::unique_ptr<Strata::CTcpDataTreeObj> WebCall(Strata::CTcpDataTreeObj& oRequest,
                                                     SvhWebSafeAuth* pAuth = nullptr,
                                                     const FnRemotePassword& fnRemote = {});

    // --- the calls -------------------------------------------------------------
    // Account calls answered with Status (raise as WebCall).
    std::unique_ptr<Strata::CTcpDataTreeObj> GetUserSafes(const SvhWebAccount& oAccount);
    std::unique_ptr<Strata::CTcpDataTreeObj> GetPackSafe(const SvhWebAccount& oAccount,
                                                         const std::string& sSafeId);
    // Calls with a result field of their own: true when it is "OK"; *psMess (may be null)
    // gets the answer's ErrMess or Mess otherwise. Transport failures raise as Post.
    bool RegNewUser(const std::string& sName, const std::string& sEmail, const std::string& sPasswd,
                    std::string* psMess);
    bool PasswdRemindUser(const std::string& sEmail, std::string* psMess);
    bool PasswdRemindSafe(const std::string& sEmail, const std::string& sEmail2,
                          const std::string& sHint, std::string* psMess);
    // Safe calls (raise as WebCall). GetAllRowsMapInfo answers SafeExists and
    // AllRowsMapInfo; oSendGuids is the map (tree form) of the rows in oRowsFull;
    // oGetGuids the map of the rows wanted, answered as RowsMap.
    std::unique_ptr<Strata::CTcpDataTreeObj> GetAllRowsMapInfo(SvhWebSafeAuth& oAuth,
                                                               const FnRemotePassword& fn = {});
    std::unique_ptr<Strata::CTcpDataTreeObj> SendRowsForSave(
        SvhWebSafeAuth& oAuth, const std::string& sTable,
        const Strata::CTcpDataTreeItem& oSendGuids, const Strata::CTcpDataTreeItem& oRowsFull,
        const FnRemotePassword& fn = {});
    std::unique_ptr<Strata::CTcpDataTreeObj> GetRowsFromTab(
        SvhWebSafeAuth& oAuth, const std::string& sTable, const Strata::CTcpDataTreeItem& oGetGuids,
        const FnRemotePassword& fn = {});
    // Uploads the safe's two files; true unless the answer says StorySafeFiles "BAD".
    bool SendPackSafe(SvhWebSafeAuth& oAuth, const std::string& sSafeFile,
                      const std::string& sBaseFile, const FnRemotePassword& fn = {});
    // The newest version the service offers ("" when the answer is not "OK").
    std::string CheckUpdatesAndStatus(const std::string& sClientDbguid);
    // Answer with BinFiles: one binary child per program file (raises as WebCall).
    std::unique_ptr<Strata::CTcpDataTreeObj> GetNewVersionBinFiles();
    // The body of the version file (GET vhVersion.txt).
    std::string GetVersionText();

private:
    std::string Url(const char* szPath) const;

    std::string m_sBaseUrl;
    CHttpsClient m_oHttps;
};
