/*
 * Exercises the HTTPS client against a local TLS test server that records each request it
 * receives, so tests can compare the exact bytes sent as well as what the client reads back. The
 * fixture makes a fresh temporary program folder for every test, writes the test authority's
 * certificate there, and points options.ini's CaFile at it before initialising the globals. Tests
 * cover request formatting per method, chunked, lengthless and binary bodies with their callbacks,
 * redirects with cookies, cancelling from another thread, certificate verification, limits against
 * hostile servers, and URL parsing. Globals must be freed before options.ini is rewritten and
 * initialised again.
 */
#include "sync/vhHttpsClient.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "TlsTestServer.h"
#include "store/vhGlobals.h"
#include "strata/Exceptions.h"

using vhtest::CTestAuthority;
using vhtest::CTlsTestServer;
using vhtest::STlsIdentity;
using vhtest::TlsSend;

namespace {

// Runs fn and returns the what() text of any std::exception it throws, or "<no exception>", so one
// EXPECT_EQ covers both the success and the failure cases; exceptions not derived from
// std::exception still propagate.
template <class Fn>
std::string ErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Takes the request target between the first and second spaces of the request line, e.g. "GET /r/3
// HTTP/1.1\r\n..." gives "/r/3".
std::string Path(const std::string& sRequest)
{
    const size_t nStart = sRequest.find(' ') + 1;
    return sRequest.substr(nStart, sRequest.find(' ', nStart) - nStart);
}

// Builds a handler that sends the same fixed reply whatever the request; sAnswer is captured by
// value so it outlives the caller's string.
CTlsTestServer::FnHandler Answer(const std::string& sAnswer)
{
    return [sAnswer](SSL* pSsl, const std::string&) { TlsSend(pSsl, sAnswer); };
}

// A program folder whose options.ini names the test authority as CaFile (or none).
class HttpsClientTest : public ::testing::Test {
protected:
    // Created once per suite: wxWidgets initialisation, the authority that SetUp writes into
    // ca.pem, and a second authority whose certificates no CaFile here ever lists.
    static void SetUpTestSuite()
    {
        s_pWx = new wxInitializer;
        s_pAuthority = new CTestAuthority("Varnholt test root");
        s_pStranger = new CTestAuthority("Unknown root");
    }
    // Deleted in the reverse order of creation.
    static void TearDownTestSuite()
    {
        delete s_pStranger;
        delete s_pAuthority;
        delete s_pWx;
    }
    // Two random_device draws name the folder, so separate runs do not share a folder; the ini
    // subfolder must exist before UseCaFile writes options.ini into it.
    void SetUp() override
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() /
                ("vh-https-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dir / "ini");
        s_pAuthority->WritePem((m_dir / "ca.pem").string());
        UseCaFile((m_dir / "ca.pem").string());
    }
    // Globals are freed before the folder goes; the error_code overload keeps a failed removal
    // from throwing out of teardown.
    void TearDown() override
    {
        g_f_FreeGlobals();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Frees the globals first, then rewrites options.ini and initialises again, so each call makes
    // the new CaFile take effect; an empty sPath writes a bare "CaFile=", which
    // CertificatesMustVerify uses for the system-store case.
    void UseCaFile(const std::string& sPath)
    {
        g_f_FreeGlobals();
        std::ofstream(m_dir / "ini" / "options.ini") << "CaFile=" << sPath << "\n";
        g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(m_dir.string()));
    }
    // Certificate from the trusted test authority valid for both the name and the loopback
    // address, so URLs may use either.
    static STlsIdentity Localhost() { return s_pAuthority->Issue("DNS:localhost,IP:127.0.0.1"); }

    static wxInitializer* s_pWx;
    static CTestAuthority* s_pAuthority;
    static CTestAuthority* s_pStranger;
    std::filesystem::path m_dir;
};
wxInitializer* HttpsClientTest::s_pWx = nullptr;
CTestAuthority* HttpsClientTest::s_pAuthority = nullptr;
CTestAuthority* HttpsClientTest::s_pStranger = nullptr;

// Params are percent-encoded ("x y" becomes x%20y, "1/2" becomes 1%2F2), and each pair ends with
// '&'. GET and DELETE add them to the query, after '&' when the path already has one. POST and PUT
// send them as the body: "a=x%20y&b=1%2F2&" is 8 + 8 = 16 bytes. Without a headers tree the form
// Content-Type is added; a supplied one takes its place. With bBinary the three bytes from
// SetBinaryBody are sent instead of the params. An empty path becomes "/".
TEST_F(HttpsClientTest, SendsRequestsToTheUrlsPort)
{
    const std::string sAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    CTlsTestServer server(Localhost(), Answer(sAnswer));
    const std::string sHost = "Host: localhost:" + std::to_string(server.Port()) + "\r\n";
    const std::string sPlain = "Connection: keep-alive\r\n";

    Strata::CTcpDataTreeItem oParams;
    oParams.SetName("params");
    oParams.AddChild("a", "x y");
    oParams.AddChild("b", "1/2");
    Strata::CTcpDataTreeItem oType;
    oType.SetName("headers");
    oType.AddChild("Content-Type", "tree-data/octet-stream");
    const std::string sBinary("\0\1\2", 3);
    const std::string sForm = "Content-Type: application/x-www-form-urlencoded\r\n";

    struct Case {
        std::string sPath;
        int nMethod;
        const Strata::CTcpDataTreeItem* pHeaders;
        const Strata::CTcpDataTreeItem* pParams;
        bool bBinary;
        std::string sRequest;
    };
    const Case cases[] = {
        {"", HTTPS_GET, nullptr, nullptr, false, "GET / HTTP/1.1\r\n" + sHost + sPlain + "\r\n"},
        {"/q", HTTPS_GET, nullptr, &oParams, false,
         "GET /q?a=x%20y&b=1%2F2& HTTP/1.1\r\n" + sHost + sPlain + "\r\n"},
        {"/q?k=1", HTTPS_DELETE, nullptr, &oParams, false,
         "DELETE /q?k=1&a=x%20y&b=1%2F2& HTTP/1.1\r\n" + sHost + sPlain + "\r\n"},
        {"/up", HTTPS_POST, &oType, &oParams, false,
         "POST /up HTTP/1.1\r\n" + sHost + sPlain +
             "Content-Type: tree-data/octet-stream\r\nContent-Length: 16\r\n\r\na=x%20y&b=1%2F2&"},
        {"/up", HTTPS_PUT, nullptr, &oParams, false,
         "PUT /up HTTP/1.1\r\n" + sHost + sPlain + sForm +
             "Content-Length: 16\r\n\r\na=x%20y&b=1%2F2&"},
        {"/bin", HTTPS_POST, &oType, &oParams, true,
         "POST /bin HTTP/1.1\r\n" + sHost + sPlain +
             "Content-Type: tree-data/octet-stream\r\nContent-Length: 3\r\n\r\n" + sBinary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sRequest);
        CHttpsClient client;
        // Set for every case, but the expected requests show the bytes only when the case passes
        // bBinary.
        client.SetBinaryBody(sBinary.data(), sBinary.size());
        EXPECT_EQ(client.Request(server.Url(c.sPath), c.nMethod, c.pHeaders, c.pParams, c.bBinary),
                  sAnswer);
        // back() is the request this iteration just made, because one server is shared by all the
        // cases.
        EXPECT_EQ(server.Requests().back(), c.sRequest);
        EXPECT_EQ(client.GetServerHeader().GetChildText("FirstLine"), "HTTP/1.1 200 OK");
        EXPECT_EQ(client.GetBodyText(), "ok");
    }
}

// Bodies may contain NUL. The returned raw text and GetBodyText stop at the first NUL, while
// GetBody and GetBodyLength keep every byte. An answer with neither a length nor chunked encoding
// yields an empty body even though "not a body" follows it.
TEST_F(HttpsClientTest, ReadsChunkedLengthlessAndBinaryBodies)
{
    using namespace std::string_literals;
    const std::string sLetters = "abcdefghijklmnopqrstuvwxyz";
    struct Case {
        std::string sHead;
        std::string sRest;
        std::string sBody;
    };
    // 1A is hexadecimal for 26, the length of sLetters.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1A\r\n" + sLetters + "\r\n0\r\n\r\n", sLetters},
        {"HTTP/1.1 200 OK\r\nServer: test\r\n\r\n", "not a body", ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "ab\0cd"s, "ab\0cd"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sHead);
        CTlsTestServer server(Localhost(), Answer(c.sHead + c.sRest));
        CHttpsClient client;
        std::vector<uint64_t> vTotals, vProgress;
        client.SetCallbacks([&](uint64_t n) { vTotals.push_back(n); },
                            [&](uint64_t n) { vProgress.push_back(n); });
        // Text up to the first NUL: "ab\0cd" gives "ab", and a body without NUL stays whole.
        const std::string sText = c.sBody.substr(0, c.sBody.find('\0'));
        EXPECT_EQ(client.Request(server.Url("/x"), HTTPS_GET, nullptr, nullptr), c.sHead + sText);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(client.GetBody()), client.GetBodyLength()),
            c.sBody);
        EXPECT_EQ(client.GetBodyText(), sText);
        // With a body, the total callback fires once with its size, and progress reports 0 and
        // then the full size.
        if (!c.sBody.empty()) {
            EXPECT_EQ(vTotals, std::vector<uint64_t>{c.sBody.size()});
            EXPECT_EQ(vProgress, (std::vector<uint64_t>{0, c.sBody.size()}));
        }
    }
}

// Set-Cookie is matched in any letter case. Names and values are trimmed, so "  lang = en "
// becomes lang=en, and anything after ';' is dropped. A later sid replaces the earlier one. The
// Cookie header lists the pairs sorted by name, each followed by "; ". The 302 after a POST is
// followed with a GET, and both a relative and an absolute Location are followed.
TEST_F(HttpsClientTest, FollowsRedirectsWithTheCookieJar)
{
    std::string sLast;
    // "/r/N" redirects to "/r/N-1" until "/r/0", which like every other path gets the final 200
    // answer.
    CTlsTestServer server(Localhost(), [&sLast](SSL* pSsl, const std::string& sRequest) {
        const std::string sPath = Path(sRequest);
        if (sPath == "/start")
            TlsSend(pSsl,
                    "HTTP/1.1 302 Found\r\nSet-Cookie: sid=abc; Path=/\r\n"
                    "Set-Cookie:  lang = en \r\nLocation: /next\r\nContent-Length: 0\r\n\r\n");
        else if (sPath == "/next")
            TlsSend(pSsl, "HTTP/1.1 301 Moved\r\nset-cookie: sid=xyz\r\nlocation: " + sLast +
                              "\r\nContent-Length: 0\r\n\r\n");
        else if (sPath.rfind("/r/", 0) == 0 && sPath != "/r/0")
            TlsSend(pSsl, "HTTP/1.1 302 Found\r\nLocation: /r/" +
                              std::to_string(std::stoi(sPath.substr(3)) - 1) +
                              "\r\nContent-Length: 0\r\n\r\n");
        else
            TlsSend(pSsl, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
    });
    // The absolute URL needs the port, which exists only once the server is running; the handler
    // holds sLast by reference, so it sees this value when /next is requested.
    sLast = server.Url("/last");
    const std::string sHost = "Host: localhost:" + std::to_string(server.Port()) + "\r\n";

    CHttpsClient client;
    EXPECT_EQ(client.Request(server.Url("/start"), HTTPS_POST, nullptr, nullptr),
              "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
    std::vector<std::string> vRequests = server.Requests();
    ASSERT_EQ(vRequests.size(), 3u);
    EXPECT_EQ(vRequests[1], "GET /next HTTP/1.1\r\n" + sHost +
                                "Connection: keep-alive\r\nCookie: lang=en; sid=abc; \r\n\r\n");
    EXPECT_EQ(vRequests[2], "GET /last HTTP/1.1\r\n" + sHost +
                                "Connection: keep-alive\r\nCookie: lang=en; sid=xyz; \r\n\r\n");

    // Ten redirects are followed, the eleventh is refused; each request counts afresh.
    EXPECT_EQ(client.GetBodyText(), "done");
    // "/r/10" takes ten redirects plus the final request: 11 requests.
    client.Request(server.Url("/r/10"), HTTPS_GET, nullptr, nullptr);
    EXPECT_EQ(client.GetBodyText(), "done");
    EXPECT_EQ(server.Requests().size(), 3u + 11u);
    // "/r/11" also makes 11 requests, /r/11 down to /r/1, and then the eleventh redirect answer is
    // refused.
    EXPECT_EQ(ErrorOf([&] { client.Request(server.Url("/r/11"), HTTPS_GET, nullptr, nullptr); }),
              "Redirection > 10");
    EXPECT_EQ(server.Requests().size(), 3u + 11u + 11u);
}

// A cancel set before a request is cleared for the next one, while a cancel from another thread
// during a transfer ends it with an error.
TEST_F(HttpsClientTest, CancelFromAnotherThreadEndsTheTransfer)
{
    CTlsTestServer server(Localhost(), [](SSL* pSsl, const std::string& sRequest) {
        if (Path(sRequest) == "/ok") {
            TlsSend(pSsl, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            return;
        }
        // A slow download that would take minutes.
        if (!TlsSend(pSsl, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n"))
            return;
        // Up to 500 blocks of 100 bytes, 20 ms apart: about ten seconds. TlsSend returning false
        // stops the loop once the client has gone.
        for (int i = 0; i < 500 && TlsSend(pSsl, std::string(100, 'd')); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    CHttpsClient client;
    // A cancel left from before does not stop the next request.
    client.Cancel();
    client.Request(server.Url("/ok"), HTTPS_GET, nullptr, nullptr);
    EXPECT_EQ(client.GetBodyText(), "ok");

    const auto tStart = std::chrono::steady_clock::now();
    // The 300 ms delay lets the transfer start before Cancel arrives.
    std::thread canceller([&client] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.Cancel();
    });
    EXPECT_EQ(ErrorOf([&] { client.Request(server.Url("/slow"), HTTPS_GET, nullptr, nullptr); }),
              "Canceled by User");
    canceller.join();
    // Well under the ten seconds the slow answer would need, so the cancel ended the read rather
    // than the data running out.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(4));
    EXPECT_GT(client.GetBodyLength(), 0u);  // what came stays readable
}

// Each case issues a fresh server certificate from the chosen authority for the given alternative
// names and, via UseCaFile, points the client either at ca.pem or at no CaFile. Verification
// errors come back as "!SSL_connect: " plus the library's reason. A failed handshake means the
// server records no request.
TEST_F(HttpsClientTest, CertificatesMustVerify)
{
    struct Case {
        const char* szName;
        bool bStranger;  // issued by an authority the client does not trust
        const char* szAltNames;
        bool bSystemStore;  // CaFile empty: only the system's authorities
        const char* szHost;
        const char* szError;  // empty: the request succeeds
    };
    const Case cases[] = {
        {"by name", false, "DNS:localhost", false, "localhost", ""},
        {"by address", false, "IP:127.0.0.1", false, "127.0.0.1", ""},
        {"unknown authority", true, "DNS:localhost", false, "localhost",
         "!SSL_connect: unable to get local issuer certificate"},
        {"test authority without CaFile", false, "DNS:localhost", true, "localhost",
         "!SSL_connect: unable to get local issuer certificate"},
        {"other host name", false, "DNS:other.example", false, "localhost",
         "!SSL_connect: hostname mismatch"},
        {"other address", false, "IP:127.0.0.2", false, "127.0.0.1",
         "!SSL_connect: IP address mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        UseCaFile(c.bSystemStore ? "" : (m_dir / "ca.pem").string());
        CTlsTestServer server((c.bStranger ? s_pStranger : s_pAuthority)->Issue(c.szAltNames),
                              Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
        CHttpsClient client;
        const std::string sUrl =
            std::string("https://") + c.szHost + ":" + std::to_string(server.Port()) + "/";
        EXPECT_EQ(ErrorOf([&] { client.Request(sUrl, HTTPS_GET, nullptr, nullptr); }),
                  *c.szError ? c.szError : "<no exception>");
        EXPECT_EQ(server.Requests().size(), *c.szError ? 0u : 1u);
    }

    // A CaFile that does not exist makes the client constructor itself throw, naming the path.
    UseCaFile((m_dir / "missing.pem").string());
    EXPECT_EQ(ErrorOf([] { CHttpsClient client; }),
              "Cannot load CaFile " + (m_dir / "missing.pem").string());
}

// Each hostile answer must fail with its limit error, leave the body empty, and do so within five
// seconds instead of reading everything the server offers.
TEST_F(HttpsClientTest, HostileServersAreRefusedWithoutWaitingOrGrowing)
{
    CTlsTestServer server(Localhost(), [](SSL* pSsl, const std::string& sRequest) {
        const std::string sPath = Path(sRequest);
        if (sPath == "/endless") {
            TlsSend(pSsl, "HTTP/1.1 200 OK\r\nX-Endless: ");
            const std::string sBlock(4096, 'a');
            // Up to 100000 blocks of 4096 bytes with no line end, about 400 MB in one header line.
            for (int i = 0; i < 100000 && TlsSend(pSsl, sBlock); ++i) {
            }
        } else if (sPath == "/huge") {
            // 2147483648 is 2^31, more than the default body limit allows; the refusal comes from
            // the announcement, before the four bytes are read.
            TlsSend(pSsl, "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nbbbb");
        } else {
            // Hexadecimal 80000000 is the same 2^31, announced as one chunk.
            TlsSend(pSsl, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nbbbb");
        }
    });
    for (auto [szPath, szError] : {std::pair{"/endless", "Header line too long"},
                                   {"/huge", "Body too large"},
                                   {"/huge-chunk", "Body too large"}}) {
        SCOPED_TRACE(szPath);
        const auto tStart = std::chrono::steady_clock::now();
        CHttpsClient client;
        EXPECT_EQ(ErrorOf([&] { client.Request(server.Url(szPath), HTTPS_GET, nullptr, nullptr); }),
                  szError);
        EXPECT_EQ(client.GetBodyLength(), 0u);
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(5));
    }
}

TEST(HttpsUrlTest, PortsAndPaths)
{
    struct Case {
        const char* szUrl;
        const char* szHostHeader;
        uint16_t nPort;
        const char* szPath;
    };
    for (const Case& c :
         {Case{"https://example.org", "example.org", 443, "/"},
          Case{"http://example.org:8443/a/b?c=d", "example.org:8443", 8443, "/a/b?c=d"},
          Case{"example.org:443/", "example.org:443", 443, "/"}}) {
        SCOPED_TRACE(c.szUrl);
        const SvhHttpsUrl oUrl = g_f_ParseHttpsUrl(c.szUrl);
        EXPECT_EQ(oUrl.sHost, "example.org");
        EXPECT_EQ(oUrl.HostHeader(), c.szHostHeader);
        EXPECT_EQ(oUrl.nPort, c.nPort);
        EXPECT_EQ(oUrl.sPath, c.szPath);
    }
    // Refused: an empty port, 0, above 65535, a trailing non-digit, and a number too large for any
    // integer type.
    for (const char* szBad : {"https://h:/", "https://h:0/", "https://h:65536/", "https://h:8x/",
                              "https://h:99999999999999999999/"}) {
        SCOPED_TRACE(szBad);
        EXPECT_EQ(ErrorOf([&] { g_f_ParseHttpsUrl(szBad); }), "Bad port in url");
    }
}

}  // namespace
