// Safe LZO1X decompression of arbitrary bytes. Input layout: two bytes of
// expected length (little-endian), then the compressed stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "strata/Exceptions.h"
#include "strata/LzoPacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 2) {
        return 0;
    }
    const size_t nExpected = pData[0] | (size_t(pData[1]) << 8);
    // Copies of exactly the given sizes, so that any overrun hits the sanitizer.
    std::vector<unsigned char> vIn(pData + 2, pData + nSize);
    std::vector<unsigned char> vOut(nExpected);

    Strata::CLzoPacker lzo;
    size_t nOut = nExpected;
    bool bOk = true;
    try {
        lzo.Decompress(vIn.data(), vIn.size(), vOut.data(), nOut);
    } catch (const Strata::CException&) {
        bOk = false;
    }
    // The sizing overload's early refusal must never turn away a valid stream.
    std::vector<unsigned char> vSized;
    bool bSizedOk = true;
    try {
        lzo.Decompress(vIn.data(), vIn.size(), nExpected, vSized);
    } catch (const Strata::CException&) {
        bSizedOk = false;
    }
    if (bOk != bSizedOk || (bOk && vSized != vOut)) {
        std::abort();
    }
    if (!bOk) {
        return 0;
    }
    // Whatever decompressed must survive our own round trip.
    std::vector<unsigned char> vPacked;
    std::vector<unsigned char> vBack;
    lzo.Compress(vOut.data(), vOut.size(), vPacked);
    lzo.Decompress(vPacked.data(), vPacked.size(), vOut.size(), vBack);
    if (vBack != vOut) {
        std::abort();
    }
    return 0;
}
