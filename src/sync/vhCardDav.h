#pragma once
// The CardDAV side of contact sync: finding the address book, listing its cards with their
// versions (ETags), and reading, writing and deleting single cards.
#include <string>
#include <vector>

#include "sync/vhHttpsClient.h"

// One card of the address book: its path on the server and its current version.
struct SvhCardRef {
    std::string sHref;  // absolute path, as the server names it
    std::string sEtag;  // with its quotes, as the server sends it
};

// One card with its text, as a REPORT gives it.
struct SvhCardText {
    std::string sHref;
    std::string sEtag;
    std::string sText;
};

// One address book reached with Basic authentication through CHttpsClient (verified TLS;
// http:// only to 127.0.0.1). Transport failures raise as CHttpsClient does; answers the
// server refuses raise std::runtime_error with the method, the path and the status line,
// a refused login (401) with "The server refused the user name or password (401)".
class CvhCardDav {
public:
    // sUrl: the server address or the address book's own url.
    CvhCardDav(const std::string& sUrl, const std::string& sUser, const std::string& sPassword);

    // Finds the address book and returns its url (ending in "/"): sUrl itself when it is one;
    // else the principal (current-user-principal of sUrl, then of /.well-known/carddav), its
    // addressbook-home-set and the first address book there. Raises "No address book found"
    // when none of these leads to one.
    std::string Discover();
    // The address book url Discover found (empty before).
    const std::string& BookUrl() const { return m_sBook; }

    // The cards (.vcf members; anything else is not a card) with their ETags.
    std::vector<SvhCardRef> List();
    // The cards at aHrefs (paths the server named) with their ETags and texts, read with one
    // REPORT addressbook-multiget. False, with nothing read, when the server does not answer
    // the report (any status but 207 Multi-Status, a refused login apart): read them one by
    // one with Get then. A card the answer lacks (deleted meanwhile) is left out.
    bool Multiget(const std::vector<std::string>& aHrefs, std::vector<SvhCardText>& aOut);
    // The text of the card at sHref; *psEtag gets its ETag (may be null).
    std::string Get(const std::string& sHref, std::string* psEtag);
    // Writes a card. With sIfMatch empty the card must be new (If-None-Match: *), else it
    // must still have that ETag (If-Match). Returns the new ETag (asked with a PROPFIND
    // when the answer carries none); an empty string when the server refused the condition
    // (412: someone changed or created it meanwhile).
    std::string Put(const std::string& sHref, const std::string& sCard,
                    const std::string& sIfMatch);
    // Deletes the card when it still has sEtag (any version when empty). True when it is
    // gone (also when it was gone already), false when the version no longer matches.
    bool Delete(const std::string& sHref, const std::string& sEtag);

    // The url of a server path: scheme and host of the address book's url, then sHref.
    std::string UrlOf(const std::string& sHref) const;
    // The status code of the last request's answer; 0 when it got none.
    int LastStatus() const { return m_nStatus; }

private:
    int Send(const std::string& sUrl, int nMethod, const std::vector<std::string>& aHeaders,
             const std::string& sBody);
    std::string Header(const char* szName) const;
    // PROPFIND Depth 0 for one property; the href text inside it, or empty.
    std::string PropHref(const std::string& sUrl, const char* szProp, const char* szNs);
    bool IsAddressBook(const std::string& sUrl);

    CHttpsClient m_oClient;
    std::string m_sUrl;
    std::string m_sOrigin;  // "https://host[:port]"
    std::string m_sAuth;
    std::string m_sBook;
    int m_nStatus = 0;
};
