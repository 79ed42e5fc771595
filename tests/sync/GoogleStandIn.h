/*
 * Serves, on the loopback over TLS, an in-memory Google contacts service for sync tests, and lets
 * a test seed its contacts and read them back. Each request reaches Handle, which splits it into
 * method, path, head and body and answers under m_oLock. It answers ClientLogin, refuses any other
 * request without the latest token, and then serves the groups feed, a contacts page, a batch or a
 * photo. Batch applies each entry in turn and answers with a status per entry. Add, SetPhoto,
 * Delete and the switches take the same lock, so a test's changes never interleave with an answer
 * being built.
 */
#pragma once
// A stand-in for the Google contacts service on 127.0.0.1 over TLS: ClientLogin, the groups
// feed, the paged contacts feed with its total, the batch with a status per entry, and
// photos by GET, PUT and DELETE. Contacts, groups and photos live in memory; tests seed
// them and read them back.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TlsTestServer.h"
#include "strata/TcpDataTreeItem.h"

namespace vhtest {

class CGoogleStandIn {
public:
    // One served contact. sId is the full entry URL ending in a number from m_nLastId, and
    // sUpdated goes out in <updated> exactly as stored. A deleted contact stays in the feed,
    // marked with <gd:deleted/>. An empty sPhoto means the photo link carries no etag and a GET of
    // it is answered 404. Copies share pFields, but Batch replaces the pointer, not the tree, so a
    // copy taken earlier keeps the old fields.
    struct SContact {
        std::string sId;
        std::string sUpdated;
        bool bDeleted = false;
        std::string sPhoto;
        std::string sPhotoEtag;
        std::shared_ptr<Strata::CTcpDataTreeItem> pFields;  // the entry's elements
    };

    // m_oServer is declared last, so it is built after every other member and the handler
    // capturing this finds all state ready.
    CGoogleStandIn(const STlsIdentity& oIdentity, std::string sAccount, std::string sPasswd)
        : m_sAccount(std::move(sAccount)),
          m_sPasswd(std::move(sPasswd)),
          m_oServer(oIdentity, [this](SSL* p, const std::string& s) { Handle(p, s); })
    {
    }

    std::string Url() const { return m_oServer.Url(); }
    std::vector<std::string> Requests() const { return m_oServer.Requests(); }
    // Requests whose line starts with sStart ("GET /m8/feeds/contacts").
    int CountRequests(const std::string& sStart) const
    {
        // Matches by prefix of the whole request text, which begins with the request line. "GET
        // /m8/feeds/contacts" counts every page request, whatever its query, but no photo request.
        int n = 0;
        for (const std::string& s : Requests())
            n += s.compare(0, sStart.size(), sStart) == 0;
        return n;
    }

    // Adds a contact from the XML of its elements (gd:name, gd:phoneNumber ...); its id.
    std::string Add(const std::string& sElements, const std::string& sUpdated,
                    bool bDeleted = false)
    {
        // The elements are wrapped in one <e> so that several siblings parse as one document.
        // pFields copies that <e>, whose children are what EntryXml writes. Ids count up from 1
        // and share m_nLastId with batch inserts: the first Add ends in "/base/1", and an insert
        // after two Adds ends in "/base/3".
        auto p = std::make_shared<Strata::CTcpDataTreeItem>();
        p->SetName("fields");
        p->LoadXml("<e>" + sElements + "</e>");
        auto pFields = std::make_shared<Strata::CTcpDataTreeItem>();
        pFields->CopyFrom(p->FindChild("e"));
        std::lock_guard<std::mutex> oLock(m_oLock);
        SContact c;
        c.sId = Url() + "/m8/feeds/contacts/default/base/" + std::to_string(++m_nLastId);
        c.sUpdated = sUpdated;
        c.bDeleted = bDeleted;
        c.pFields = pFields;
        m_aContacts.push_back(c);
        return c.sId;
    }
    // Every picture gets an etag not used before, from the counter PUT also advances, so a client
    // comparing etags sees each new picture as changed.
    void SetPhoto(const std::string& sId, const std::string& sBytes)
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        SContact* p = Find(sId);
        p->sPhoto = sBytes;
        p->sPhotoEtag = "etag-" + std::to_string(++m_nLastEtag);
    }
    // The entry is only flagged and given the new time, so the next feed still lists it, now as a
    // newer deletion.
    void Delete(const std::string& sId, const std::string& sUpdated)
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        SContact* p = Find(sId);
        p->bDeleted = true;
        p->sUpdated = sUpdated;
    }
    std::vector<SContact> Contacts() const
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        return m_aContacts;
    }
    // The last token handed out.
    std::string Token() const
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        return m_sToken;
    }
    // The feed then claims n more contacts than it holds.
    void InflateTotal(int n)
    {
        // Only openSearch:totalResults grows; the pages still hold just the stored contacts, so a
        // reader trusting the total meets empty pages.
        std::lock_guard<std::mutex> oLock(m_oLock);
        m_nExtraTotal = n;
    }
    // Photo links then point at another server.
    void SetPhotoBase(const std::string& sUrl)
    {
        // PhotoHref then builds links on sUrl, and ByPhoto, comparing against this server's own
        // Url, matches none of them, so photo requests here get 404.
        std::lock_guard<std::mutex> oLock(m_oLock);
        m_sPhotoBase = sUrl;
    }
    // Every feed request is then answered "401 Token invalid".
    void RefuseTokens(bool b)
    {
        // Checked in Handle after ClientLogin, so logins still succeed and hand out tokens that
        // the following requests find refused.
        std::lock_guard<std::mutex> oLock(m_oLock);
        m_bRefuseTokens = b;
    }

    // Escapes text for XML, as any server would.
    static std::string Escape(const std::string& s)
    {
        // Works byte by byte, so the bytes of UTF-8 sequences, all above 0x7F, pass unchanged. A
        // newline becomes a character reference so it survives inside attribute values too.
        // Apostrophes are left as they are.
        std::string o;
        for (char c : s) {
            switch (c) {
                case '&':
                    o += "&amp;";
                    break;
                case '<':
                    o += "&lt;";
                    break;
                case '>':
                    o += "&gt;";
                    break;
                case '"':
                    o += "&quot;";
                    break;
                case '\n':
                    o += "&#10;";
                    break;
                default:
                    o += c;
            }
        }
        return o;
    }

private:
    // UTC time to the second with a fixed ".000" fraction, in the same form as the seeded times;
    // two batches within one second get equal times.
    static std::string Now()
    {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char sz[32];
        std::strftime(sz, sizeof sz, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
        return sz;
    }
    // Writes attributes with escaped values, then the escaped text, then the children in order;
    // every element gets an explicit closing tag and a newline, even when empty.
    static void Write(std::string& s, const Strata::CTcpDataTreeItem& o)
    {
        s += '<';
        s += o.GetName();
        for (const Strata::CTcpDataTreeItem* a = o.GetFirstAttr(); a; a = a->GetNext())
            s += std::string(" ") + a->GetName() + "=\"" + Escape(a->GetText()) + '"';
        s += '>';
        s += Escape(o.GetText());
        for (const Strata::CTcpDataTreeItem* c = o.GetFirstChild(); c; c = c->GetNext())
            Write(s, *c);
        s += "</";
        s += o.GetName();
        s += ">\n";
    }
    // Content-Length counts the body's bytes, so a binary photo is framed whatever bytes it holds;
    // Answer("200 OK", "") sends Content-Length: 0.
    static std::string Answer(const std::string& sStatus, const std::string& sBody,
                              const char* szType = "application/atom+xml")
    {
        return "HTTP/1.1 " + sStatus + "\r\nContent-Type: " + szType +
               "\r\nContent-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
    }
    // Declares the prefixes EntryXml and the batch answers use; callers close the feed with
    // "</feed>\n".
    static std::string FeedHead()
    {
        return "<?xml version='1.0' encoding='UTF-8'?>\n<feed "
               "xmlns=\"http://www.w3.org/2005/Atom\" "
               "xmlns:openSearch=\"http://a9.com/-/spec/opensearch/1.1/\" "
               "xmlns:gd=\"http://schemas.google.com/g/2005\" "
               "xmlns:gContact=\"http://schemas.google.com/contact/2008\" "
               "xmlns:batch=\"http://schemas.google.com/gdata/batch\">\n";
    }
    // Looks for the first "name=" anywhere in the text, so it serves a path's query and a form
    // body alike. The value runs to the next '&' or the end, since substr clamps npos - nStart.
    // For "...?start-index=16&max-results=15", start-index gives "16". An absent parameter gives
    // "", and nothing is decoded here.
    static std::string Param(const std::string& sPath, const std::string& sName)
    {
        const size_t n = sPath.find(sName + "=");
        if (n == std::string::npos)
            return "";
        const size_t nStart = n + sName.size() + 1;
        return sPath.substr(nStart, sPath.find('&', nStart) - nStart);
    }
    // Decodes form encoding: "%XX" becomes the byte with that hex value and '+' a space. A '%'
    // without two characters after it is copied as it is.
    static std::string Unescape(const std::string& s)
    {
        std::string o;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                o += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                o += s[i] == '+' ? ' ' : s[i];
            }
        }
        return o;
    }
    // A linear search by full id. The pointer points into m_aContacts and holds only until the
    // next push_back.
    SContact* Find(const std::string& sId)
    {
        for (SContact& c : m_aContacts)
            if (c.sId == sId)
                return &c;
        return nullptr;
    }
    // Uses the number after the id's last '/', so ".../base/3" gets ".../photos/media/default/3",
    // on m_sPhotoBase or, while that is empty, on this server.
    std::string PhotoHref(const SContact& c) const
    {
        return (m_sPhotoBase.empty() ? Url() : m_sPhotoBase) + "/m8/feeds/photos/media/default/" +
               c.sId.substr(c.sId.rfind('/') + 1);
    }
    // Compares the whole href with this server's URL plus the request path, so a query string or
    // another base never matches.
    SContact* ByPhoto(const std::string& sPath)
    {
        for (SContact& c : m_aContacts)
            if (PhotoHref(c) == Url() + sPath)
                return &c;
        return nullptr;
    }
    // sBatch carries a batch answer's id, operation and status right after <entry>; feed pages
    // pass "". The photo link is always written, with gd:etag only while a photo is stored.
    std::string EntryXml(const SContact& c, const std::string& sBatch) const
    {
        std::string s = "<entry>\n" + sBatch + "<id>" + Escape(c.sId) + "</id>\n<updated>" +
                        c.sUpdated + "</updated>\n";
        if (c.bDeleted)
            s += "<gd:deleted/>\n";
        s += "<link rel=\"http://schemas.google.com/contacts/2008/rel#photo\" type=\"image/*\" "
             "href=\"" +
             Escape(PhotoHref(c)) + "\"";
        if (!c.sPhoto.empty())
            s += " gd:etag=\"" + c.sPhotoEtag + "\"";
        s += "/>\n";
        for (const Strata::CTcpDataTreeItem* p = c.pFields->GetFirstChild(); p; p = p->GetNext())
            Write(s, *p);
        return s + "</entry>\n";
    }
    // Keeps every element of a batch entry except the batch: ones and <id>, which EntryXml writes
    // itself, so only the contact data the client sent is stored.
    static std::shared_ptr<Strata::CTcpDataTreeItem> FieldsOf(const Strata::CTcpDataTreeItem& e)
    {
        auto p = std::make_shared<Strata::CTcpDataTreeItem>();
        p->SetName("fields");
        for (const Strata::CTcpDataTreeItem* c = e.GetFirstChild(); c; c = c->GetNext()) {
            const std::string sName = c->GetName();
            if (sName.compare(0, 6, "batch:") != 0 && sName != "id")
                p->AddChild("x")->CopyFrom(c);
        }
        return p;
    }

    std::string Batch(const std::string& sBody)
    {
        Strata::CTcpDataTreeItem oDoc;
        oDoc.SetName("doc");
        oDoc.LoadXml(sBody);
        std::string sOut = FeedHead();
        for (const Strata::CTcpDataTreeItem* e = oDoc.FindChild("feed")->FindChild("entry"); e;
             e = e->FindNext("entry")) {
            const std::string sOp = e->FindChild("batch:operation")->GetAttr("type");
            const std::string sBatch = "<batch:id>" + Escape(e->GetChildText("batch:id")) +
                                       "</batch:id>\n<batch:operation type=\"" + sOp + "\"/>\n";
            SContact* pContact = nullptr;
            std::string sCode = "200";
            // Entries are answered in order, each echoing its batch:id and operation. An insert
            // makes a contact with the next id and answers 201. Any other type looks the contact
            // up by <id>.
            if (sOp == "insert") {
                SContact c;
                c.sId = Url() + "/m8/feeds/contacts/default/base/" + std::to_string(++m_nLastId);
                m_aContacts.push_back(c);
                // Taken afresh for each entry, since a later push_back may move the vector.
                pContact = &m_aContacts.back();
                sCode = "201";
            } else {
                pContact = Find(e->GetChildText("id"));
            }
            // An unknown or already deleted contact gets a 404 entry; the rest of the batch goes
            // on, and the HTTP answer stays 200.
            if (!pContact || pContact->bDeleted) {
                sOut += "<entry>\n" + sBatch +
                        "<batch:status code=\"404\" reason=\"Not found\"/>\n<title>Error</title>\n"
                        "</entry>\n";
                continue;
            }
            // Every applied entry gets the current time, which the answer carries back. A delete
            // only flags the contact; any other type replaces its fields with the entry's.
            pContact->sUpdated = Now();
            if (sOp == "delete")
                pContact->bDeleted = true;
            else
                pContact->pFields = FieldsOf(*e);
            sOut += EntryXml(*pContact, sBatch + "<batch:status code=\"" + sCode + "\"/>\n");
        }
        return sOut + "</feed>\n";
    }

    void Handle(SSL* pSsl, const std::string& sRequest)
    {
        // The request splits at the first blank line; with none, the body is empty. The path lies
        // between the first and last spaces of the request line, so "GET
        // /m8/feeds/contacts/default/full?start-index=1&max-results=15 HTTP/1.1" gives the path
        // with its query.
        const size_t nHead = sRequest.find("\r\n\r\n");
        const std::string sHead = sRequest.substr(0, nHead);
        const std::string sBody = nHead == std::string::npos ? "" : sRequest.substr(nHead + 4);
        const std::string sLine = sHead.substr(0, sHead.find("\r\n"));
        const std::string sMethod = sLine.substr(0, sLine.find(' '));
        const size_t nPath = sMethod.size() + 1;
        const std::string sPath = sLine.substr(nPath, sLine.rfind(' ') - nPath);

        // Held until the answer is sent, so a test calling Contacts or Token waits for any answer
        // in progress.
        std::lock_guard<std::mutex> oLock(m_oLock);
        if (sPath == "/accounts/ClientLogin") {
            // Both values are decoded before comparing, so a password holding '&', '%' or spaces
            // matches only if it arrives form-encoded.
            if (Unescape(Param(sBody, "Email")) != m_sAccount ||
                Unescape(Param(sBody, "Passwd")) != m_sPasswd) {
                TlsSend(pSsl, Answer("403 Forbidden", "Error=BadAuthentication\n", "text/plain"));
                return;
            }
            // Each login replaces the token, so only the latest one is accepted afterwards.
            m_sToken = "tok-" + std::to_string(++m_nLastToken);
            TlsSend(pSsl, Answer("200 OK", "SID=s\nLSID=l\nAuth=" + m_sToken + "\n", "text/plain"));
            return;
        }
        // The token must appear in an exact "Authorization: GoogleLogin auth=" header line. Before
        // any login, or with RefuseTokens set, every request but ClientLogin gets 401.
        if (m_bRefuseTokens || m_sToken.empty() ||
            sHead.find("\r\nAuthorization: GoogleLogin auth=" + m_sToken + "\r\n") ==
                std::string::npos) {
            TlsSend(pSsl, Answer("401 Token invalid", "<errors/>"));
            return;
        }
        if (sPath == "/m8/feeds/groups/default/full") {
            // The groups feed always holds the same single entry.
            TlsSend(pSsl,
                    Answer("200 OK", FeedHead() + "<entry><id>group-6</id><title>System Group: My "
                                                  "Contacts</title></entry>\n</feed>\n"));
        } else if (sPath.compare(0, 31, "/m8/feeds/contacts/default/full") == 0 &&
                   sMethod == "GET") {
            // start-index counts from 1. With 16 contacts and max-results 15, start-index 1 gives
            // entries 1 to 15, 16 gives entry 16, and 31 gives none. Deleted contacts are listed,
            // and the total counts them plus m_nExtraTotal. The method check keeps the batch POST,
            // whose path shares this prefix, out of this branch.
            const size_t nStart = std::stoul(Param(sPath, "start-index"));
            const size_t nMax = std::stoul(Param(sPath, "max-results"));
            std::string s = FeedHead() + "<openSearch:totalResults>" +
                            std::to_string(m_aContacts.size() + m_nExtraTotal) +
                            "</openSearch:totalResults>\n";
            for (size_t i = nStart - 1; i < m_aContacts.size() && i < nStart - 1 + nMax; ++i)
                s += EntryXml(m_aContacts[i], "");
            TlsSend(pSsl, Answer("200 OK", s + "</feed>\n"));
        } else if (sPath == "/m8/feeds/contacts/default/full/batch" && sMethod == "POST") {
            std::string sAnswer;
            try {
                // Any std::exception while reading the batch becomes a 400 with its message as the
                // body.
                sAnswer = Answer("200 OK", Batch(sBody));
            } catch (const std::exception& e) {
                sAnswer = Answer("400 Bad Request", e.what(), "text/plain");
            }
            TlsSend(pSsl, sAnswer);
        } else if (SContact* p = ByPhoto(sPath)) {
            // A GET of a contact without a photo falls through to 404. PUT stores the body under a
            // new etag, DELETE clears both, and each is answered with an empty 200.
            if (sMethod == "GET" && !p->sPhoto.empty()) {
                TlsSend(pSsl, Answer("200 OK", p->sPhoto, "image/jpeg"));
                return;
            }
            if (sMethod == "PUT") {
                p->sPhoto = sBody;
                p->sPhotoEtag = "etag-" + std::to_string(++m_nLastEtag);
            } else if (sMethod == "DELETE") {
                p->sPhoto.clear();
                p->sPhotoEtag.clear();
            } else {
                TlsSend(pSsl, Answer("404 Not Found", ""));
                return;
            }
            TlsSend(pSsl, Answer("200 OK", ""));
        } else {
            TlsSend(pSsl, Answer("404 Not Found", ""));
        }
    }

    std::string m_sAccount;
    std::string m_sPasswd;
    mutable std::mutex m_oLock;
    // In creation order, which is the feed's order; entries are never removed.
    std::vector<SContact> m_aContacts;
    // Empty until the first successful login.
    std::string m_sToken;
    bool m_bRefuseTokens = false;
    int m_nLastId = 0;
    int m_nLastToken = 0;
    int m_nLastEtag = 0;
    // Added to the reported total only.
    int m_nExtraTotal = 0;
    // Empty means photo links use this server's own URL.
    std::string m_sPhotoBase;
    CTlsTestServer m_oServer;  // last: stops before the state it serves goes
};

}  // namespace vhtest
