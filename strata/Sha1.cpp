/*
 * Computes SHA-1 through OpenSSL's EVP interface. Each object owns one digest context, created and
 * initialised in the constructor and freed in the destructor, and is driven by Reset, Feed and
 * Finish in that order. The static Digest functions hash a whole buffer in one call and need no
 * object.
 */
#include "strata/Sha1.h"

#include <openssl/evp.h>

#include <new>

#include "strata/Exceptions.h"

namespace Strata {

namespace {

std::string ToHex(const unsigned char* p, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        // Each byte becomes two digits, high nibble first, so 20 digest bytes give 40 characters.
        s[2 * i] = kHex[p[i] >> 4];
        s[2 * i + 1] = kHex[p[i] & 0x0F];
    }
    return s;
}

}  // namespace

CSha1::CSha1() : m_pCtx(EVP_MD_CTX_new())
{
    if (m_pCtx == nullptr) {
        throw std::bad_alloc();
    }
    Reset();
}

CSha1::~CSha1()
{
    EVP_MD_CTX_free(m_pCtx);
}

void CSha1::Reset()
{
    if (EVP_DigestInit_ex(m_pCtx, EVP_sha1(), nullptr) != 1) {
        throw CException("SHA-1 is not available");
    }
}

void CSha1::Feed(const void* pData, size_t nLen)
{
    if (nLen != 0) {
        EVP_DigestUpdate(m_pCtx, pData, nLen);
    }
}

void CSha1::Finish(unsigned char abDigest[kDigestSize])
{
    unsigned int nLen = 0;
    EVP_DigestFinal_ex(m_pCtx, abDigest, &nLen);
}

std::string CSha1::FinishHex()
{
    unsigned char ab[kDigestSize];
    Finish(ab);
    return ToHex(ab, kDigestSize);
}

std::string CSha1::Digest(const void* pData, size_t nLen)
{
    unsigned char ab[kDigestSize];
    unsigned int nOut = 0;
    // pData is not used when nLen is 0.
    if (EVP_Digest(nLen ? pData : "", nLen, ab, &nOut, EVP_sha1(), nullptr) != 1) {
        throw CException("SHA-1 is not available");
    }
    return ToHex(ab, kDigestSize);
}

std::string CSha1::Digest(const std::string& sText)
{
    return Digest(sText.data(), sText.size());
}

}  // namespace Strata
