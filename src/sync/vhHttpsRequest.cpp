/*
 * Splits a url string into host, port, path and scheme, and writes the request line, headers and
 * text body that CHttpsClient sends. g_f_BuildHttpsRequest takes the parsed url and the form
 * fields from g_f_HttpsFormFields, and the method decides whether those fields go into the query
 * or the body.
 */
#include "sync/vhHttpsRequest.h"

#include <stdexcept>

#include "strata/TextUtil.h"

std::string SvhHttpsUrl::HostHeader() const
{
    // Gives "h:8443" when the url named port 8443, and plain "h" when it named none; an explicit
    // ":443" still appears.
    return bPortGiven ? sHost + ":" + std::to_string(nPort) : sHost;
}

SvhHttpsUrl g_f_ParseHttpsUrl(const std::string& sUrl)
{
    SvhHttpsUrl oUrl;
    std::string sRest = sUrl;
    for (const char* szScheme : {"https://", "http://"}) {
        if (sRest.compare(0, std::char_traits<char>::length(szScheme), szScheme) == 0) {
            sRest.erase(0, std::char_traits<char>::length(szScheme));
            oUrl.bPlain = szScheme[4] == ':';
            break;
        }
    }
    const size_t nSlash = sRest.find('/');
    std::string sHostPart = sRest.substr(0, nSlash);
    // The path starts at the first "/", so "host:8080/a?b" gives host "host", port 8080 and path
    // "/a?b"; "host" alone gets "/".
    oUrl.sPath = nSlash == std::string::npos ? "/" : sRest.substr(nSlash);
    const size_t nColon = sHostPart.find(':');
    oUrl.sHost = sHostPart.substr(0, nColon);
    if (nColon != std::string::npos) {
        const std::string sPort = sHostPart.substr(nColon + 1);
        unsigned long nPort = 0;
        for (char c : sPort) {
            // Checking for more than 65535 before each multiply keeps the value small, so a long
            // run of digits cannot overflow. "99999" fails after its last digit, and an empty port
            // or "0" fails as zero.
            if (c < '0' || c > '9' || nPort > 65535)
                throw std::runtime_error("Bad port in url");
            nPort = nPort * 10 + static_cast<unsigned long>(c - '0');
        }
        if (nPort == 0 || nPort > 65535)
            throw std::runtime_error("Bad port in url");
        oUrl.nPort = static_cast<uint16_t>(nPort);
        oUrl.bPortGiven = true;
    }
    return oUrl;
}

std::string g_f_HttpsFormFields(const Strata::CTcpDataTreeItem* pParams)
{
    std::string sFields;
    if (!pParams)
        return sFields;
    for (const Strata::CTcpDataTreeItem* p = pParams->GetFirstChild(); p; p = p->GetNext()) {
        // A child without a name produces "=value&".
        sFields.append(p->GetName() ? p->GetName() : "");
        sFields += '=';
        sFields += Strata::UrlEncode(p->GetText());
        sFields += '&';
    }
    return sFields;
}

std::string g_f_BuildHttpsRequest(const SvhHttpsUrl& oUrl, int nMethod,
                                  const Strata::CTcpDataTreeItem* pHeaders,
                                  const Strata::CTcpDataTreeItem* pParams,
                                  const std::string& sPresetBody, bool bBinary, size_t nBinaryLen)
{
    // The array is indexed by the method number, so its order must match EvhHttpsMethod.
    static const char* const kNames[] = {"POST", "GET", "PUT", "DELETE", "PROPFIND", "REPORT"};
    if (nMethod < HTTPS_POST || nMethod > HTTPS_REPORT)
        throw std::runtime_error("Bad request method");
    const bool bHasBody = nMethod != HTTPS_GET && nMethod != HTTPS_DELETE;
    const std::string sFields = g_f_HttpsFormFields(pParams);

    std::string sRequest = kNames[nMethod];
    sRequest += ' ';
    sRequest += oUrl.sPath;
    if (!bHasBody && pParams) {
        // A non-null pParams adds "?" or "&" even when it has no children, followed by empty
        // fields.
        sRequest += oUrl.sPath.find('?') == std::string::npos ? '?' : '&';
        sRequest += sFields;
    }
    sRequest += " HTTP/1.1\r\n";
    sRequest += "Host: " + oUrl.HostHeader() + "\r\n";
    sRequest += "Connection: keep-alive\r\n";
    bool bContentType = false;
    if (pHeaders) {
        for (const Strata::CTcpDataTreeItem* p = pHeaders->GetFirstChild(); p; p = p->GetNext()) {
            const std::string sName = p->GetName() ? p->GetName() : "";
            // The comparison is exact and case-sensitive, so "content-type" from the caller still
            // gets the form Content-Type added.
            bContentType = bContentType || sName == "Content-Type";
            sRequest += sName + ": " + p->GetText() + "\r\n";
        }
    }
    const std::string& sBody = sPresetBody.empty() ? sFields : sPresetBody;
    if (bHasBody) {
        if (!bContentType)
            sRequest += "Content-Type: application/x-www-form-urlencoded\r\n";
        sRequest +=
            "Content-Length: " + std::to_string(bBinary ? nBinaryLen : sBody.size()) + "\r\n";
    }
    sRequest += "\r\n";
    if (bHasBody && !bBinary)
        sRequest += sBody;
    return sRequest;
}
