// The HTTPS client's response reader over arbitrary answer bytes, from memory. The first
// byte sets how many bytes each receive hands over (a server may split its answer anywhere);
// the rest is the answer. Small limits, so the fuzzer reaches them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "strata/Exceptions.h"
#include "sync/vhHttpsResponse.h"

namespace {
class CMemoryTransport : public IvhHttpsTransport {
public:
    CMemoryTransport(const uint8_t* pData, size_t nSize, size_t nStep)
        : m_pData(pData), m_nSize(nSize), m_nStep(nStep)
    {
    }
    size_t Receive(void* pBuffer, size_t nLen) override
    {
        const size_t n = std::min({nLen, m_nStep, m_nSize - m_nAt});
        std::memcpy(pBuffer, m_pData + m_nAt, n);
        m_nAt += n;
        return n;
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nStep;
    size_t m_nAt = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    CMemoryTransport oIn(pData + 1, nSize - 1, 1 + pData[0] % 16);
    SvhHttpsLimits oLimits;
    oLimits.nMaxLine = 1024;
    oLimits.nMaxHeaders = 64;
    oLimits.nMaxBody = 1 << 20;
    CvhHttpsResponse oResponse;
    uint64_t nTotal = 0;
    try {
        oResponse.Read(
            oIn, oLimits, [&](uint64_t n) { nTotal += n; }, [](uint64_t) {});
    } catch (const std::runtime_error&) {
    } catch (const Strata::CException&) {
    }
    // What was kept never exceeds what the limits and the input allow.
    if (oResponse.m_vBody.size() > oLimits.nMaxBody || oResponse.m_vBody.size() >= nSize ||
        oResponse.m_sBodyText.size() > oResponse.m_vBody.size() ||
        oResponse.m_sRaw.size() > nSize || nTotal > oLimits.nMaxBody ||
        oResponse.m_sBodyText.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
