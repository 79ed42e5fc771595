#pragma once
// The text of an HTTP/1.1 request: where a url points and the bytes sent before the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "strata/TcpDataTreeItem.h"

// Request methods, in the numbering the callers use.
// PROPFIND and REPORT are the WebDAV queries; like POST and PUT they carry a body.
enum EvhHttpsMethod {
    HTTPS_POST = 0,
    HTTPS_GET = 1,
    HTTPS_PUT = 2,
    HTTPS_DELETE = 3,
    HTTPS_PROPFIND = 4,
    HTTPS_REPORT = 5
};

// Where a url points.
struct SvhHttpsUrl {
    std::string sHost;  // host name, without port
    uint16_t nPort = 443;
    bool bPortGiven = false;  // the url named the port
    std::string sPath;        // "/" and the rest, "/" when the url has none
    bool bPlain = false;      // the scheme was http://: no TLS (see CHttpsClient)

    // The Host header's value: the host, with ":" and the port when the url named one.
    std::string HostHeader() const;
};

// Splits a url: the scheme prefix (https:// or http://, which sets bPlain) is dropped, the host
// part ends at the first "/", a ":" in it starts the port. Without a port the connection goes to
// 443. A port that is not a number from 1 to 65535 raises std::runtime_error "Bad port in url".
SvhHttpsUrl g_f_ParseHttpsUrl(const std::string& sUrl);

// The form fields of pParams (may be null): for each child in order, name "=" UrlEncode(text)
// "&"; every pair, the last one included, ends with "&".
std::string g_f_HttpsFormFields(const Strata::CTcpDataTreeItem* pParams);

// The request line and headers, and in text mode the body, of one request.
// GET and DELETE carry the form fields of pParams in the query (after "?", or "&" when the
// path has a query already); POST, PUT, PROPFIND and REPORT send sPresetBody when it is not empty,
// else the form fields, as body; in binary mode (bBinary) the body of nBinaryLen bytes follows
// separately and only its length is written here. Each child of pHeaders (may be null) is one
// header line; those four get "Content-Type: application/x-www-form-urlencoded" unless pHeaders
// names a Content-Type, and always Content-Length.
std::string g_f_BuildHttpsRequest(const SvhHttpsUrl& oUrl, int nMethod,
                                  const Strata::CTcpDataTreeItem* pHeaders,
                                  const Strata::CTcpDataTreeItem* pParams,
                                  const std::string& sPresetBody, bool bBinary, size_t nBinaryLen);
