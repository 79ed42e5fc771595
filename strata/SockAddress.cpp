// Name resolution: the only place where the resolver of the operating system is called.
#include "strata/SockAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Strata {

namespace {
bool IsLocalhost(const std::string& sHost)
{
    static const char kName[] = "localhost";
    if (sHost.size() != sizeof(kName) - 1)
        return false;
    // Only the input is lowered, since kName is already lowercase: "LocalHost" matches and
    // "localhost." does not.
    return std::equal(sHost.begin(), sHost.end(), kName, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}
}  // namespace

CIPV4Address::CIPV4Address(const std::string& sHost)
{
    if (sHost == "*")
        m_vAddresses.push_back(htonl(INADDR_ANY));
    else
        Resolve(sHost);
}

void CIPV4Address::Resolve(const std::string& sHost)
{
    m_vAddresses.clear();
    // The checks run in this order, so an empty host, localhost or a dotted address never reaches
    // the system resolver.
    if (sHost.empty()) {
        m_vAddresses.push_back(htonl(INADDR_ANY));
        return;
    }
    if (IsLocalhost(sHost)) {
        m_vAddresses.push_back(htonl(INADDR_LOOPBACK));
        return;
    }
    in_addr oAddr{};
    // The s_addr that inet_pton fills is already in network byte order and is stored as it is.
    if (inet_pton(AF_INET, sHost.c_str(), &oAddr) == 1) {
        m_vAddresses.push_back(oAddr.s_addr);
        return;
    }
    addrinfo oHints{};
    oHints.ai_family = AF_INET;
    oHints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    // A failed lookup returns with the list already cleared above, so the result is empty.
    if (getaddrinfo(sHost.c_str(), nullptr, &oHints, &pList) != 0)
        return;
    for (addrinfo* p = pList; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            sockaddr_in oIn;
            // Copying out of ai_addr avoids reading the generic address through a sockaddr_in
            // pointer.
            std::memcpy(&oIn, p->ai_addr, sizeof oIn);
            m_vAddresses.push_back(oIn.sin_addr.s_addr);
        }
    }
    freeaddrinfo(pList);
}

uint32_t CIPV4Address::GetAddress(size_t nIndex) const
{
    if (m_vAddresses.empty())
        return 0;
    // Example: with two addresses, index 5 returns the first one.
    return nIndex < m_vAddresses.size() ? m_vAddresses[nIndex] : m_vAddresses[0];
}

std::string CIPV4Address::ToText(uint32_t nAddress)
{
    in_addr oAddr{};
    oAddr.s_addr = nAddress;
    char szText[INET_ADDRSTRLEN] = {};
    // INET_ADDRSTRLEN bytes hold the longest dotted text, including its terminating zero.
    inet_ntop(AF_INET, &oAddr, szText, sizeof szText);
    return szText;
}

}  // namespace Strata
