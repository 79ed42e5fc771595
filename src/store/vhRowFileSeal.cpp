/*
 * Seals and opens bytes with OpenSSL. g_f_Seal and g_f_Unseal first check the parameters against
 * fixed ranges, then derive a key with CKey, which wipes itself when it goes. They set up an
 * AES-256-GCM context with a 12-byte nonce, feed in the associated data, then pass the bytes
 * through in pieces no larger than an int can count. Sealing appends the 16-byte tag; opening
 * splits the tag off, sets it and lets the final step check it. A failed check returns false with
 * the output wiped, while a broken cipher raises vhExStd.
 */
#include "store/vhRowFileSeal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "platform/vhOsProcess.h"
#include "store/vhExStd.h"

namespace {
// 32 bytes, the key length AES-256 needs.
constexpr int kKeyLen = 32;
// EVP counts bytes in int: longer inputs go through in pieces of this size.
constexpr size_t kPiece = 1u << 30;

// Frees the cipher context on every way out of a function, throws included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The derived key, wiped when it goes.
class CKey {
public:
    // m_bOk records whether PBKDF2 succeeded. The int casts hold because InRange has already
    // capped the salt at 1024 bytes and the iterations at kSealMaxIterations.
    CKey(const std::string& sPassword, const SvhSealParams& oParams)
    {
        m_bOk = PKCS5_PBKDF2_HMAC(sPassword.data(), static_cast<int>(sPassword.size()),
                                  reinterpret_cast<const unsigned char*>(oParams.sSalt.data()),
                                  static_cast<int>(oParams.sSalt.size()),
                                  static_cast<int>(oParams.nIterations), EVP_sha256(), kKeyLen,
                                  m_key) == 1;
    }
    ~CKey() { OPENSSL_cleanse(m_key, sizeof m_key); }
    // Copying is deleted so the key bytes exist only in this object, which wipes them.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    bool Ok() const { return m_bOk; }
    const unsigned char* Bytes() const { return m_key; }

private:
    unsigned char m_key[kKeyLen] = {};
    bool m_bOk = false;
};

// The salt must be 16 to 1024 bytes, the nonce exactly 12, and the iterations between 600000 and
// 10000000.
bool InRange(const SvhSealParams& o)
{
    return o.sSalt.size() >= kSealSaltLen && o.sSalt.size() <= 1024 &&
           o.sNonce.size() == kSealNonceLen && o.nIterations >= kSealIterations &&
           o.nIterations <= kSealMaxIterations;
}

const unsigned char* U(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Feeds sIn through the cipher into pOut (as many bytes come out as go in with GCM).
bool Run(EVP_CIPHER_CTX* pCtx, bool bEncrypt, const unsigned char* pIn, size_t nLen,
         unsigned char* pOut)
{
    // For example, 2.5 GiB goes through as pieces of 1 GiB, 1 GiB and 0.5 GiB, each at the same
    // offset in pIn and pOut.
    for (size_t nDone = 0; nDone < nLen;) {
        const int nPiece = static_cast<int>(std::min(kPiece, nLen - nDone));
        int nOut = 0;
        const int rc = bEncrypt ? EVP_EncryptUpdate(pCtx, pOut + nDone, &nOut, pIn + nDone, nPiece)
                                : EVP_DecryptUpdate(pCtx, pOut + nDone, &nOut, pIn + nDone, nPiece);
        // GCM gives one output byte per input byte, so any other count is treated as a failure.
        if (rc != 1 || nOut != nPiece)
            return false;
        nDone += static_cast<size_t>(nPiece);
    }
    return true;
}

// A null output pointer makes the update count as associated data. Empty data is skipped, and data
// longer than one piece is refused rather than split.
bool Aad(EVP_CIPHER_CTX* pCtx, bool bEncrypt, const std::string& sAad)
{
    if (sAad.empty())
        return true;
    if (sAad.size() > kPiece)
        return false;
    int nOut = 0;
    const int n = static_cast<int>(sAad.size());
    return (bEncrypt ? EVP_EncryptUpdate(pCtx, nullptr, &nOut, U(sAad), n)
                     : EVP_DecryptUpdate(pCtx, nullptr, &nOut, U(sAad), n)) == 1;
}
}  // namespace

SvhSealParams g_f_NewSealParams()
{
    SvhSealParams o;
    o.sSalt.assign(kSealSaltLen, '\0');
    o.sNonce.assign(kSealNonceLen, '\0');
    o.nIterations = kSealIterations;
    // A fresh random salt gives each file its own key, and a fresh nonce is drawn for every seal.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&o.sSalt[0]), kSealSaltLen) != 1 ||
        RAND_bytes(reinterpret_cast<unsigned char*>(&o.sNonce[0]), kSealNonceLen) != 1)
        throw vhExStd("The system's random source failed");
    return o;
}

std::string g_f_Seal(const std::string& sPlain, const std::string& sPassword,
                     const SvhSealParams& oParams, const std::string& sAad)
{
    if (!InRange(oParams))
        throw vhExStd("Bad parameters for sealing a file");
    const CKey oKey(sPassword, oParams);
    CtxPtr pCtx(EVP_CIPHER_CTX_new());
    // The output is sized for the cipher text plus the tag; the tag is written into its last
    // kSealTagLen bytes.
    std::string sOut(sPlain.size() + kSealTagLen, '\0');
    unsigned char* pOut = reinterpret_cast<unsigned char*>(&sOut[0]);
    int nFinal = 0;
    const bool bOk =
        oKey.Ok() && pCtx &&
        EVP_EncryptInit_ex(pCtx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceLen, nullptr) == 1 &&
        EVP_EncryptInit_ex(pCtx.get(), nullptr, nullptr, oKey.Bytes(), U(oParams.sNonce)) == 1 &&
        Aad(pCtx.get(), true, sAad) && Run(pCtx.get(), true, U(sPlain), sPlain.size(), pOut) &&
        EVP_EncryptFinal_ex(pCtx.get(), pOut + sPlain.size(), &nFinal) == 1 && nFinal == 0 &&
        EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_GET_TAG, kSealTagLen, pOut + sPlain.size()) ==
            1;
    if (!bOk)
        throw vhExStd("The file could not be encrypted");
    return sOut;
}

bool g_f_Unseal(const std::string& sSealed, const std::string& sPassword,
                const SvhSealParams& oParams, const std::string& sAad, std::string& sPlain)
{
    sPlain.clear();
    // Parameters out of range or input shorter than a tag return false before any key is derived.
    if (!InRange(oParams) || sSealed.size() < kSealTagLen)
        return false;
    const CKey oKey(sPassword, oParams);
    CtxPtr pCtx(EVP_CIPHER_CTX_new());
    // A failed key derivation or a missing context is a cipher failure and raises, rather than
    // being reported as a wrong password.
    if (!oKey.Ok() || !pCtx)
        throw vhExStd("The file could not be decrypted");
    const size_t nData = sSealed.size() - kSealTagLen;
    // The tag is the last 16 bytes; 100 sealed bytes give 84 bytes of data plus a tag at offsets
    // 84 to 99.
    std::string sTag = sSealed.substr(nData);
    sPlain.assign(nData, '\0');
    unsigned char* pOut = reinterpret_cast<unsigned char*>(&sPlain[0]);
    int nFinal = 0;
    const bool bOk =
        EVP_DecryptInit_ex(pCtx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceLen, nullptr) == 1 &&
        EVP_DecryptInit_ex(pCtx.get(), nullptr, nullptr, oKey.Bytes(), U(oParams.sNonce)) == 1 &&
        Aad(pCtx.get(), false, sAad) && Run(pCtx.get(), false, U(sSealed), nData, pOut) &&
        EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_SET_TAG, kSealTagLen, &sTag[0]) == 1 &&
        EVP_DecryptFinal_ex(pCtx.get(), pOut + nData, &nFinal) == 1;
    if (!bOk) {
        // Bytes that failed the check are never handed out.
        g_f_OsWipe(sPlain);
        return false;
    }
    return true;
}
