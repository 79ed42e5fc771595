/*
 * Runs one HTTP/1.1 request at a time over a new TCP connection, wrapped in certificate-checked
 * TLS unless the url is plain http to 127.0.0.1. Request resets the redirect count and calls
 * RequestOnce, which builds the request text, connects, sends the text and any binary body in
 * pieces, then lets CvhHttpsResponse read the reply through CTransport. OpenSSL reaches the socket
 * through a custom BIO whose callbacks forward to the CTCPClient object, so the TLS session must
 * be freed before that socket. A Location header makes RequestOnce merge Set-Cookie values into
 * the jar and call itself again with a GET. Sends, header lines and body pieces all pass through
 * CheckCancel, which another thread can trigger with Cancel.
 */
#include "sync/vhHttpsClient.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <stdexcept>

#include "store/vhGlobals.h"
#include "strata/SockAddress.h"
#include "strata/TCPClient.h"
#include "strata/TextUtil.h"

namespace {

// TLS runs over our own socket object rather than a bare handle: sends never raise a signal
// on a closed peer, and the socket's time-outs hold for every TLS read and write.
int BioWrite(BIO* pBio, const char* pData, int nLen)
{
    // Clearing the retry flags makes every result final, so OpenSSL treats a failed send as an
    // error instead of retrying it; a negative Send becomes -1.
    BIO_clear_retry_flags(pBio);
    auto* pSocket = static_cast<Strata::CSocket*>(BIO_get_data(pBio));
    const int64_t n = pSocket->Send(pData, static_cast<size_t>(nLen));
    return n < 0 ? -1 : static_cast<int>(n);
}

// Works like BioWrite but for reads; a Receive of 0 reaches OpenSSL as the end of the stream.
int BioRead(BIO* pBio, char* pData, int nLen)
{
    BIO_clear_retry_flags(pBio);
    auto* pSocket = static_cast<Strata::CSocket*>(BIO_get_data(pBio));
    const int64_t n = pSocket->Receive(pData, static_cast<size_t>(nLen));
    return n < 0 ? -1 : static_cast<int>(n);
}

// Flush requests succeed with 1 because nothing is buffered here; every other control request
// answers 0.
long BioCtrl(BIO*, int nCmd, long, void*)
{
    return nCmd == BIO_CTRL_FLUSH ? 1 : 0;
}

// Marks the new BIO as initialised so it can be used; the socket pointer is attached later by
// BIO_set_data in Connect.
int BioCreate(BIO* pBio)
{
    BIO_set_init(pBio, 1);
    return 1;
}

BIO_METHOD* SocketBioMethod()
{
    // Built once on first use, through thread-safe static initialisation, and kept for the life of
    // the process; a null result from BIO_meth_new is returned unchanged and Connect raises on it.
    static BIO_METHOD* const s_pMethod = [] {
        BIO_METHOD* p = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vh socket");
        if (p) {
            BIO_meth_set_write(p, BioWrite);
            BIO_meth_set_read(p, BioRead);
            BIO_meth_set_ctrl(p, BioCtrl);
            BIO_meth_set_create(p, BioCreate);
        }
        return p;
    }();
    return s_pMethod;
}

// Uses steady_clock so that the cancel throttle is unaffected by changes to the wall clock.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string LastTlsError()
{
    // Takes the newest queued error and empties the queue so a later failure does not report stale
    // text; an empty queue means the peer went away without any TLS error.
    const unsigned long nError = ERR_peek_last_error();
    ERR_clear_error();
    if (nError == 0)
        return "connection closed";
    char szText[256];
    ERR_error_string_n(nError, szText, sizeof szText);
    return szText;
}

bool IsIpv4Literal(const std::string& sHost)
{
    return !sHost.empty() && sHost.find_first_not_of("0123456789.") == std::string::npos;
}

std::string CaFileOption()
{
    // Without the globals object an empty path is returned, which selects the system's default
    // authorities.
    if (!g_pGlobals)
        return std::string();
    return g_pGlobals->GetOptionText("CaFile", wxEmptyString).ToStdString(wxConvUTF8);
}

}  // namespace

// The response reader's view of the TLS connection; every receive also checks for a cancel.
class CHttpsClient::CTransport : public IvhHttpsTransport {
public:
    explicit CTransport(CHttpsClient& oClient) : m_oClient(oClient) {}

    size_t Receive(void* pBuffer, size_t nLen) override
    {
        // A null TLS session means a plain connection, so bytes come straight from the socket.
        if (!m_oClient.m_pConnection) {
            const int64_t nPlain = m_oClient.m_pTcp->Receive(pBuffer, nLen);
            if (nPlain < 0)
                throw std::runtime_error("Could not read from socket");
            return static_cast<size_t>(nPlain);
        }
        // SSL_read takes an int length, so requests above INT_MAX are cut to that size and the
        // reader's loop asks again for the rest.
        const int nWant = static_cast<int>(std::min<size_t>(nLen, INT_MAX));
        const int n = SSL_read(m_oClient.m_pConnection, pBuffer, nWant);
        if (n > 0)
            return static_cast<size_t>(n);
        const int nError = SSL_get_error(m_oClient.m_pConnection, n);
        ERR_clear_error();
        // A clean close is reported as end of data (0) rather than as an error; with
        // SSL_OP_IGNORE_UNEXPECTED_EOF this also covers a close without the TLS farewell.
        if (nError == SSL_ERROR_ZERO_RETURN)
            return 0;
        throw std::runtime_error("Could not read from socket");
    }
    // The reader calls this after each header line and each received body piece, which is how a
    // cancel interrupts a response.
    void Poll() override { m_oClient.CheckCancel(); }

private:
    CHttpsClient& m_oClient;
};

CHttpsClient::CHttpsClient()
{
    // OpenSSL is set up once per process, even when several clients are built on different
    // threads.
    static std::once_flag s_oInit;
    std::call_once(s_oInit, [] { OPENSSL_init_ssl(0, nullptr); });

    m_pContext = SSL_CTX_new(TLS_client_method());
    // TLS_client_method negotiates the highest version both sides share, and the minimum rules out
    // anything older than 1.2. On either failure the context is freed, and SSL_CTX_free accepts
    // null.
    if (!m_pContext || !SSL_CTX_set_min_proto_version(m_pContext, TLS1_2_VERSION)) {
        SSL_CTX_free(m_pContext);
        throw std::runtime_error("!SSL_CTX_new");
    }
    // No callback is set, so a certificate that fails verification aborts the handshake and
    // Connect reports the reason.
    SSL_CTX_set_verify(m_pContext, SSL_VERIFY_PEER, nullptr);
    // Many servers end a body by closing without the TLS farewell; that is the end of the
    // data, not an error.
    SSL_CTX_set_options(m_pContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // An empty option selects the default trust store. Only a named file that fails to load raises
    // an error; a failure of the default paths does not.
    const std::string sCaFile = CaFileOption();
    const int nLoaded = sCaFile.empty()
                            ? SSL_CTX_set_default_verify_paths(m_pContext)
                            : SSL_CTX_load_verify_locations(m_pContext, sCaFile.c_str(), nullptr);
    if (nLoaded != 1 && !sCaFile.empty()) {
        ERR_clear_error();
        SSL_CTX_free(m_pContext);
        throw std::runtime_error("Cannot load CaFile " + sCaFile);
    }
    // Empties the error queue so that LastTlsError later reports only errors from the handshake.
    ERR_clear_error();
}

CHttpsClient::~CHttpsClient()
{
    // CloseConnection frees the session and the socket before the context they came from.
    CloseConnection();
    SSL_CTX_free(m_pContext);
}

void CHttpsClient::SetBinaryBody(const void* pData, size_t nLen)
{
    // Only the pointer is kept; the caller's bytes are read later, during RequestOnce.
    m_pBinary = pData;
    m_nBinaryLen = nLen;
}

void CHttpsClient::SetCallbacks(FnSize fnTotal, FnSize fnProgress)
{
    m_fnTotal = std::move(fnTotal);
    m_fnProgress = std::move(fnProgress);
}

void CHttpsClient::Cancel(bool bCancel)
{
    std::lock_guard<std::mutex> oLock(m_oCancelLock);
    // A lock is needed because Cancel may run on another thread while CheckCancel reads the flag.
    m_bCancel = bCancel;
}

void CHttpsClient::CheckCancel()
{
    const int64_t nNow = NowMs();
    // The flag is not read within kCancelCheckMs of the last read, so polling after every header
    // line rarely takes the lock. For example, after a read at 5000 ms a call at 5600 returns at
    // once, and a call at 6001 reads the flag.
    if (nNow - m_nLastCheckMs <= kCancelCheckMs)
        return;
    m_nLastCheckMs = nNow;
    std::lock_guard<std::mutex> oLock(m_oCancelLock);
    if (m_bCancel)
        throw std::runtime_error("Canceled by User");
}

void CHttpsClient::CloseConnection()
{
    if (m_pConnection) {
        // The session goes first because its BIO holds a raw pointer to the socket, and SSL_free
        // also frees that BIO.
        SSL_free(m_pConnection);
        m_pConnection = nullptr;
    }
    m_pTcp.reset();
}

void CHttpsClient::Connect(const SvhHttpsUrl& oUrl)
{
    // Each call opens a new connection. It clears any cancel left from an earlier transfer and
    // resets the throttle time.
    CloseConnection();
    Cancel(false);
    m_nLastCheckMs = 0;
    // Unencrypted only to this machine: a local server never puts a password on the wire.
    if (oUrl.bPlain && oUrl.sHost != "127.0.0.1")
        throw std::runtime_error("Plain http only to 127.0.0.1");

    const Strata::CIPV4Address oAddress(oUrl.sHost);
    m_pTcp = std::make_unique<Strata::CTCPClient>();
    m_pTcp->SetTimeouts(kTimeoutMs, kTimeoutMs, 0);
    m_pTcp->Connect(oAddress, oUrl.nPort);
    m_pTcp->SetTimeouts(kTimeoutMs, kTimeoutMs, 0);
    if (oUrl.bPlain)
        return;

    BIO_METHOD* pMethod = SocketBioMethod();
    m_pConnection = SSL_new(m_pContext);
    BIO* pBio = pMethod ? BIO_new(pMethod) : nullptr;
    if (!m_pConnection || !pBio) {
        BIO_free(pBio);
        ERR_clear_error();
        throw std::runtime_error("!SSL_set_cipher_list");
    }
    // The BIO points at the socket owned by m_pTcp. SSL_set_bio gives the one BIO to the session
    // for both directions, so it is freed together with the session.
    BIO_set_data(pBio, m_pTcp.get());
    SSL_set_bio(m_pConnection, pBio, pBio);

    bool bNamed;
    // An IPv4 host is matched against the certificate's IP addresses. A name is sent as SNI and
    // must match one of the certificate's host names.
    if (IsIpv4Literal(oUrl.sHost)) {
        bNamed = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pConnection), oUrl.sHost.c_str());
    } else {
        bNamed = SSL_set_tlsext_host_name(m_pConnection, oUrl.sHost.c_str()) == 1 &&
                 SSL_set1_host(m_pConnection, oUrl.sHost.c_str()) == 1;
    }
    if (!bNamed) {
        ERR_clear_error();
        throw std::runtime_error("!SSL_set_cipher_list");
    }

    // If the handshake fails, the certificate verification result is used as the reason when it is
    // not OK, otherwise the generic TLS error. The half-made connection is closed before the error
    // is raised.
    if (SSL_connect(m_pConnection) != 1) {
        const long nVerify = SSL_get_verify_result(m_pConnection);
        std::string sReason =
            nVerify != X509_V_OK ? X509_verify_cert_error_string(nVerify) : LastTlsError();
        ERR_clear_error();
        CloseConnection();
        throw std::runtime_error("!SSL_connect: " + sReason);
    }
}

void CHttpsClient::SendAll(const void* pData, size_t nLen)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    // Sends at most kSendPiece bytes per piece and checks for a cancel before each one; a partial
    // write just moves nDone on. If every write takes all it is given, 2500 bytes go as 1000, 1000
    // and 500.
    for (size_t nDone = 0; nDone < nLen;) {
        CheckCancel();
        const int nPiece = static_cast<int>(std::min(kSendPiece, nLen - nDone));
        const int n = m_pConnection ? SSL_write(m_pConnection, p + nDone, nPiece)
                                    : static_cast<int>(m_pTcp->Send(p + nDone, nPiece));
        // Zero or a negative result on either path counts as a failure.
        if (n <= 0) {
            ERR_clear_error();
            throw std::runtime_error("Could not write to socket");
        }
        nDone += static_cast<size_t>(n);
    }
}

void CHttpsClient::MergeCookies()
{
    for (const Strata::CTcpDataTreeItem* p = m_oResponse.m_oHeader.GetFirstChild(); p;
         p = p->GetNext()) {
        if (!CvhHttpsResponse::IsHeader(p, "Set-Cookie"))
            continue;
        std::string sCookie = p->GetText();
        // Keeps only "name=value" before the first ";", so "sid=ab; Path=/" is stored as name
        // "sid" with value "=ab". A cookie with no "=" gets an empty value, and a later cookie
        // with the same name replaces the earlier one.
        sCookie = sCookie.substr(0, sCookie.find(';'));
        const size_t nEquals = sCookie.find('=');
        std::string sName = sCookie.substr(0, nEquals);
        std::string sValue = nEquals == std::string::npos ? "" : sCookie.substr(nEquals + 1);
        Strata::Trim(sName, " \t\r\n");
        Strata::Trim(sValue, " \t\r\n");
        if (!sName.empty())
            m_mCookies[sName] = "=" + sValue;
    }
}

std::string CHttpsClient::CookieHeader() const
{
    std::string sCookies;
    // The std::map yields the names in sorted order and each pair ends with "; ", so {a:"=1",
    // b:"=2"} gives "a=1; b=2; ".
    for (const auto& [sName, sValue] : m_mCookies)
        sCookies += sName + sValue + "; ";
    return sCookies;
}

std::string CHttpsClient::Request(const std::string& sUrl, int nMethod,
                                  const Strata::CTcpDataTreeItem* pHeaders,
                                  const Strata::CTcpDataTreeItem* pParams, bool bBinary)
{
    // The count is reset only here; RequestOnce increments it once per redirect across the whole
    // chain.
    m_nRedirects = 0;
    return RequestOnce(sUrl, nMethod, pHeaders, pParams, bBinary);
}

std::string CHttpsClient::RequestOnce(const std::string& sUrl, int nMethod,
                                      const Strata::CTcpDataTreeItem* pHeaders,
                                      const Strata::CTcpDataTreeItem* pParams, bool bBinary)
{
    m_oResponse.Clear();
    const SvhHttpsUrl oUrl = g_f_ParseHttpsUrl(sUrl);
    const std::string sRequest = g_f_BuildHttpsRequest(oUrl, nMethod, pHeaders, pParams,
                                                       m_sPresetBody, bBinary, m_nBinaryLen);
    // m_oUrl is set only after the connection is made, and it serves as the base for a relative
    // Location below.
    Connect(oUrl);
    m_oUrl = oUrl;
    SendAll(sRequest.data(), sRequest.size());
    // The binary body follows the header text as a separate send, and only for POST and PUT.
    if (bBinary && (nMethod == HTTPS_POST || nMethod == HTTPS_PUT))
        SendAll(m_pBinary, m_nBinaryLen);

    if (!m_pConnection && !m_pTcp)
        throw std::runtime_error("!m_connection ");
    CTransport oTransport(*this);
    m_oResponse.Read(oTransport, m_oLimits, m_fnTotal, m_fnProgress);
    // A response that ended with a close drops the connection now; otherwise the connection stays
    // open until the next Connect closes it.
    if (m_oResponse.m_bClosed)
        CloseConnection();

    const Strata::CTcpDataTreeItem* pLocation = m_oResponse.FindHeader("Location");
    if (!pLocation)
        return m_oResponse.m_sRaw;
    // Up to 10 redirects are followed per Request; the 11th raises.
    if (++m_nRedirects > 10)
        throw std::runtime_error("Redirection > 10");
    MergeCookies();
    std::string sNext = pLocation->GetText();
    // A location without scheme and host stays on this server.
    if (!sNext.empty() && sNext[0] == '/')
        sNext = (m_oUrl.bPlain ? "http://" : "https://") + m_oUrl.HostHeader() + sNext;
    Strata::CTcpDataTreeItem oCookie;
    oCookie.SetName("Headers");
    oCookie.AddChild("Cookie", CookieHeader());
    // The follow-up is always a GET that carries only the Cookie header, without the original
    // headers, fields or binary body. The recursion returns the text of the last response.
    return RequestOnce(sNext, HTTPS_GET, &oCookie, nullptr, false);
}
