#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Strata {

// The IPv4 addresses of one host, in the order the resolver gave them. Addresses are 32-bit
// values in network byte order.
class CIPV4Address {
public:
    // An empty list: a connect to it fails.
    CIPV4Address() = default;
    // Resolves sHost as Resolve does; "*" means any address (0.0.0.0).
    explicit CIPV4Address(const std::string& sHost);

    // Replaces the list. An empty host gives 0.0.0.0; "localhost" in any letter case
    // 127.0.0.1; a dotted IPv4 text that address, without a lookup; anything else goes to
    // the system resolver and every address it returns is kept. Never raises: when the
    // lookup fails the list is empty and a later connect fails.
    void Resolve(const std::string& sHost);

    // The address at nIndex, the first one when nIndex is out of range, 0 when the list is
    // empty.
    uint32_t GetAddress(size_t nIndex) const;
    size_t GetCount() const { return m_vAddresses.size(); }
    // Left empty by every operation; kept for callers that want to note a name.
    const std::string& GetHostName() const { return m_sHostName; }

    // The address in dotted form ("127.0.0.1"), for messages and tests.
    static std::string ToText(uint32_t nAddress);

private:
    std::vector<uint32_t> m_vAddresses;
    std::string m_sHostName;
};

}  // namespace Strata
