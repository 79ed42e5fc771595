#pragma once
// A test authority and a small TLS server on 127.0.0.1, both made at test time with OpenSSL.
// The server answers one connection at a time on its own thread; each request (head and
// body) is recorded and handed to the test's handler, which writes the answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vhtest {

// A key and its certificate.
struct STlsIdentity {
    EVP_PKEY* pKey = nullptr;
    X509* pCert = nullptr;
    STlsIdentity() = default;
    STlsIdentity(const STlsIdentity&) = delete;
    STlsIdentity& operator=(const STlsIdentity&) = delete;
    // The source is left null, so only one destructor frees the key and certificate.
    STlsIdentity(STlsIdentity&& o) noexcept : pKey(o.pKey), pCert(o.pCert)
    {
        o.pKey = nullptr;
        o.pCert = nullptr;
    }
    // Both free calls accept null, so an empty or moved-from identity is destroyed without effect.
    ~STlsIdentity()
    {
        X509_free(pCert);
        EVP_PKEY_free(pKey);
    }
};

// A certificate authority of its own: a self-signed root that issues server certificates.
class CTestAuthority {
public:
    explicit CTestAuthority(const std::string& sName)
    {
        m_oRoot.pKey = EVP_EC_gen("P-256");
        // The key must exist first, because the root signs itself with it; a null issuer and empty
        // alt names make this certificate the CA.
        m_oRoot.pCert = MakeCert(m_oRoot.pKey, sName, nullptr, nullptr, "");
    }

    // A server certificate for sAltNames ("DNS:localhost,IP:127.0.0.1").
    STlsIdentity Issue(const std::string& sAltNames) const
    {
        STlsIdentity o;
        o.pKey = EVP_EC_gen("P-256");
        // Signed with the root key, and its issuer name is the root's subject.
        o.pCert = MakeCert(o.pKey, "test server", m_oRoot.pCert, m_oRoot.pKey, sAltNames);
        return o;
    }

    // Writes the root certificate as PEM, the form a CaFile holds.
    void WritePem(const std::string& sPath) const
    {
        // Mode "w" truncates any file already at sPath.
        FILE* f = std::fopen(sPath.c_str(), "w");
        if (!f || PEM_write_X509(f, m_oRoot.pCert) != 1)
            throw std::runtime_error("cannot write " + sPath);
        std::fclose(f);
    }

private:
    static void AddExt(X509* pCert, X509* pIssuer, int nNid, const std::string& sValue)
    {
        X509V3_CTX ctx;
        // With no config database, the context must be set to nodb before the issuer and subject
        // are attached, so "hash" can be computed from the subject's public key.
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, pIssuer, pCert, nullptr, nullptr, 0);
        X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nNid, sValue.c_str());
        if (!pExt || X509_add_ext(pCert, pExt, -1) != 1)
            throw std::runtime_error("certificate extension");
        // X509_add_ext stores a copy, so the local extension is freed here.
        X509_EXTENSION_free(pExt);
    }

    // Issued by pIssuer (self-signed root when null); a root when sAltNames is empty.
    static X509* MakeCert(EVP_PKEY* pKey, const std::string& sName, X509* pIssuer,
                          EVP_PKEY* pIssuerKey, const std::string& sAltNames)
    {
        // Shared by every authority in the process, so no two certificates made in one run get the
        // same serial.
        static std::atomic<long> s_nSerial{1};
        X509* x = X509_new();
        // The value 2 means X.509 v3, which is needed to carry extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), s_nSerial++);
        // Valid from one hour ago until one day ahead, so small clock differences do not reject
        // it.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 86400);
        X509_set_pubkey(x, pKey);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(sName.c_str()), -1, -1,
                                   0);
        // With no issuer the certificate names itself as issuer, so it is self-signed.
        X509* pSigner = pIssuer ? pIssuer : x;
        X509_set_issuer_name(x, X509_get_subject_name(pSigner));
        // Root status comes only from empty alt names, not from pIssuer being null.
        const bool bRoot = sAltNames.empty();
        AddExt(x, pSigner, NID_basic_constraints, bRoot ? "critical,CA:TRUE" : "CA:FALSE");
        AddExt(x, pSigner, NID_key_usage,
               bRoot ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
        AddExt(x, pSigner, NID_subject_key_identifier, "hash");
        if (!bRoot) {
            // The client checks its host against the subject alt names, such as "DNS:localhost".
            AddExt(x, pSigner, NID_ext_key_usage, "serverAuth");
            AddExt(x, pSigner, NID_subject_alt_name, sAltNames);
        }
        // Signed with the issuer's key, or with its own key for the root.
        X509_sign(x, pIssuerKey ? pIssuerKey : pKey, EVP_sha256());
        return x;
    }

    STlsIdentity m_oRoot;
};

// Writes all of sText; false once the client is gone.
inline bool TlsSend(SSL* pSsl, const std::string& sText)
{
    size_t nDone = 0;
    while (nDone < sText.size()) {
        // Loops in case SSL_write reports fewer bytes than were asked for.
        const int n = SSL_write(pSsl, sText.data() + nDone, static_cast<int>(sText.size() - nDone));
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

class CTlsTestServer {
public:
    // pSsl is the accepted connection, sRequest the request as received.
    using FnHandler = std::function<void(SSL* pSsl, const std::string& sRequest)>;

    CTlsTestServer(const STlsIdentity& oIdentity, FnHandler fnHandler)
        : m_fnHandler(std::move(fnHandler))
    {
        std::signal(SIGPIPE, SIG_IGN);  // writes to a client that left must not end the run
        m_pContext = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_pContext, oIdentity.pCert);
        SSL_CTX_use_PrivateKey(m_pContext, oIdentity.pKey);
        m_fdListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in a is 0, so the kernel picks a free one; getsockname reads it back, for
        // example 41237.
        socklen_t n = sizeof a;
        if (bind(m_fdListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_fdListen, 8) != 0 ||
            getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            throw std::runtime_error("test server cannot listen");
        m_nPort = ntohs(a.sin_port);
        // Started last, because Serve reads the context and the listening socket.
        m_thread = std::thread([this] { Serve(); });
    }
    ~CTlsTestServer()
    {
        m_bStop = true;
        // Waits at most one 50 ms poll when idle, and longer if a handler is still running.
        m_thread.join();
        close(m_fdListen);
        SSL_CTX_free(m_pContext);
    }

    uint16_t Port() const { return m_nPort; }
    // "https://localhost:<port>" followed by sPath.
    std::string Url(const std::string& sPath = "") const
    {
        // Uses "localhost" so the host matches a DNS:localhost alt name.
        return "https://localhost:" + std::to_string(m_nPort) + sPath;
    }
    std::vector<std::string> Requests() const
    {
        // The serving thread appends concurrently, so the list is copied under the lock.
        std::lock_guard<std::mutex> oLock(m_oLock);
        return m_vRequests;
    }

private:
    void Serve()
    {
        while (!m_bStop) {
            pollfd p{m_fdListen, POLLIN, 0};
            // A timeout or a poll error just loops, so the stop flag is checked at least every 50
            // ms.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(m_fdListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            // The 5 s timeouts keep a stalled client from hanging this thread, which would block
            // the destructor's join.
            timeval tv{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            SSL* pSsl = SSL_new(m_pContext);
            SSL_set_fd(pSsl, fd);
            // After a failed handshake nothing is recorded and the handler is not called.
            if (SSL_accept(pSsl) == 1) {
                const std::string sRequest = ReadRequest(pSsl);
                {
                    std::lock_guard<std::mutex> oLock(m_oLock);
                    // Recorded before the handler runs, so the request is listed even if the
                    // handler writes nothing.
                    m_vRequests.push_back(sRequest);
                }
                m_fnHandler(pSsl, sRequest);
                SSL_shutdown(pSsl);
            }
            SSL_free(pSsl);
            close(fd);
        }
    }

    static std::string ReadRequest(SSL* pSsl)
    {
        std::string s;
        char buf[4096];
        size_t nEnd;
        // If the peer stops before the blank line, whatever was read so far is returned.
        while ((nEnd = s.find("\r\n\r\n")) == std::string::npos) {
            const int n = SSL_read(pSsl, buf, sizeof buf);
            if (n <= 0)
                return s;
            s.append(buf, n);
        }
        size_t nBody = 0;
        // The match is exact and case-sensitive, and it counts only inside the head (before nEnd).
        const size_t nAt = s.find("\r\nContent-Length: ");
        if (nAt != std::string::npos && nAt < nEnd)
            nBody = std::stoul(s.substr(nAt + 18));
        // For example, with nEnd = 100 and a 5-byte body, reading continues until the string holds
        // at least 109 bytes.
        while (s.size() < nEnd + 4 + nBody) {
            const int n = SSL_read(pSsl, buf, sizeof buf);
            if (n <= 0)
                break;
            s.append(buf, n);
        }
        return s;
    }

    FnHandler m_fnHandler;
    SSL_CTX* m_pContext = nullptr;
    int m_fdListen = -1;
    uint16_t m_nPort = 0;
    // Written by the destructor and read by the serving thread.
    std::atomic<bool> m_bStop{false};
    // Mutable so that the const Requests() can lock it.
    mutable std::mutex m_oLock;
    std::vector<std::string> m_vRequests;
    std::thread m_thread;
};

}  // namespace vhtest
