/*
 * Checks address parsing in CIPV4Address and the connect, read, write and time-out behaviour of
 * CTCPClient against real loopback sockets. CLocalServer serves one connection on its own thread
 * with a given function, and CDeadPort holds a port where nobody listens. Each test connects a
 * client, exchanges data or waits out a time-out, and compares exception texts and categories.
 */
#include "strata/TCPClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "strata/Exceptions.h"

using Strata::CIPV4Address;
using Strata::CSockException;
using Strata::CTCPClient;

namespace {

// A listening socket on 127.0.0.1 (a free port) whose thread serves one connection with fn.
class CLocalServer {
public:
    explicit CLocalServer(std::function<void(int)> fn)
    {
        m_fdListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 in the zeroed address lets the system pick a free port, which getsockname then
        // reads back.
        bind(m_fdListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fdListen, 4);
        socklen_t n = sizeof a;
        getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
        // Serves only the first connection; if accept fails, the function never runs.
        m_thread = std::thread([this, fn] {
            const int fd = accept(m_fdListen, nullptr, nullptr);
            if (fd >= 0) {
                fn(fd);
                close(fd);
            }
        });
    }
    ~CLocalServer()
    {
        // The shutdown comes before join because join waits for the serving thread, which may
        // still sit in accept if no client ever came.
        shutdown(m_fdListen, SHUT_RDWR);
        m_thread.join();
        close(m_fdListen);
    }
    uint16_t Port() const { return m_nPort; }

private:
    int m_fdListen = -1;
    uint16_t m_nPort = 0;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens (bound, never listening, so no one takes it).
class CDeadPort {
public:
    CDeadPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Bound but never listening: connects to this port are refused, and while the socket stays
        // open no other socket can bind the port.
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
    }
    ~CDeadPort() { close(m_fd); }
    uint16_t Port() const { return m_nPort; }

private:
    int m_fd;
    uint16_t m_nPort;
};

TEST(SockAddressTest, ResolvesLiteralsWithoutLookup)
{
    struct Case {
        const char* szHost;
        const char* szAddress;
    };
    for (const Case& c : {Case{"LocalHost", "127.0.0.1"}, Case{"localhost", "127.0.0.1"},
                          Case{"10.1.2.3", "10.1.2.3"}, Case{"", "0.0.0.0"}}) {
        SCOPED_TRACE(c.szHost);
        CIPV4Address a(c.szHost);
        ASSERT_EQ(a.GetCount(), 1u);
        EXPECT_EQ(CIPV4Address::ToText(a.GetAddress(0)), c.szAddress);
        // Index 7 is past the single address, and GetAddress then returns the first one.
        EXPECT_EQ(a.GetAddress(0), a.GetAddress(7));  // out of range: the first
    }
    EXPECT_EQ(CIPV4Address::ToText(CIPV4Address("*").GetAddress(0)), "0.0.0.0");
    // Not a complete dotted address: a name for the resolver, which knows no such host.
    CIPV4Address oBad("10.1.2");
    // After a failed lookup the count is 0 and GetAddress(0) returns 0.
    oBad.Resolve("no-such-host.invalid");
    EXPECT_EQ(oBad.GetCount(), 0u);
    EXPECT_EQ(oBad.GetAddress(0), 0u);
}

TEST(TCPClientTest, ReadsUntilThePeerClosesAndWritesEverything)
{
    std::string sReceived;
    CLocalServer server([&](int fd) {
        char buf[4096];
        size_t nWant = 5000;
        // Reads all 5000 bytes the client sends before answering, so sReceived is complete by the
        // time the client gets the 40 bytes.
        while (nWant > 0) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            sReceived.append(buf, n);
            nWant -= std::min<size_t>(nWant, n);
        }
        send(fd, std::string(40, 'x').data(), 40, 0);
    });
    CTCPClient c;
    // 0.0.0.0 stands for the loopback address.
    c.Connect(CIPV4Address(""), server.Port());
    EXPECT_EQ(c.GetState(), CTCPClient::STATE_CONNECTED);
    c.SetTimeouts(5000, 5000, 0);
    const std::string sOut(5000, 'q');
    EXPECT_EQ(c.Write(sOut.data(), sOut.size(), 5000), 5000u);
    char buf[100];
    // Asks for 100 bytes but gets 40: Read returns what arrived once the server closed the
    // connection.
    EXPECT_EQ(c.Read(buf, 100, 5000), 40u);
    EXPECT_EQ(std::string(buf, 40), std::string(40, 'x'));
    EXPECT_EQ(sReceived, sOut);
}

TEST(TCPClientTest, ReadTimeOutRaisesOrIsSoft)
{
    CLocalServer server([](int fd) {
        char c;
        recv(fd, &c, 1, 0);  // holds the connection open until the client writes
    });
    CTCPClient c;
    c.Connect(CIPV4Address("127.0.0.1"), server.Port());
    char buf[10];
    // Nothing arrives within 50 ms: ReadSoft returns -1, while Read raises a time-out exception.
    EXPECT_EQ(c.ReadSoft(buf, 10, 50), -1);
    try {
        c.Read(buf, 10, 50);
        ADD_FAILURE() << "no time-out";
    } catch (const Strata::CSockExceptionToutRead& e) {
        EXPECT_STREQ(e.what(), "Timeout for read from socket");
    }
    // Unblocks the server's recv, so its thread ends and the destructor's join returns.
    c.Write("z", 1, 1000);
}

TEST(TCPClientTest, FailedConnectsRaiseWithTheirCategory)
{
    CDeadPort dead;
    CTCPClient c;
    try {
        c.Connect(CIPV4Address("127.0.0.1"), dead.Port());
        ADD_FAILURE() << "connected to a dead port";
    } catch (const CSockException& e) {
        EXPECT_STREQ(e.what(), "Could not connect to remote host");
        // A refused connect raises category 9 and carries a system error code; connecting with a
        // default-constructed address raises category 13.
        EXPECT_EQ(e.GetCategory(), 9);
        EXPECT_NE(e.GetErrorCode(), 0);
    }
    EXPECT_FALSE(c.IsOpen());
    char buf[1];
    // After a failed connect the client is closed: Read raises and Wait reports false.
    EXPECT_THROW(c.Read(buf, 1, 0), CSockException);
    EXPECT_FALSE(c.Wait(CTCPClient::WAIT_READ, 0));

    try {
        c.Connect(CIPV4Address(), 80);
        ADD_FAILURE() << "connected without an address";
    } catch (const CSockException& e) {
        EXPECT_STREQ(e.what(), "Could not connect to remote host");
        EXPECT_EQ(e.GetCategory(), 13);
    }
}

}  // namespace
