#pragma once

#include <cstddef>
#include <cstdint>

namespace Strata {

// The byte stream every serialiser reads and writes through: disk files, memory
// buffers and sockets. Time-outs are in milliseconds; streams that cannot block
// (files, memory) ignore them.
class CStream {
public:
    enum EWait { WAIT_READ = 0, WAIT_WRITE = 1, WAIT_EXCEPT = 2 };

    CStream() = default;
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;
    virtual ~CStream() = default;

    // Delivers up to nLen bytes; fewer only when the data ends.
    virtual size_t Read(void* pBuffer, size_t nLen, int nTimeout) = 0;
    // Writes all nLen bytes or raises.
    virtual size_t Write(const void* pBuffer, size_t nLen, int nTimeout) = 0;
    // Direction: WAIT_READ, WAIT_WRITE or WAIT_EXCEPT; nTimeout -1 waits without limit.
    virtual bool Wait(int nDirection, int nTimeout) = 0;
    // Reads until nLen bytes are in or the stream has nothing more; the bytes read. A
    // socket may deliver a block in several parts.
    size_t ReadFull(void* pBuffer, size_t nLen, int nTimeout);

    // Bytes that a reader can still expect, or -1 when the stream cannot tell
    // (sockets, pipes). Readers of outside data use it to refuse lengths that
    // cannot possibly follow, before they allocate for them.
    virtual int64_t GetRemaining() const { return -1; }
};

}  // namespace Strata
