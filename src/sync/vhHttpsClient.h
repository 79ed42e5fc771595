#pragma once
// The one network client of the program: HTTP/1.1 requests over verified TLS, one at a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhHttpsRequest.h"
#include "sync/vhHttpsResponse.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace Strata {
class CTCPClient;
}

// Sends requests and keeps the last response (ServerHeader, body bytes, body text) readable
// until the next one. Redirects are followed with a cookie jar that lives as long as the
// object. One thread runs Request; only Cancel may be called from another thread.
//
// Server certificates are verified against the system's trusted authorities, or against the
// PEM file named by the option CaFile of options.ini when it is set, and must name the
// url's host; TLS 1.2 is the oldest version spoken. A url with http:// goes without TLS, and
// only to 127.0.0.1 (a local test or bridge server); any other host raises
// "Plain http only to 127.0.0.1".
//
// Failures are std::runtime_error with the texts "!SSL_set_cipher_list" (TLS setup),
// "!SSL_connect: " followed by the reason (handshake, and certificates that do not verify),
// "!m_connection " (no connection to read from), "Could not read from socket", "Could not
// write to socket", "Canceled by User", "Redirection > 10", "Bad port in url" and the
// response reader's "Header line too long", "Too many header lines", "Body too large" and
// "Bad chunk size". A connection that cannot be made raises Strata::CSockException.
class CHttpsClient {
public:
    using FnSize = CvhHttpsResponse::FnSize;
    // Bytes sent per piece; the cancel flag is looked at between pieces.
    static constexpr size_t kSendPiece = 1000;
    // The cancel flag is read at most this often (ms).
    static constexpr int kCancelCheckMs = 1000;
    // Receive and send time-out of the connection (ms).
    static constexpr int kTimeoutMs = 10000;

    // Makes the TLS context and loads the trusted authorities. Raises std::runtime_error
    // "!SSL_CTX_new" when TLS cannot be set up and "Cannot load CaFile " with the path when
    // the option names a file that holds no usable certificate.
    CHttpsClient();
    ~CHttpsClient();
    CHttpsClient(const CHttpsClient&) = delete;
    CHttpsClient& operator=(const CHttpsClient&) = delete;

    // Sends one request to sUrl ("https://host[:port]/path"; port 443 when none is given)
    // with method nMethod (EvhHttpsMethod), the header lines of pHeaders and the form fields
    // of pParams (either may be null; see g_f_BuildHttpsRequest), and with bBinary the bytes
    // of SetBinaryBody as body. Reads the response; when it holds Location, merges its
    // Set-Cookie headers into the jar and GETs that url with the jar as Cookie, at most 10
    // times. Returns the status and header lines as received followed by the body text, of
    // the last response. Each call opens a new connection and clears the cancel flag.
    std::string Request(const std::string& sUrl, int nMethod,
                        const Strata::CTcpDataTreeItem* pHeaders,
                        const Strata::CTcpDataTreeItem* pParams, bool bBinary = false);

    // The body of the next binary request; the bytes must stay valid until it is sent.
    void SetBinaryBody(const void* pData, size_t nLen);
    // When not empty, the body of POST and PUT in place of the form fields.
    void SetPresetBody(const std::string& sBody) { m_sPresetBody = sBody; }
    // Largest response body accepted (default 256 MiB); program downloads raise it.
    void SetMaxBody(uint64_t nMax) { m_oLimits.nMaxBody = nMax; }
    // fnTotal gets the announced body size (or each chunk's), fnProgress the bytes read so
    // far; both run on the requesting thread and may be empty.
    void SetCallbacks(FnSize fnTotal, FnSize fnProgress);

    // Sets or clears the cancel flag; the running transfer raises "Canceled by User" within
    // about a second. Safe from any thread.
    void Cancel(bool bCancel = true);

    const unsigned char* GetBody() const { return m_oResponse.m_vBody.data(); }
    size_t GetBodyLength() const { return m_oResponse.m_vBody.size(); }
    const std::string& GetBodyText() const { return m_oResponse.m_sBodyText; }
    // Named ServerHeader: the child FirstLine (status line) and one child per header.
    const Strata::CTcpDataTreeItem& GetServerHeader() const { return m_oResponse.m_oHeader; }
    // The cookie jar: name to "=" and value.
    const std::map<std::string, std::string>& GetCookies() const { return m_mCookies; }

private:
    class CTransport;

    std::string RequestOnce(const std::string& sUrl, int nMethod,
                            const Strata::CTcpDataTreeItem* pHeaders,
                            const Strata::CTcpDataTreeItem* pParams, bool bBinary);
    void Connect(const SvhHttpsUrl& oUrl);
    void CloseConnection();
    void SendAll(const void* pData, size_t nLen);
    // Raises "Canceled by User" when the flag is set; looks at most once per kCancelCheckMs.
    void CheckCancel();
    void MergeCookies();
    std::string CookieHeader() const;

    FnSize m_fnTotal;
    FnSize m_fnProgress;
    CvhHttpsResponse m_oResponse;
    SvhHttpsLimits m_oLimits;
    std::string m_sPresetBody;
    const void* m_pBinary = nullptr;
    size_t m_nBinaryLen = 0;
    int64_t m_nLastCheckMs = 0;
    std::mutex m_oCancelLock;
    bool m_bCancel = false;
    SSL_CTX* m_pContext = nullptr;
    SSL* m_pConnection = nullptr;
    std::unique_ptr<Strata::CTCPClient> m_pTcp;
    SvhHttpsUrl m_oUrl;
    int m_nRedirects = 0;
    std::map<std::string, std::string> m_mCookies;
};
