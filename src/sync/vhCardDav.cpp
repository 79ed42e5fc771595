/*
 * A CardDAV client built on the HTTPS client m_oClient. It finds the address book, lists the
 * book's cards with their ETags, and reads, writes and deletes single cards. Every request goes
 * through Send, which keeps it on the origin of the configured url, adds the Basic authorisation
 * and stores the status in m_nStatus. Multistatus answers are loaded as XML trees and searched by
 * local element name. Discover fills m_sBook, and List and Multiget call it while m_sBook is
 * empty.
 */
#include "sync/vhCardDav.h"

#include <cstdlib>
#include <stdexcept>

#include "store/vhHtmlEscape.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
// Element names keep the document's prefix ("d:href", "D:href" or "href"); we match on the
// part after it.
std::string LocalName(const CTcpDataTreeItem* p)
{
    // "d:href", "D:href" and "href" all give "href". An element without a name gives "".
    const std::string sName = p->GetName() ? p->GetName() : "";
    const size_t nColon = sName.rfind(':');
    return nColon == std::string::npos ? sName : sName.substr(nColon + 1);
}

// Looks only at direct children. FindDeep searches the whole subtree instead.
const CTcpDataTreeItem* FindLocal(const CTcpDataTreeItem* pParent, const char* szLocal)
{
    for (const CTcpDataTreeItem* p = pParent->GetFirstChild(); p; p = p->GetNext())
        if (LocalName(p) == szLocal)
            return p;
    return nullptr;
}

// Each child is checked before its own descendants, so the first match in document order wins.
const CTcpDataTreeItem* FindDeep(const CTcpDataTreeItem* pParent, const char* szLocal)
{
    for (const CTcpDataTreeItem* p = pParent->GetFirstChild(); p; p = p->GetNext()) {
        if (LocalName(p) == szLocal)
            return p;
        if (const CTcpDataTreeItem* pFound = FindDeep(p, szLocal))
            return pFound;
    }
    return nullptr;
}

// The response elements of a multistatus body.
std::vector<const CTcpDataTreeItem*> Responses(const CTcpDataTreeItem& oDoc)
{
    std::vector<const CTcpDataTreeItem*> a;
    // The multistatus element must be a direct child of the document item. Without it the call
    // throws instead of returning no responses.
    const CTcpDataTreeItem* pRoot = FindLocal(&oDoc, "multistatus");
    if (!pRoot)
        throw std::runtime_error("The answer is no multistatus");
    for (const CTcpDataTreeItem* p = pRoot->GetFirstChild(); p; p = p->GetNext())
        if (LocalName(p) == "response")
            a.push_back(p);
    return a;
}

std::string Trimmed(std::string s)
{
    Strata::Trim(s, " \t\r\n");
    return s;
}

bool EndsWith(const std::string& s, const char* szEnd)
{
    const std::string sEnd = szEnd;
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

// Declares the prefixes d (DAV:) and c (CardDAV), so property names can be spliced in with either
// prefix, as PropHref does with szNs.
const char kPropfindHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>";
const char kPropfindTail[] = "</d:prop></d:propfind>";
}  // namespace

CvhCardDav::CvhCardDav(const std::string& sUrl, const std::string& sUser,
                       const std::string& sPassword)
    : m_sUrl(sUrl)
{
    const SvhHttpsUrl oUrl = g_f_ParseHttpsUrl(sUrl);
    // The origin is the scheme plus the host header, without a path. The authorisation is "Basic "
    // followed by the base64 of "user:password".
    m_sOrigin = (oUrl.bPlain ? "http://" : "https://") + oUrl.HostHeader();
    m_sAuth = "Basic " + Strata::Base64Encode(sUser + ":" + sPassword);
}

std::string CvhCardDav::UrlOf(const std::string& sHref) const
{
    // An absolute href is used as given, and Send still checks its origin. A path such as
    // "/books/a.vcf" is appended to the origin.
    if (sHref.compare(0, 7, "http://") == 0 || sHref.compare(0, 8, "https://") == 0)
        return sHref;
    return m_sOrigin + sHref;
}

int CvhCardDav::Send(const std::string& sUrl, int nMethod, const std::vector<std::string>& aHeaders,
                     const std::string& sBody)
{
    m_nStatus = 0;  // no answer yet: a failed connection leaves no status of an earlier call
    // Every url the server gives us must stay on the server we were pointed at: the password
    // goes nowhere else.
    if (sUrl.compare(0, m_sOrigin.size(), m_sOrigin) != 0)
        throw std::runtime_error("Link outside the server passed over: " + sUrl);
    CTcpDataTreeItem oHeaders;
    oHeaders.SetName("Headers");
    oHeaders.AddChild("Authorization", m_sAuth);
    for (const std::string& s : aHeaders) {
        // Each header is split at its first colon: "Depth: 1" becomes the header Depth with the
        // value "1".
        const size_t nColon = s.find(':');
        oHeaders.AddChild(s.substr(0, nColon), Trimmed(s.substr(nColon + 1)));
    }
    // The body is set only for this request and cleared once the answer is in, so a later request
    // without a body does not resend it.
    m_oClient.SetPresetBody(sBody);
    const std::string sAnswer = m_oClient.Request(sUrl, nMethod, &oHeaders, nullptr);
    m_oClient.SetPresetBody(std::string());
    // The status is read as the number after the answer's first blank. "HTTP/1.1 207 Multi-Status"
    // gives 207; an answer without a blank gives 0.
    const size_t nSpace = sAnswer.find(' ');
    m_nStatus = nSpace == std::string::npos ? 0 : std::atoi(sAnswer.c_str() + nSpace + 1);
    // A wrong account is said as such, not taken for a server without address books.
    if (m_nStatus == 401)
        throw std::runtime_error("The server refused the user name or password (401)");
    return m_nStatus;
}

std::string CvhCardDav::Header(const char* szName) const
{
    // Returns the first server header whose name matches, with its value trimmed, or an empty
    // string when the server sent none.
    const CTcpDataTreeItem& oHeader = m_oClient.GetServerHeader();
    for (const CTcpDataTreeItem* p = oHeader.GetFirstChild(); p; p = p->GetNext())
        if (CvhHttpsResponse::IsHeader(p, szName))
            return Trimmed(p->GetText());
    return std::string();
}

std::string CvhCardDav::PropHref(const std::string& sUrl, const char* szProp, const char* szNs)
{
    // Sends a Depth 0 PROPFIND for the one property. Any status but 207 yields an empty string,
    // and so does an answer whose property holds no href.
    const std::string sBody =
        std::string(kPropfindHead) + "<" + szNs + ":" + szProp + "/>" + kPropfindTail;
    if (Send(sUrl, HTTPS_PROPFIND, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"},
             sBody) != 207)
        return std::string();
    CTcpDataTreeItem oDoc;
    oDoc.LoadXml(m_oClient.GetBodyText());
    for (const CTcpDataTreeItem* pResponse : Responses(oDoc)) {
        if (const CTcpDataTreeItem* pProp = FindDeep(pResponse, szProp))
            if (const CTcpDataTreeItem* pHref = FindDeep(pProp, "href"))
                return Trimmed(pHref->GetText());
    }
    return std::string();
}

bool CvhCardDav::IsAddressBook(const std::string& sUrl)
{
    const std::string sBody = std::string(kPropfindHead) + "<d:resourcetype/>" + kPropfindTail;
    if (Send(sUrl, HTTPS_PROPFIND, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"},
             sBody) != 207)
        return false;
    CTcpDataTreeItem oDoc;
    oDoc.LoadXml(m_oClient.GetBodyText());
    // True when any response's resourcetype has an addressbook child, whatever its prefix.
    for (const CTcpDataTreeItem* pResponse : Responses(oDoc))
        if (const CTcpDataTreeItem* pType = FindDeep(pResponse, "resourcetype"))
            if (FindLocal(pType, "addressbook"))
                return true;
    return false;
}

std::string CvhCardDav::Discover()
{
    // Tries, in order: the configured url as an address book; the current user principal, from
    // that url or else from the well-known CardDAV path; the principal's address book home; the
    // first address book among the home's members. Each dead end throws "No address book found".
    std::string sUrl = m_sUrl;
    // A missing trailing slash is added here and in the last branch, so the cached m_sBook always
    // ends in "/".
    if (!EndsWith(sUrl, "/"))
        sUrl += "/";
    if (IsAddressBook(sUrl))
        return m_sBook = sUrl;

    std::string sPrincipal = PropHref(sUrl, "current-user-principal", "d");
    if (sPrincipal.empty())
        sPrincipal = PropHref(m_sOrigin + "/.well-known/carddav", "current-user-principal", "d");
    if (sPrincipal.empty())
        throw std::runtime_error("No address book found");
    // addressbook-home-set is a CardDAV property, hence the c prefix. A relative principal href is
    // made absolute first.
    const std::string sHome = PropHref(UrlOf(sPrincipal), "addressbook-home-set", "c");
    if (sHome.empty())
        throw std::runtime_error("No address book found");

    const std::string sBody = std::string(kPropfindHead) + "<d:resourcetype/>" + kPropfindTail;
    if (Send(UrlOf(sHome), HTTPS_PROPFIND,
             {"Depth: 1", "Content-Type: application/xml; charset=utf-8"}, sBody) != 207)
        throw std::runtime_error("No address book found");
    CTcpDataTreeItem oDoc;
    oDoc.LoadXml(m_oClient.GetBodyText());
    for (const CTcpDataTreeItem* pResponse : Responses(oDoc)) {
        const CTcpDataTreeItem* pType = FindDeep(pResponse, "resourcetype");
        const CTcpDataTreeItem* pHref = FindLocal(pResponse, "href");
        // The first response with both an href and an addressbook resource type is taken.
        if (pType && pHref && FindLocal(pType, "addressbook")) {
            m_sBook = UrlOf(Trimmed(pHref->GetText()));
            if (!EndsWith(m_sBook, "/"))
                m_sBook += "/";
            return m_sBook;
        }
    }
    throw std::runtime_error("No address book found");
}

bool CvhCardDav::Multiget(const std::vector<std::string>& aHrefs, std::vector<SvhCardText>& aOut)
{
    aOut.clear();
    // While m_sBook is empty, Discover fills it or throws.
    if (m_sBook.empty())
        Discover();
    std::string sBody =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:prop><d:getetag/><c:address-data/></d:prop>";
    // Each href is escaped before it is spliced into the XML body.
    for (const std::string& sHref : aHrefs)
        sBody += "<d:href>" + g_f_EscapeHtml(sHref) + "</d:href>";
    sBody += "</c:addressbook-multiget>";
    // Any status but 207 gives false and leaves aOut empty.
    if (Send(m_sBook, HTTPS_REPORT, {"Content-Type: application/xml; charset=utf-8"}, sBody) != 207)
        return false;
    CTcpDataTreeItem oDoc;
    oDoc.LoadXml(m_oClient.GetBodyText());
    for (const CTcpDataTreeItem* pResponse : Responses(oDoc)) {
        const CTcpDataTreeItem* pHref = FindLocal(pResponse, "href");
        const CTcpDataTreeItem* pEtag = FindDeep(pResponse, "getetag");
        const CTcpDataTreeItem* pData = FindDeep(pResponse, "address-data");
        if (!pHref || !pEtag || !pData)
            continue;  // a card gone meanwhile answers 404 without properties
        // The card text is kept exactly as received; only the href and the ETag are trimmed.
        aOut.push_back(
            SvhCardText{Trimmed(pHref->GetText()), Trimmed(pEtag->GetText()), pData->GetText()});
    }
    return true;
}

std::vector<SvhCardRef> CvhCardDav::List()
{
    if (m_sBook.empty())
        Discover();
    const std::string sBody = std::string(kPropfindHead) + "<d:getetag/>" + kPropfindTail;
    if (Send(m_sBook, HTTPS_PROPFIND, {"Depth: 1", "Content-Type: application/xml; charset=utf-8"},
             sBody) != 207)
        throw std::runtime_error("PROPFIND " + m_sBook + ": " + std::to_string(m_nStatus));
    CTcpDataTreeItem oDoc;
    oDoc.LoadXml(m_oClient.GetBodyText());
    std::vector<SvhCardRef> aCards;
    for (const CTcpDataTreeItem* pResponse : Responses(oDoc)) {
        const CTcpDataTreeItem* pHref = FindLocal(pResponse, "href");
        const CTcpDataTreeItem* pEtag = FindDeep(pResponse, "getetag");
        if (!pHref || !pEtag)
            continue;
        SvhCardRef o{Trimmed(pHref->GetText()), Trimmed(pEtag->GetText())};
        // Hrefs ending in "/" are collections, among them the book itself, which a Depth 1 listing
        // includes. These, and entries with an empty ETag, are skipped.
        if (EndsWith(o.sHref, "/") || o.sEtag.empty())
            continue;
        aCards.push_back(o);
    }
    return aCards;
}

std::string CvhCardDav::Get(const std::string& sHref, std::string* psEtag)
{
    // Only a 200 counts. The ETag comes from the response header and is empty when the server
    // sends none.
    if (Send(UrlOf(sHref), HTTPS_GET, {}, std::string()) != 200)
        throw std::runtime_error("GET " + sHref + ": " + std::to_string(m_nStatus));
    if (psEtag)
        *psEtag = Header("ETag");
    return m_oClient.GetBodyText();
}

std::string CvhCardDav::Put(const std::string& sHref, const std::string& sCard,
                            const std::string& sIfMatch)
{
    std::vector<std::string> aHeaders{"Content-Type: text/vcard; charset=utf-8"};
    // Without a known ETag the card may only be created (If-None-Match: *); with one, only that
    // version may be replaced. A 412 means the condition failed, and the empty result reports it.
    aHeaders.push_back(sIfMatch.empty() ? "If-None-Match: *" : "If-Match: " + sIfMatch);
    const int nStatus = Send(UrlOf(sHref), HTTPS_PUT, aHeaders, sCard);
    if (nStatus == 412)
        return std::string();
    if (nStatus != 200 && nStatus != 201 && nStatus != 204)
        throw std::runtime_error("PUT " + sHref + ": " + std::to_string(nStatus));
    std::string sEtag = Header("ETag");
    // When there is no ETag header, a Depth 0 PROPFIND of the card asks for it. If there is still
    // none, Put raises.
    if (sEtag.empty()) {
        const std::string sBody = std::string(kPropfindHead) + "<d:getetag/>" + kPropfindTail;
        if (Send(UrlOf(sHref), HTTPS_PROPFIND,
                 {"Depth: 0", "Content-Type: application/xml; charset=utf-8"}, sBody) == 207) {
            CTcpDataTreeItem oDoc;
            oDoc.LoadXml(m_oClient.GetBodyText());
            if (const CTcpDataTreeItem* p = FindDeep(&oDoc, "getetag"))
                sEtag = Trimmed(p->GetText());
        }
    }
    if (sEtag.empty())
        throw std::runtime_error("PUT " + sHref + ": no ETag");
    return sEtag;
}

bool CvhCardDav::Delete(const std::string& sHref, const std::string& sEtag)
{
    std::vector<std::string> aHeaders;
    // Without an ETag the delete is unconditional. A 412 means the card changed and gives false.
    if (!sEtag.empty())
        aHeaders.push_back("If-Match: " + sEtag);
    const int nStatus = Send(UrlOf(sHref), HTTPS_DELETE, aHeaders, std::string());
    if (nStatus == 412)
        return false;
    // A 404 counts as deleted, since the card is already gone.
    if (nStatus != 200 && nStatus != 204 && nStatus != 404)
        throw std::runtime_error("DELETE " + sHref + ": " + std::to_string(nStatus));
    return true;
}
