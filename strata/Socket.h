#pragma once

#include <cstddef>
#include <cstdint>

#include "strata/Stream.h"

namespace Strata {

// A socket as a stream, with time-outs in milliseconds. Every failure raises CSockException
// (with the system's error code and a category) or one of the socket time-out classes,
// except ReadSoft, which reports them as -1. One thread uses an object at a time.
//
// Categories of CSockException raised here: 1 creation, 3 reading, 5 network down,
// 6 writing or socket setup, 9 connection refused, 12 other connection failure, 13 address
// not available, 14 operation in progress, 15 network unreachable.
class CSocket : public CStream {
public:
    enum EState { STATE_NONE = 0, STATE_CREATED = 1, STATE_LISTENING = 2, STATE_CONNECTED = 3 };

    ~CSocket() override;

    // Reads until nLen bytes are in or the peer closes; returns the count. With nTimeout not
    // 0, waits at most nTimeout ms for more bytes; when nothing at all came in time it raises
    // CSockExceptionToutRead "Timeout for read from socket". An error with nothing read
    // raises "Could not read from socket" (category 3). After some bytes, a time-out or an
    // error returns what arrived.
    size_t Read(void* pBuffer, size_t nLen, int nTimeout) override;
    // As Read, but a time-out or an error with nothing read returns -1 instead of raising.
    int64_t ReadSoft(void* pBuffer, size_t nLen, int nTimeout);
    // Sends all nLen bytes. With nTimeout not 0, waits at most nTimeout ms for the socket to
    // take more and raises CSockExceptionToutWrite "Timeout for write to socket" otherwise;
    // a failed send raises "Could not write to socket" (category 6).
    size_t Write(const void* pBuffer, size_t nLen, int nTimeout) override;
    // Waits until the socket is readable (WAIT_READ), writable (WAIT_WRITE) or shows an
    // exceptional condition (WAIT_EXCEPT); nTimeout -1 waits without limit. False on time-out,
    // on error and when the socket is closed.
    bool Wait(int nDirection, int nTimeout) override;

    // One receive call: the bytes that came (at least one), 0 when the peer closed, -1 on
    // error or time-out (GetLastError tells which). For layers that do their own framing.
    int64_t Receive(void* pBuffer, size_t nLen);
    // One send call: the bytes taken, -1 on error. Never raises a signal on a closed peer.
    int64_t Send(const void* pBuffer, size_t nLen);

    // Stores the three values (ms) and applies the first two as the socket's receive and
    // send time-outs; 0 means none. A failure to apply raises (category 6).
    void SetTimeouts(int nReceive, int nSend, int nOther);
    int GetReceiveTimeout() const { return m_nReceiveTimeout; }
    int GetSendTimeout() const { return m_nSendTimeout; }

    // Closes the handle when open; the state returns to STATE_NONE.
    void Close();
    bool IsOpen() const { return m_hSocket != kInvalid; }
    int GetState() const { return m_nState; }
    // The system's error code of the last failed Receive or Send.
    int GetLastError() const { return m_nLastError; }

protected:
    CSocket() = default;

    // Opens a new IPv4 stream socket in place of the current one; failure raises sMessage
    // with nCategory.
    void Create(const char* szMessage, int nCategory);
    // Connects the socket made by Create to nAddress:nPort (network byte order address,
    // host order port), waiting at most nLimitMs; failure closes the socket and raises
    // "Could not connect to remote host" with a category chosen by the system's error.
    void ConnectTo(uint32_t nAddress, uint16_t nPort, int nLimitMs);
    // Raises "Could not connect to remote host" for nError with its category.
    [[noreturn]] static void RaiseConnectError(int nError);
    static int AddressNotAvailableError();

    static constexpr intptr_t kInvalid = -1;
    intptr_t m_hSocket = kInvalid;
    int m_nState = STATE_NONE;
    int m_nReceiveTimeout = 0;
    int m_nSendTimeout = 0;
    int m_nOtherTimeout = 0;
    int m_nLastError = 0;
};

// A socket created as an IPv4 stream socket with receive and send time-outs of 10,000 ms.
// Creation failure raises "Could not create socket" (category 1).
class CTCPSocket : public CSocket {
public:
    CTCPSocket();
};

}  // namespace Strata
