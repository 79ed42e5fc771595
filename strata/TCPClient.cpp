/*
 * Opens a new socket, clears its stored time-outs and connects to the first address in the list;
 * an empty list closes the socket and raises.
 */
#include "strata/TCPClient.h"

namespace Strata {

void CTCPClient::Connect(const CIPV4Address& oAddress, uint16_t nPort, int nLimitMs)
{
    Create("Error socket", 6);
    m_nReceiveTimeout = m_nSendTimeout = m_nOtherTimeout = 0;
    if (oAddress.GetCount() == 0) {
        Close();
        RaiseConnectError(AddressNotAvailableError());
    }
    ConnectTo(oAddress.GetAddress(0), nPort, nLimitMs);
}

}  // namespace Strata
