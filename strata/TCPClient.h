#pragma once

#include <cstdint>

#include "strata/SockAddress.h"
#include "strata/Socket.h"

namespace Strata {

// The client end of an IPv4 TCP connection.
class CTCPClient : public CTCPSocket {
public:
    // How long Connect waits for the peer to accept, in milliseconds.
    static constexpr int kConnectLimitMs = 2000;

    CTCPClient() = default;

    // Opens a new socket and connects it to the first address of oAddress (0.0.0.0 stands
    // for 127.0.0.1) at nPort, waiting at most nLimitMs. The new socket has no receive or
    // send time-outs until SetTimeouts. Raises CSockException: "Error socket" (category 6)
    // when no socket can be made, "Could not connect to remote host" when the list is empty,
    // the peer refuses (category 9) or does not answer in time (category 12), with the
    // system's error code. A failed connect leaves the object closed.
    void Connect(const CIPV4Address& oAddress, uint16_t nPort, int nLimitMs = kConnectLimitMs);
};

}  // namespace Strata
