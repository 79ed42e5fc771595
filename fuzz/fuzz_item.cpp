// The binary form of an item from outside bytes. Loading in place from memory and
// loading through a stream that cannot tell its length must agree, and whatever
// loads must save and load again to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/Stream.h"
#include "strata/TcpDataTreeItem.h"

namespace {

// Delivers a few bytes per read, like a socket.
class CTrickle : public Strata::CStream {
public:
    CTrickle(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    size_t Read(void* pBuffer, size_t nLen, int) override {
        const size_t k = std::min({nLen, m_n - m_nPos, size_t(7)});
        std::memcpy(pBuffer, m_p + m_nPos, k);
        m_nPos += k;
        return k;
    }
    size_t Write(const void*, size_t nLen, int) override { return nLen; }
    bool Wait(int, int) override { return true; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_nPos = 0;
};

std::string Outcome(Strata::CTcpDataTreeItem& item, Strata::CStream& stream) {
    try {
        item.Load(stream, 0);
    } catch (const Strata::CException& e) {
        return e.what();
    }
    return std::string();
}

std::string Saved(const Strata::CTcpDataTreeItem& item) {
    Strata::CFileMem mem;
    item.Save(mem, 0);
    return std::string(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    Strata::CFileMem mem(pData, nSize);
    Strata::CTcpDataTreeItem fromMem;
    const std::string sMem = Outcome(fromMem, mem);

    CTrickle trickle(pData, nSize);
    Strata::CTcpDataTreeItem fromStream;
    const std::string sStream = Outcome(fromStream, trickle);

    const std::string sForm = Saved(fromMem);
    if (sMem != sStream || sForm != Saved(fromStream)) std::abort();
    if (!sMem.empty()) return 0;

    Strata::CFileMem again(sForm.data(), sForm.size());
    Strata::CTcpDataTreeItem back;
    back.Load(again, 0);
    if (Saved(back) != sForm || back.GetDigest() != fromMem.GetDigest()) std::abort();
    fromMem.ToXml(false);
    return 0;
}
