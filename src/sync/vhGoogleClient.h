#pragma once
// The requests of the Google contacts exchange over the HTTPS client: logging in with the
// account's password, the groups feed, a page of the contacts feed, the batch and photos.
//
// Both hosts are options of options.ini: GoogleAccountsUrl (log in) and GoogleContactsUrl
// (feeds and photos), each "https://host[:port]" and by default Google's own. The account's
// token and password are kept only in the open safe (vh_conf "google_tokens" and
// "ac_google_account") and are never written to the sync log.
#include <string>

#include "sync/vhHttpsClient.h"

namespace Strata {
class CTcpDataTreeItem;
}

namespace vhGoogle {
inline constexpr char kDefaultAccountsUrl[] = "https://www.google.com";
inline constexpr char kDefaultContactsUrl[] = "https://www.google.com";
// Contacts per feed request.
inline constexpr int kPageSize = 15;
// Largest answer taken: feeds of a page and contact photos are far smaller.
inline constexpr uint64_t kMaxAnswer = 32u << 20;
}  // namespace vhGoogle

// The options, without a trailing slash; the defaults when unset or empty.
std::string g_f_Google_AccountsUrl();
std::string g_f_Google_ContactsUrl();

// The account's stored token ("" when none), and storing one, in the open safe.
std::string g_f_Google_StoredToken(const std::string& sAccount);
void g_f_Google_StoreToken(const std::string& sAccount, const std::string& sToken);
// The configuration key of the stored accounts ("ac_google_account"), which the dialog's
// suggestion combo lists.
const char* g_f_Google_AccountsKey();
// The accounts stored for the account box: a node with one child per account, named by its
// address, holding "name" and "passwd". Empty when none is stored.
void g_f_Google_LoadAccounts(Strata::CTcpDataTreeItem& oOut);
void g_f_Google_StoreAccount(const std::string& sAccount, const std::string& sPasswd);

// One account's session with the contacts service. One thread uses it; Cancel may come
// from another.
class CvhGoogleClient {
public:
    CvhGoogleClient(const std::string& sAccount, const std::string& sPasswd);

    // The account's token: unless bForce, a stored one; otherwise (or when none is stored)
    // logs in, stores the token and the account in the safe and returns it. Raises
    // std::runtime_error "BadAuthentication: " with the text of msg-check-email-and-passwd
    // when the answer is not 200, "Not found Google auth token" when it holds none, and the
    // HTTPS client's errors.
    std::string Token(bool bForce);

    // GET of the groups feed, of the contacts page starting at nStart (showing deleted
    // contacts, changed since sUpdatedMin "YYYY-MM-DDTHH:MM:SS") and of a photo; POST of a
    // batch feed; PUT and DELETE of a photo. Each returns the answer's status line; the body
    // is Body(). The session's token is sent (Token first). Transport failures raise.
    std::string GetGroups();
    std::string GetContacts(int nStart, const std::string& sUpdatedMin);
    std::string GetPhoto(const std::string& sHref);
    std::string PostBatch(const std::string& sFeed);
    std::string PutPhoto(const std::string& sHref, const std::string& sBytes);
    std::string DeletePhoto(const std::string& sHref);

    const std::string& Body() const { return m_oHttps.GetBodyText(); }
    std::string BodyBytes() const;
    // Stops the running request (any thread).
    void Cancel() { m_oHttps.Cancel(true); }

private:
    std::string Send(const std::string& sUrl, int nMethod, bool bContentType,
                     const std::string& sBody, bool bBinary);
    std::string StatusLine() const;

    std::string m_sAccount;
    std::string m_sPasswd;
    std::string m_sToken;
    CHttpsClient m_oHttps;
};
