/*
 * Keeps a realloc'd byte buffer with a size, a capacity and one position shared by Read, Write and
 * Seek. A write past the capacity goes through Grow, which asks Reserve for twice the needed end,
 * and a write past the size extends it. The buffer is freed only in the destructor; Clear just
 * resets size and position.
 */
#include "strata/FileMem.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "strata/Exceptions.h"

namespace Strata {

CFileMem::CFileMem(size_t nCapacity)
{
    if (nCapacity != 0) {
        Reserve(nCapacity);
    }
}

CFileMem::CFileMem(const void* pData, size_t nLen)
{
    if (nLen != 0) {
        Reserve(nLen);
        // The position stays 0, so reads start at the copied bytes and a write would overwrite
        // them.
        std::memcpy(m_pBuffer, pData, nLen);
        m_nSize = nLen;
    }
}

CFileMem::~CFileMem()
{
    std::free(m_pBuffer);
}

void CFileMem::Reserve(size_t nCapacity)
{
    if (nCapacity <= m_nCapacity) {
        return;
    }
    // On failure realloc leaves the old block in place, so the stream keeps its content when
    // bad_alloc is raised.
    void* p = std::realloc(m_pBuffer, nCapacity);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    m_pBuffer = static_cast<unsigned char*>(p);
    m_nCapacity = nCapacity;
}

void CFileMem::Grow(size_t nNeeded)
{
    // Doubling keeps a document written in small pieces linear in its size.
    const size_t nMax = std::numeric_limits<size_t>::max();
    // Example: a write ending at byte 100 with capacity 64 reserves 200. Near the top of size_t
    // only the needed end is reserved.
    Reserve(nNeeded > nMax / 2 ? nNeeded : nNeeded * 2);
}

void CFileMem::Clear()
{
    m_nSize = 0;
    m_nPosition = 0;
}

size_t CFileMem::Read(void* pBuffer, size_t nLen, int /*nTimeout*/)
{
    const size_t nAvail = m_nSize - m_nPosition;
    const size_t n = nLen < nAvail ? nLen : nAvail;
    if (n != 0) {
        std::memcpy(pBuffer, m_pBuffer + m_nPosition, n);
        m_nPosition += n;
    }
    return n;
}

size_t CFileMem::Write(const void* pBuffer, size_t nLen, int /*nTimeout*/)
{
    if (nLen == 0) {
        return 0;
    }
    if (nLen > std::numeric_limits<size_t>::max() - m_nPosition) {
        throw std::bad_alloc();
    }
    const size_t nEnd = m_nPosition + nLen;
    if (nEnd > m_nCapacity) {
        Grow(nEnd);
    }
    std::memcpy(m_pBuffer + m_nPosition, pBuffer, nLen);
    m_nPosition = nEnd;
    if (m_nPosition > m_nSize) {
        m_nSize = m_nPosition;
    }
    return nLen;
}

bool CFileMem::Wait(int /*nDirection*/, int /*nTimeout*/)
{
    return true;
}

int64_t CFileMem::GetRemaining() const
{
    return static_cast<int64_t>(m_nSize - m_nPosition);
}

size_t CFileMem::Seek(int64_t nOffset, int nOrigin)
{
    int64_t nBase = 0;
    if (nOrigin == SEEK_FROM_POSITION) {
        nBase = static_cast<int64_t>(m_nPosition);
    } else if (nOrigin != SEEK_FROM_START) {
        throw CException("badSeek");
    }
    // Checked before adding so that a hostile offset cannot overflow.
    if (nOffset < -nBase || nOffset > static_cast<int64_t>(m_nSize) - nBase) {
        throw CException("badSeek");
    }
    // Example: with size 10 and position 4, seeking from the position by -5 fails because -5 < -4,
    // while an offset of 6 lands on 10, the end.
    m_nPosition = static_cast<size_t>(nBase + nOffset);
    return m_nPosition;
}

}  // namespace Strata
