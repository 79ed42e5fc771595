/*
 * Wraps the LZO1X-1 compressor and the safe LZO1X decompressor, with one compression work buffer
 * per object. Library initialisation runs once per process through a function-local static, and
 * each packer checks the result on construction. Every operation clears the result text first and
 * sets it only on success, so after a failure the text is empty. The vector overloads size the
 * output and then call the buffer overloads.
 */
#include "strata/LzoPacker.h"

#include <lzo/lzo1x.h>

#include <limits>

#include "strata/Exceptions.h"

namespace Strata {

namespace {

int InitLzo()
{
    // The static is initialised once, thread-safely, and later calls return the stored result.
    static const int s_nInit = lzo_init();
    return s_nInit;
}

std::string Filled(const char* szBefore, size_t nA, const char* szMiddle, size_t nB)
{
    return szBefore + std::to_string(nA) + szMiddle + std::to_string(nB) + " bytes\n";
}

}  // namespace

CLzoPacker::CLzoPacker() : m_pWorkMem(new unsigned char[LZO1X_1_MEM_COMPRESS])
{
    if (InitLzo() != LZO_E_OK) {
        throw CException("LZO library initialisation failed");
    }
}

CLzoPacker::~CLzoPacker() = default;

size_t CLzoPacker::MaxExpandedSize(size_t nSrcLen)
{
    // One LZO1X input byte yields at most 255 output bytes (a run-length
    // extension byte), plus the odd first-literal and match code bytes.
    const size_t nMax = std::numeric_limits<size_t>::max();
    // Example: 10 compressed bytes allow at most 10 * 256 + 512 = 3072 output bytes. Lengths where
    // that product would overflow return the largest size_t.
    return nSrcLen > (nMax - 512) / 256 ? nMax : nSrcLen * 256 + 512;
}

void CLzoPacker::ThrowDecompress(size_t nSrcLen, size_t nExpected)
{
    throw CException(Filled("Not decompressed ", nSrcLen, " bytes back into ", nExpected));
}

bool CLzoPacker::Compress(const void* pSrc, size_t nSrcLen, void* pDst, size_t& nDstLen)
{
    m_sResult.clear();
    lzo_uint nOut = 0;
    static const unsigned char s_bEmpty = 0;
    // With no input, a pointer to a local byte is passed, so the library never sees a null source.
    const int r = lzo1x_1_compress(static_cast<const lzo_bytep>(nSrcLen ? pSrc : &s_bEmpty),
                                   nSrcLen, static_cast<lzo_bytep>(pDst), &nOut, m_pWorkMem.get());
    nDstLen = static_cast<size_t>(nOut);
    if (r != LZO_E_OK) {
        throw CException(Filled("Not compressed ", nSrcLen, " bytes into ", nDstLen));
    }
    m_sResult = Filled("compressed ", nSrcLen, " bytes into ", nDstLen);
    return true;
}

bool CLzoPacker::Decompress(const void* pSrc, size_t nSrcLen, void* pDst, size_t& nDstLen)
{
    m_sResult.clear();
    const size_t nExpected = nDstLen;
    // The shortest LZO1X stream is its 3-byte end marker; the library peeks at
    // the first byte before its own bounds checks, so shorter input stops here.
    if (nSrcLen < 3) {
        ThrowDecompress(nSrcLen, nExpected);
    }
    unsigned char bDummy = 0;
    // nOut carries the output capacity in and the produced length out.
    lzo_uint nOut = nExpected;
    const int r =
        lzo1x_decompress_safe(static_cast<const lzo_bytep>(pSrc), nSrcLen,
                              static_cast<lzo_bytep>(nExpected ? pDst : &bDummy), &nOut, nullptr);
    if (r != LZO_E_OK || nOut != nExpected) {
        nDstLen = static_cast<size_t>(nOut);
        ThrowDecompress(nSrcLen, nExpected);
    }
    m_sResult = Filled("decompressed ", nSrcLen, " bytes back into ", nExpected);
    return true;
}

bool CLzoPacker::Compress(const void* pSrc, size_t nSrcLen, std::vector<unsigned char>& vOut)
{
    // Example: 10 source bytes get a 77-byte vector (10 + 0 + 67), which is then cut to the
    // compressed length.
    vOut.resize(CompressBound(nSrcLen));
    size_t nLen = 0;
    Compress(pSrc, nSrcLen, vOut.data(), nLen);
    vOut.resize(nLen);
    return true;
}

bool CLzoPacker::Decompress(const void* pSrc, size_t nSrcLen, size_t nExpected,
                            std::vector<unsigned char>& vOut)
{
    m_sResult.clear();
    if (nExpected > MaxExpandedSize(nSrcLen)) {
        ThrowDecompress(nSrcLen, nExpected);
    }
    vOut.resize(nExpected);
    size_t nLen = nExpected;
    return Decompress(pSrc, nSrcLen, vOut.data(), nLen);
}

}  // namespace Strata
