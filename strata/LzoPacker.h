#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Strata {

// LZO1X-1 compression and the bounds-checked LZO1X decompressor. Failures raise
// CException with the text of the failed operation.
class CLzoPacker {
public:
    CLzoPacker();
    ~CLzoPacker();
    CLzoPacker(const CLzoPacker&) = delete;
    CLzoPacker& operator=(const CLzoPacker&) = delete;

    // The destination size LZO1X-1 needs in the worst case (incompressible input).
    static size_t CompressBound(size_t nSrcLen) { return nSrcLen + nSrcLen / 16 + 67; }

    // pDst must hold CompressBound(nSrcLen) bytes; nDstLen receives the compressed length.
    bool Compress(const void* pSrc, size_t nSrcLen, void* pDst, size_t& nDstLen);
    // nDstLen is the expected length on entry and pDst holds at least that much;
    // anything other than exactly nDstLen bytes of valid output raises.
    bool Decompress(const void* pSrc, size_t nSrcLen, void* pDst, size_t& nDstLen);

    // The same into a vector sized here.
    bool Compress(const void* pSrc, size_t nSrcLen, std::vector<unsigned char>& vOut);
    // An expected length that no LZO1X stream of nSrcLen bytes can reach is refused
    // before anything is allocated, so a hostile length cannot exhaust memory.
    bool Decompress(const void* pSrc, size_t nSrcLen, size_t nExpected,
                    std::vector<unsigned char>& vOut);

    // The most bytes nSrcLen compressed bytes can expand to.
    static size_t MaxExpandedSize(size_t nSrcLen);

    // Outcome of the last successful operation, e.g. "compressed 10 bytes into 13 bytes\n".
    const std::string& GetResultText() const { return m_sResult; }

private:
    [[noreturn]] static void ThrowDecompress(size_t nSrcLen, size_t nExpected);

    std::unique_ptr<unsigned char[]> m_pWorkMem;
    std::string m_sResult;
};

}  // namespace Strata
