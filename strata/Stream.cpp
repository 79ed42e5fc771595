/*
 * Fills the buffer by calling the derived Read again and again, and stops on end of data or on a
 * count larger than was asked for.
 */
#include "strata/Stream.h"

namespace Strata {

size_t CStream::ReadFull(void* pBuffer, size_t nLen, int nTimeout)
{
    size_t nGot = 0;
    while (nGot < nLen) {
        const size_t r = Read(static_cast<char*>(pBuffer) + nGot, nLen - nGot, nTimeout);
        if (r == 0 || r > nLen - nGot)
            break;
        nGot += r;
    }
    return nGot;
}

}  // namespace Strata
