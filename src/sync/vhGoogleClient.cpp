/*
 * Builds the HTTPS requests of one Google contacts session and keeps its login state in the
 * configuration store. The host options are read per call, and tokens and saved accounts live in
 * vh_conf nodes that are each loaded, changed and written back whole. Token either reuses the
 * stored token or posts the ClientLogin form and takes the "Auth" line of the answer. Send fetches
 * a token first when the session has none, adds the GData headers, sets a text or binary body,
 * runs the request and clears both body slots whether or not it raised. It returns the status
 * line, and callers read the answer with Body or BodyBytes until the next request replaces it.
 */
#include "sync/vhGoogleClient.h"

#include <stdexcept>

#include "store/vhGlobals.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSavedAccounts.h"

using Strata::CTcpDataTreeItem;

namespace {
const char kTokensKey[] = "google_tokens";
const char kAccountsKey[] = "ac_google_account";

std::string Option(const char* szKey, const char* szDefault)
{
    std::string s;
    if (g_pGlobals)
        s = g_pGlobals->GetOptionText(szKey, szDefault).ToStdString(wxConvUTF8);
    if (s.empty())
        s = szDefault;
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// A form value percent-encoded as it stands: a password holding "&amp;" is sent as typed.
std::string FormValue(const std::string& sValue)
{
    // Unreserved characters pass, and every other byte, including each byte of a multi-byte UTF-8
    // character, becomes "%" and two upper-case hex digits: "a b@" gives "a%20b%40".
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (const char ch : sValue) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (bPlain) {
            s += ch;
        } else {
            s += '%';
            s += kHex[c >> 4];
            s += kHex[c & 0x0F];
        }
    }
    return s;
}

// The stored node of a vh_conf key, named sName when there is none yet.
void LoadNode(const char* szKey, const char* szName, CTcpDataTreeItem& oOut)
{
    oOut.Clear();
    oOut.SetName(szName);
    // The name is set before the read and checked again after it, since the stored node may come
    // back without one.
    GetConf(szKey, &oOut);
    if (!oOut.GetName())
        oOut.SetName(szName);
}
}  // namespace

std::string g_f_Google_AccountsUrl()
{
    return Option("GoogleAccountsUrl", vhGoogle::kDefaultAccountsUrl);
}

std::string g_f_Google_ContactsUrl()
{
    return Option("GoogleContactsUrl", vhGoogle::kDefaultContactsUrl);
}

std::string g_f_Google_StoredToken(const std::string& sAccount)
{
    CTcpDataTreeItem oTokens;
    LoadNode(kTokensKey, "GoogleTokens", oTokens);
    return oTokens.GetChildText(sAccount);
}

void g_f_Google_StoreToken(const std::string& sAccount, const std::string& sToken)
{
    // Loads the whole node before changing one child, so the tokens of other accounts are written
    // back unchanged.
    CTcpDataTreeItem oTokens;
    LoadNode(kTokensKey, "GoogleTokens", oTokens);
    oTokens.SetChildText(sAccount, sToken);
    SetConf(kTokensKey, oTokens);
}

const char* g_f_Google_AccountsKey()
{
    return kAccountsKey;
}

void g_f_Google_LoadAccounts(CTcpDataTreeItem& oOut)
{
    g_f_LoadSavedAccounts(kAccountsKey, oOut);
}

void g_f_Google_StoreAccount(const std::string& sAccount, const std::string& sPasswd)
{
    g_f_RememberSavedAccount(kAccountsKey, sAccount, sPasswd);
}

CvhGoogleClient::CvhGoogleClient(const std::string& sAccount, const std::string& sPasswd)
    : m_sAccount(sAccount), m_sPasswd(sPasswd)
{
    m_oHttps.SetMaxBody(vhGoogle::kMaxAnswer);
}

std::string CvhGoogleClient::StatusLine() const
{
    // The first line of the parsed answer header; callers search it for a code rather than parsing
    // a number.
    return m_oHttps.GetServerHeader().GetChildText("FirstLine");
}

std::string CvhGoogleClient::BodyBytes() const
{
    // Copied with the body's length, so zero bytes inside photo data are kept.
    return std::string(reinterpret_cast<const char*>(m_oHttps.GetBody()), m_oHttps.GetBodyLength());
}

std::string CvhGoogleClient::Token(bool bForce)
{
    if (!bForce) {
        // m_sToken takes the stored value even when it is empty, so an empty store falls through
        // to a login.
        m_sToken = g_f_Google_StoredToken(m_sAccount);
        if (!m_sToken.empty())
            return m_sToken;
    }
    const std::string sForm = "accountType=HOSTED_OR_GOOGLE&Email=" + FormValue(m_sAccount) +
                              "&Passwd=" + FormValue(m_sPasswd) + "&service=cp&source=Varnholt";
    // The form with the password is set only for this request and cleared on both the raising and
    // the normal path.
    m_oHttps.SetPresetBody(sForm);
    try {
        m_oHttps.Request(g_f_Google_AccountsUrl() + "/accounts/ClientLogin", HTTPS_POST, nullptr,
                         nullptr);
    } catch (...) {
        m_oHttps.SetPresetBody(std::string());
        throw;
    }
    m_oHttps.SetPresetBody(std::string());
    // Any status line containing "200" counts as success; "HTTP/1.1 403 Forbidden" raises
    // BadAuthentication.
    if (StatusLine().find("200") == std::string::npos)
        throw std::runtime_error("BadAuthentication: " +
                                 g_f_TextUtf8("msg-check-email-and-passwd"));

    // The answer is lines "name=value"; the token is the value of "Auth".
    const std::string& sBody = m_oHttps.GetBodyText();
    std::string sToken;
    // Walks the answer line by line: for "SID=x\nAuth=abc\r\n" the first line is skipped, the
    // second gives "abc\r", and the trailing CR is trimmed to "abc". A last line without a newline
    // ends at the body's size, and nAt then passes the end.
    for (size_t nAt = 0; nAt < sBody.size();) {
        size_t nEnd = sBody.find('\n', nAt);
        if (nEnd == std::string::npos)
            nEnd = sBody.size();
        if (sBody.compare(nAt, 5, "Auth=") == 0) {
            sToken = sBody.substr(nAt + 5, nEnd - nAt - 5);
            while (!sToken.empty() && (sToken.back() == '\r' || sToken.back() == ' '))
                sToken.pop_back();
            break;
        }
        nAt = nEnd + 1;
    }
    if (sToken.empty())
        throw std::runtime_error("Not found Google auth token");
    // The token, the account and the password are stored only after a token was found, so a failed
    // login stores nothing.
    m_sToken = sToken;
    g_f_Google_StoreToken(m_sAccount, sToken);
    g_f_Google_StoreAccount(m_sAccount, m_sPasswd);
    return m_sToken;
}

std::string CvhGoogleClient::Send(const std::string& sUrl, int nMethod, bool bContentType,
                                  const std::string& sBody, bool bBinary)
{
    // A session token that the server rejects is not renewed here; only Token(true) logs in again.
    if (m_sToken.empty())
        Token(false);
    CTcpDataTreeItem oHeaders;
    oHeaders.SetName("Headers");
    oHeaders.AddChild("Authorization", "GoogleLogin auth=" + m_sToken);
    oHeaders.AddChild("GData-Version", "3.0");
    if (bContentType)
        oHeaders.AddChild("Content-Type", bBinary ? "image/*" : "application/atom+xml");
    oHeaders.AddChild("If-None-Match", "");
    // Photo bytes go with their explicit length, and every other body goes as text.
    if (bBinary)
        m_oHttps.SetBinaryBody(sBody.data(), sBody.size());
    else
        m_oHttps.SetPresetBody(sBody);
    try {
        m_oHttps.Request(sUrl, nMethod, &oHeaders, nullptr, bBinary);
    } catch (...) {
        // Both body slots are cleared on each path, so a photo or a feed is never carried into a
        // later request.
        m_oHttps.SetPresetBody(std::string());
        m_oHttps.SetBinaryBody(nullptr, 0);
        throw;
    }
    m_oHttps.SetPresetBody(std::string());
    m_oHttps.SetBinaryBody(nullptr, 0);
    return StatusLine();
}

std::string CvhGoogleClient::GetGroups()
{
    // Sends Content-Type application/atom+xml even though the GET has no body.
    return Send(g_f_Google_ContactsUrl() + "/m8/feeds/groups/default/full", HTTPS_GET, true, "",
                false);
}

std::string CvhGoogleClient::GetContacts(int nStart, const std::string& sUpdatedMin)
{
    // With nStart 16 the query holds "start-index=16&max-results=15"; sUpdatedMin is appended
    // without encoding.
    const std::string sUrl =
        g_f_Google_ContactsUrl() +
        "/m8/feeds/contacts/default/full?start-index=" + std::to_string(nStart) +
        "&max-results=" + std::to_string(vhGoogle::kPageSize) +
        "&showdeleted=true&updated-min=" + sUpdatedMin;
    return Send(sUrl, HTTPS_GET, false, "", false);
}

std::string CvhGoogleClient::GetPhoto(const std::string& sHref)
{
    return Send(sHref, HTTPS_GET, false, "", false);
}

std::string CvhGoogleClient::PostBatch(const std::string& sFeed)
{
    // The caller's feed gets the XML declaration put in front of it.
    return Send(g_f_Google_ContactsUrl() + "/m8/feeds/contacts/default/full/batch", HTTPS_POST,
                true, "<?xml version='1.0' encoding='UTF-8'?>\n" + sFeed, false);
}

std::string CvhGoogleClient::PutPhoto(const std::string& sHref, const std::string& sBytes)
{
    return Send(sHref, HTTPS_PUT, true, sBytes, true);
}

std::string CvhGoogleClient::DeletePhoto(const std::string& sHref)
{
    return Send(sHref, HTTPS_DELETE, false, "", false);
}
