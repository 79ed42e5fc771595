/*
 * Implements the web client's calls on one HTTPS client. Each call builds a request document with
 * g_f_Web_NewRequest, adds its fields and sends it through Post, which turns it into bytes, posts
 * it to the endpoint and reads the answer back into a document. Calls that report through their
 * own result field check it with ResultOk. Calls answered with Status go through WebCall, which
 * adds the safe's auth fields and can repeat the call under a password asked from the caller.
 * GetVersionText alone uses a plain GET outside this sequence.
 */
#include "sync/vhWebClient.h"

#include "store/vhExStd.h"

using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;
using Doc = std::unique_ptr<CTcpDataTreeObj>;

namespace {
// Mess is preferred to ErrMess, and the fixed text stands in when both are empty, so an error
// raised from it always has a message.
std::string MessOf(const CTcpDataTreeItem& oAnswer)
{
    std::string s = oAnswer.GetChildText("Mess");
    if (s.empty())
        s = oAnswer.GetChildText("ErrMess");
    return s.empty() ? std::string("The service refused the call") : s;
}

// A missing result field counts as failure too, since its empty text differs from kOk.
bool ResultOk(const CTcpDataTreeItem& oAnswer, const char* szField, std::string* psMess)
{
    if (oAnswer.GetChildText(szField) == vhWeb::kOk)
        return true;
    if (psMess)
        *psMess = MessOf(oAnswer);
    return false;
}

// A copy of oFrom, every child kept, as the child szName of oRoot. (Merging would fold
// children of one name, the rows of a row set, into the first.)
void AddCopy(CTcpDataTreeItem& oRoot, const char* szName, const CTcpDataTreeItem& oFrom)
{
    // The name is set after the copy so that the child ends up named szName whatever oFrom is
    // called.
    CTcpDataTreeItem* p = oRoot.AddChild(szName);
    p->CopyFrom(&oFrom);
    p->SetName(szName);
}
}  // namespace

CvhWebClient::CvhWebClient(const std::string& sBaseUrl) : m_sBaseUrl(sBaseUrl)
{
    if (!m_sBaseUrl.empty() && m_sBaseUrl.back() == '/')
        m_sBaseUrl.pop_back();
}

std::string CvhWebClient::Url(const char* szPath) const
{
    return m_sBaseUrl + "/" + szPath;
}

Doc CvhWebClient::Post(const CTcpDataTreeObj& oRequest)
{
    const std::string sBody = g_f_Web_DocumentBytes(oRequest);
    CTcpDataTreeItem oHeaders;
    oHeaders.SetName("Headers");
    oHeaders.SetChildText("Content-Type", vhWeb::kContentType);
    // The client keeps a pointer to the body: it must not outlive sBody on any way out.
    struct SForget {
        CHttpsClient& o;
        ~SForget() { o.SetBinaryBody(nullptr, 0); }
    } oForget{m_oHttps};
    m_oHttps.SetBinaryBody(sBody.data(), sBody.size());
    m_oHttps.Request(Url(vhWeb::kEndpoint), HTTPS_POST, &oHeaders, nullptr, true);
    if (m_oHttps.GetBodyLength() == 0)
        throw CvhWebError("Server not return data");
    // The answer is read under the kMaxAnswer cap on its unpacked root.
    auto pAnswer = std::make_unique<CTcpDataTreeObj>(false);
    g_f_Web_ReadDocument(m_oHttps.GetBody(), m_oHttps.GetBodyLength(), kMaxAnswer, pAnswer.get());
    return pAnswer;
}

Doc CvhWebClient::WebCall(CTcpDataTreeObj& oRequest, SvhWebSafeAuth* pAuth,
                          const FnRemotePassword& fnRemote)
{
    // nTry counts the repeats: with kMaxPasswordRepeats 3, fnRemote is asked at most three times
    // and the request is posted at most four times, the fourth failure raising.
    for (int nTry = 0;; ++nTry) {
        // Added again on each pass so that the repeated request carries the password stored at the
        // end of the previous pass.
        if (pAuth)
            g_f_Web_AddSafeAuth(oRequest, *pAuth);
        Doc pAnswer = Post(oRequest);
        if (pAnswer->GetChildText("Status") == vhWeb::kOk)
            return pAnswer;
        const std::string sMess = MessOf(*pAnswer);
        // Only the password mismatch of a safe call with a callback, and within the repeat limit,
        // leads to another try; every other failure raises with the answer's message.
        if (!pAuth || sMess != vhWeb::kNotEqPasswdSha || !fnRemote || nTry >= kMaxPasswordRepeats)
            throw CvhWebError(sMess);
        const std::string sShaRemote = pAnswer->GetChildText("PasswdShaRemote");
        std::string sPassword;
        if (!fnRemote(sShaRemote, pAnswer->GetChildText("PasswdHintRemote"), &sPassword))
            throw CvhWebError(sMess);
        // Written into the caller's pAuth, so the caller's later safe calls go out under the new
        // password without asking again.
        pAuth->sDbPasswd = sPassword;
        pAuth->sDbPasswdSha = sShaRemote;
    }
}

Doc CvhWebClient::GetUserSafes(const SvhWebAccount& oAccount)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kGetUserSafes);
    g_f_Web_AddAccount(*pReq, oAccount);
    return WebCall(*pReq);
}

Doc CvhWebClient::GetPackSafe(const SvhWebAccount& oAccount, const std::string& sSafeId)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kGetPackSafe);
    g_f_Web_AddAccount(*pReq, oAccount);
    pReq->SetChildText("SafeId", sSafeId);
    return WebCall(*pReq);
}

bool CvhWebClient::RegNewUser(const std::string& sName, const std::string& sEmail,
                              const std::string& sPasswd, std::string* psMess)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kRegNewUser);
    pReq->SetChildText("name", sName);
    pReq->SetChildText("email", sEmail);
    pReq->SetChildText("passwd", sPasswd);
    // Post is used, not WebCall, because these answers report through their own result field and
    // Status is not checked.
    return ResultOk(*Post(*pReq), "RegNewUserResult", psMess);
}

bool CvhWebClient::PasswdRemindUser(const std::string& sEmail, std::string* psMess)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kPasswdRemindUser);
    pReq->SetChildText("email", sEmail);
    return ResultOk(*Post(*pReq), "PasswdRemindResult", psMess);
}

bool CvhWebClient::PasswdRemindSafe(const std::string& sEmail, const std::string& sEmail2,
                                    const std::string& sHint, std::string* psMess)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kPasswdRemindSafe);
    pReq->SetChildText("email", sEmail);
    pReq->SetChildText("email2", sEmail2);
    pReq->SetChildText("PasswdHint", sHint);
    return ResultOk(*Post(*pReq), "PasswdRemindResult", psMess);
}

Doc CvhWebClient::GetAllRowsMapInfo(SvhWebSafeAuth& oAuth, const FnRemotePassword& fn)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kGetAllRowsMapInfo);
    return WebCall(*pReq, &oAuth, fn);
}

Doc CvhWebClient::SendRowsForSave(SvhWebSafeAuth& oAuth, const std::string& sTable,
                                  const CTcpDataTreeItem& oSendGuids,
                                  const CTcpDataTreeItem& oRowsFull, const FnRemotePassword& fn)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kSendRowsForSave);
    pReq->SetChildText("GetTable", sTable);
    AddCopy(*pReq, "SendGuids", oSendGuids);
    AddCopy(*pReq, "RowsFull", oRowsFull);
    return WebCall(*pReq, &oAuth, fn);
}

Doc CvhWebClient::GetRowsFromTab(SvhWebSafeAuth& oAuth, const std::string& sTable,
                                 const CTcpDataTreeItem& oGetGuids, const FnRemotePassword& fn)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kGetRowsFromTab);
    pReq->SetChildText("GetTable", sTable);
    AddCopy(*pReq, "GetGuids", oGetGuids);
    return WebCall(*pReq, &oAuth, fn);
}

bool CvhWebClient::SendPackSafe(SvhWebSafeAuth& oAuth, const std::string& sSafeFile,
                                const std::string& sBaseFile, const FnRemotePassword& fn)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kSendPackSafe);
    CTcpDataTreeItem* pFiles = pReq->AddChild("BinFiles");
    pFiles->SetChildBinary("SafeFile", static_cast<int>(sSafeFile.size()), sSafeFile.data());
    pFiles->SetChildBinary("BaseFile", static_cast<int>(sBaseFile.size()), sBaseFile.data());
    // Any value other than kBad counts as success, an absent StorySafeFiles included.
    return WebCall(*pReq, &oAuth, fn)->GetChildText("StorySafeFiles") != vhWeb::kBad;
}

std::string CvhWebClient::CheckUpdatesAndStatus(const std::string& sClientDbguid)
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kCheckUpdatesAndStatus);
    pReq->SetChildText("client_dbguid", sClientDbguid);
    Doc pAnswer = Post(*pReq);
    // A refused check gives empty text instead of raising.
    if (pAnswer->GetChildText("CheckUpdateResult") != vhWeb::kOk)
        return std::string();
    return pAnswer->GetChildText("ServerVersion");
}

Doc CvhWebClient::GetNewVersionBinFiles()
{
    Doc pReq = g_f_Web_NewRequest(vhWeb::kGetNewVersionBinFiles);
    return WebCall(*pReq);
}

std::string CvhWebClient::GetVersionText()
{
    // Goes straight to the HTTPS client with no request document, so none of the answer checks of
    // Post apply.
    m_oHttps.Request(Url(vhWeb::kVersionFile), HTTPS_GET, nullptr, nullptr);
    return m_oHttps.GetBodyText();
}
