#pragma once
// Helpers shared by the source files of CTcpDataTreeItem (the node, its binary form and
// its XML); not part of the class's interface.
#include <cstdint>
#include <cstring>

namespace Strata {
namespace TreeItemDetail {

inline size_t SafeStrLen(const char* s)
{
    return s ? std::strlen(s) : 0;
}

// The binary form is little-endian; on little-endian hosts (all we build for) a
// field is one plain 4-byte move.
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_WIN32)
inline void PutLe32(unsigned char* p, uint32_t n)
{
    std::memcpy(p, &n, 4);
}

inline uint32_t GetLe32(const unsigned char* p)
{
    uint32_t n;
    std::memcpy(&n, p, 4);
    return n;
}
#else
inline void PutLe32(unsigned char* p, uint32_t n)
{
    p[0] = static_cast<unsigned char>(n);
    p[1] = static_cast<unsigned char>(n >> 8);
    p[2] = static_cast<unsigned char>(n >> 16);
    p[3] = static_cast<unsigned char>(n >> 24);
}

inline uint32_t GetLe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
#endif

}  // namespace TreeItemDetail
}  // namespace Strata
