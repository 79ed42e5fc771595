// The socket calls of the operating system (POSIX here) live in this file alone, so that
// another platform replaces only it.
#include "strata/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "strata/Exceptions.h"

namespace Strata {

namespace {
int Fd(intptr_t h)
{
    return static_cast<int>(h);
}

timeval ToTimeval(int nMs)
{
    timeval tv{};
    // Example: 2500 ms gives 2 s and 500000 µs. Zero or a negative value gives a zero timeval,
    // which for SO_RCVTIMEO and SO_SNDTIMEO means no time-out.
    if (nMs > 0) {
        tv.tv_sec = nMs / 1000;
        tv.tv_usec = (nMs % 1000) * 1000;
    }
    return tv;
}

bool SetBlocking(int fd, bool bBlocking)
{
    const int nFlags = fcntl(fd, F_GETFL, 0);
    if (nFlags < 0)
        return false;
    // Only the O_NONBLOCK bit changes; the other status flags are written back as read.
    const int nWanted = bBlocking ? (nFlags & ~O_NONBLOCK) : (nFlags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, nWanted) == 0;
}

int ConnectCategory(int nError)
{
    // Turns the connect errno into the category carried by CSockException; any code not listed
    // falls to the default.
    switch (nError) {
        case EINPROGRESS:
            return 14;
        case EADDRNOTAVAIL:
            return 13;
        case ENETDOWN:
            return 5;
        case ENETUNREACH:
            return 15;
        case ECONNREFUSED:
            return 9;
        default:
            return 12;
    }
}
}  // namespace

CSocket::~CSocket()
{
    Close();
}

void CSocket::Create(const char* szMessage, int nCategory)
{
    // Any previous socket is closed first, so calling Create again does not leak a descriptor.
    // Close-on-exec keeps the socket out of started programs.
    Close();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        throw CSockException(szMessage, errno, nCategory);
    m_hSocket = fd;
    m_nState = STATE_CREATED;
}

void CSocket::Close()
{
    if (m_hSocket != kInvalid) {
        ::close(Fd(m_hSocket));
        m_hSocket = kInvalid;
    }
    m_nState = STATE_NONE;
}

void CSocket::SetTimeouts(int nReceive, int nSend, int nOther)
{
    m_nReceiveTimeout = nReceive;
    m_nSendTimeout = nSend;
    m_nOtherTimeout = nOther;
    // The values are stored even without a socket. Only the receive and send values reach the
    // kernel, as options that bound each blocking call.
    if (m_hSocket == kInvalid)
        return;
    const timeval tvReceive = ToTimeval(nReceive);
    const timeval tvSend = ToTimeval(nSend);
    if (setsockopt(Fd(m_hSocket), SOL_SOCKET, SO_RCVTIMEO, &tvReceive, sizeof tvReceive) != 0 ||
        setsockopt(Fd(m_hSocket), SOL_SOCKET, SO_SNDTIMEO, &tvSend, sizeof tvSend) != 0)
        throw CSockException("Could not set socket time-outs", errno, 6);
}

bool CSocket::Wait(int nDirection, int nTimeout)
{
    if (m_hSocket == kInvalid)
        return false;
    pollfd oPoll{};
    oPoll.fd = Fd(m_hSocket);
    oPoll.events = nDirection == WAIT_READ ? POLLIN : nDirection == WAIT_WRITE ? POLLOUT : POLLPRI;
    for (;;) {
        // A negative time-out waits without limit. A return of 0 means the time ran out and gives
        // false, as does any failure other than an interruption.
        const int n = poll(&oPoll, 1, nTimeout < 0 ? -1 : nTimeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A closed or failed peer makes a socket "readable": the next read tells what happened.
        if (nDirection == WAIT_EXCEPT)
            return (oPoll.revents & (POLLPRI | POLLERR)) != 0;
        return (oPoll.revents & (oPoll.events | POLLHUP | POLLERR)) != 0;
    }
}

int64_t CSocket::Receive(void* pBuffer, size_t nLen)
{
    if (m_hSocket == kInvalid) {
        m_nLastError = EBADF;
        return -1;
    }
    for (;;) {
        // Interrupted calls are retried; other failures leave errno in m_nLastError for the
        // callers that raise.
        const ssize_t n = ::recv(Fd(m_hSocket), pBuffer, nLen, 0);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_nLastError = errno;
            return -1;
        }
    }
}

int64_t CSocket::Send(const void* pBuffer, size_t nLen)
{
    if (m_hSocket == kInvalid) {
        m_nLastError = EBADF;
        return -1;
    }
    for (;;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(Fd(m_hSocket), pBuffer, nLen, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_nLastError = errno;
            return -1;
        }
    }
}

size_t CSocket::Read(void* pBuffer, size_t nLen, int nTimeout)
{
    const int64_t n = ReadSoft(pBuffer, nLen, nTimeout);
    if (n >= 0)
        return static_cast<size_t>(n);
    // A time-out from ReadSoft's wait becomes the tree-type time-out exception; every other
    // failure raises CSockException with category 3.
    if (m_nLastError == ETIMEDOUT)
        throw CSockExceptionToutRead("Timeout for read from socket");
    throw CSockException("Could not read from socket", m_nLastError, 3);
}

int64_t CSocket::ReadSoft(void* pBuffer, size_t nLen, int nTimeout)
{
    auto* p = static_cast<unsigned char*>(pBuffer);
    size_t nDone = 0;
    while (nDone < nLen) {
        // With nTimeout 0 there is no poll, and recv blocks under the socket's own time-out.
        // Otherwise each pass waits up to nTimeout, so a whole read can take longer than nTimeout.
        if (nTimeout != 0 && !Wait(WAIT_READ, nTimeout)) {
            // Bytes already received come back as a short read; -1 is reported only when the
            // time-out comes before any byte.
            if (nDone > 0)
                return static_cast<int64_t>(nDone);
            m_nLastError = ETIMEDOUT;
            return -1;
        }
        const int64_t n = Receive(p + nDone, nLen - nDone);
        // A closed peer gives 0, which ends the read with what arrived. Example: asking for 100
        // bytes when 40 arrive before the close returns 40.
        if (n == 0)
            break;
        if (n < 0)
            return nDone > 0 ? static_cast<int64_t>(nDone) : -1;
        nDone += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(nDone);
}

size_t CSocket::Write(const void* pBuffer, size_t nLen, int nTimeout)
{
    const auto* p = static_cast<const unsigned char*>(pBuffer);
    size_t nDone = 0;
    while (nDone < nLen) {
        if (nTimeout != 0 && !Wait(WAIT_WRITE, nTimeout))
            throw CSockExceptionToutWrite("Timeout for write to socket");
        const int64_t n = Send(p + nDone, nLen - nDone);
        // A zero or negative count raises with Send's saved error and category 6, so the loop
        // cannot spin.
        if (n <= 0)
            throw CSockException("Could not write to socket", m_nLastError, 6);
        nDone += static_cast<size_t>(n);
    }
    return nDone;
}

void CSocket::ConnectTo(uint32_t nAddress, uint16_t nPort, int nLimitMs)
{
    // m_hSocket must already be created, as CTCPSocket's constructor does. The socket is made
    // non-blocking only for the connect, so that nLimitMs can bound it.
    const int fd = Fd(m_hSocket);
    if (!SetBlocking(fd, false))
        throw CSockException("Could not read from socket", errno, 6);
    sockaddr_in oTarget{};
    oTarget.sin_family = AF_INET;
    oTarget.sin_port = htons(nPort);
    oTarget.sin_addr.s_addr = nAddress == htonl(INADDR_ANY) ? htonl(INADDR_LOOPBACK) : nAddress;

    int nError = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&oTarget), sizeof oTarget) != 0) {
        nError = errno;
        // An interrupted connect continues like one in progress. Writability within nLimitMs ends
        // the wait, and SO_ERROR gives the outcome, 0 for success.
        if (nError == EINPROGRESS || nError == EINTR) {
            if (Wait(WAIT_WRITE, nLimitMs)) {
                socklen_t nSize = sizeof nError;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0)
                    nError = errno;
            } else {
                nError = ETIMEDOUT;
            }
        }
    }
    // Blocking mode is restored for the reads and writes that follow.
    if (nError == 0 && !SetBlocking(fd, true))
        nError = errno;
    if (nError != 0) {
        // The socket is closed before raising, so a failed connect leaves the object with no
        // descriptor and in state none.
        Close();
        RaiseConnectError(nError);
    }
    m_nState = STATE_CONNECTED;
}

void CSocket::RaiseConnectError(int nError)
{
    throw CSockException("Could not connect to remote host", nError, ConnectCategory(nError));
}

int CSocket::AddressNotAvailableError()
{
    return EADDRNOTAVAIL;
}

CTCPSocket::CTCPSocket()
{
    Create("Could not create socket", 1);
    // Receive and send are each bounded to 10000 ms from the start.
    SetTimeouts(10000, 10000, 0);
}

}  // namespace Strata
