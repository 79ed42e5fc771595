#pragma once
// Helpers shared by the source files of CTcpDataTreeItem (the node, its binary form and
// its XML); not part of the class's interface.
#include <atomic>
#include <cstddef>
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

// Where the items of a large Load come from: chunks of kChunk bytes, aligned to their size,
// each counting the items still alive in it. Items are handed out one after another
// (a loaded tree is made in one pass), and an item's chunk is found from its address, so
// an item needs no field for it. A chunk goes back to the heap with its last item, wherever
// that item went meanwhile; freeing a loaded tree costs no free() per item.
class CArena {
public:
    static constexpr size_t kChunk = 64 * 1024;

    CArena() = default;
    // Gives up the arena's hold on its current chunk.
    ~CArena();
    CArena(const CArena&) = delete;
    CArena& operator=(const CArena&) = delete;

    // nBytes (a multiple of 8) of the current chunk or a new one; null when nBytes cannot fit
    // a chunk. Raises std::bad_alloc.
    void* Alloc(size_t nBytes);
    // Called for an item's storage when the item is destroyed.
    static void Release(void* p) noexcept;

private:
    struct SChunk {
        std::atomic<size_t> nLive;
    };
    static constexpr size_t kHeader = 16;
    void Drop() noexcept;

    SChunk* m_pChunk = nullptr;
    size_t m_nUsed = 0;   // bytes of the chunk handed out, header included
    size_t m_nGiven = 0;  // items handed out of the chunk, not yet counted in it
};

}  // namespace TreeItemDetail
}  // namespace Strata
