#pragma once

#include <cstddef>
#include <cstdint>

#include "strata/Stream.h"

namespace Strata {

// A growable in-memory stream over one contiguous buffer. Serialisers write many
// small fields into it, so growth doubles past the needed size and the total
// copying stays linear.
class CFileMem : public CStream {
public:
    // nCapacity bytes are reserved up front when not 0.
    explicit CFileMem(size_t nCapacity = 0);
    // A stream holding a copy of the given bytes, positioned at the start.
    CFileMem(const void* pData, size_t nLen);
    ~CFileMem() override;

    size_t Read(void* pBuffer, size_t nLen, int nTimeout = 0) override;
    size_t Write(const void* pBuffer, size_t nLen, int nTimeout = 0) override;
    bool Wait(int nDirection, int nTimeout) override;
    int64_t GetRemaining() const override;

    enum EOrigin { SEEK_FROM_START = 0, SEEK_FROM_POSITION = 1 };
    // Moves the position; a target outside 0..size raises "badSeek".
    size_t Seek(int64_t nOffset, int nOrigin);

    unsigned char* GetData() { return m_pBuffer; }
    const unsigned char* GetData() const { return m_pBuffer; }
    size_t GetSize() const { return m_nSize; }
    size_t GetCapacity() const { return m_nCapacity; }
    size_t GetPosition() const { return m_nPosition; }

    // Grows the buffer to at least nCapacity bytes; content and position stay.
    void Reserve(size_t nCapacity);
    // Empties the content and rewinds; the buffer is kept for reuse.
    void Clear();

private:
    void Grow(size_t nNeeded);

    size_t m_nSize = 0;
    unsigned char* m_pBuffer = nullptr;
    size_t m_nCapacity = 0;
    size_t m_nPosition = 0;
};

}  // namespace Strata
