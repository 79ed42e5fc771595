/*
 * Computes MD5 digests with OpenSSL's EVP interface and renders them as hexadecimal text.
 * FileDigest streams a file through a reusable read buffer into one digest context and reports
 * every failure as an empty string. TextDigest hashes a text in one call and throws CException
 * when that fails.
 */
#include "strata/Cipher.h"

#include <fcntl.h>
#include <openssl/evp.h>

#include <memory>

#include "strata/Exceptions.h"
#include "strata/File.h"

namespace Strata {

namespace {

// Deleter that lets unique_ptr free the digest context on every return, including the early ones.
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// Writes the high nibble of each byte first, in the given digit case. For example, byte 0xA7 gives
// "A7" with the uppercase digits. An MD5 of 16 bytes gives 32 characters.
std::string ToHex(const unsigned char* p, size_t n, const char* szDigits)
{
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = szDigits[p[i] >> 4];
        s[2 * i + 1] = szDigits[p[i] & 0x0F];
    }
    return s;
}

}  // namespace

std::string DCipher::FileDigest(const std::string& sPath)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> pCtx(EVP_MD_CTX_new());
    if (!pCtx || EVP_DigestInit_ex(pCtx.get(), EVP_md5(), nullptr) != 1) {
        return std::string();
    }
    try {
        CFile oFile(sPath);
        oFile.Open(O_RDONLY);
        // The buffer of kReadBlock bytes is allocated on the first call and reused by later calls
        // on the same object.
        if (m_vReadBuf.empty()) {
            m_vReadBuf.resize(kReadBlock);
        }
        // Reading stops at an empty read or at a read shorter than the block, which is taken as
        // the file's end.
        for (;;) {
            const size_t n = oFile.Read(m_vReadBuf.data(), m_vReadBuf.size());
            if (n == 0) {
                break;
            }
            EVP_DigestUpdate(pCtx.get(), m_vReadBuf.data(), n);
            if (n < m_vReadBuf.size()) {
                break;
            }
        }
    } catch (const CException&) {
        // A missing or unreadable file has no digest; callers compare with "".
        return std::string();
    }
    unsigned char ab[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    if (EVP_DigestFinal_ex(pCtx.get(), ab, &nLen) != 1) {
        return std::string();
    }
    return ToHex(ab, nLen, "0123456789ABCDEF");
}

std::string DCipher::TextDigest(const char* szText)
{
    // A null pointer is hashed as the empty text.
    return TextDigest(std::string(szText ? szText : ""));
}

std::string DCipher::TextDigest(const std::string& sText)
{
    unsigned char ab[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    if (EVP_Digest(sText.data(), sText.size(), ab, &nLen, EVP_md5(), nullptr) != 1) {
        // Unlike FileDigest, a failure here throws instead of returning an empty string.
        throw CException("MD5 is not available");
    }
    return ToHex(ab, nLen, "0123456789abcdef");
}

}  // namespace Strata
