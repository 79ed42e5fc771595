/*
 * Holds one OpenSSL Ed25519 private key as a raw pointer it owns and frees in the destructor. The
 * constructor loads the key from PEM when the file is there, and Sign and PublicKeyHex use it. The
 * static MakeKey creates a new key file and reports its public half through the same hex helper.
 */
#include "service/vhReleaseSigner.h"

#include <openssl/pem.h>
#include <wx/filename.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "strata/TextUtil.h"

namespace {
std::string PublicHex(EVP_PKEY* pKey)
{
    // An Ed25519 public key is 32 raw bytes. Any other length is refused, so the hex is always 64
    // digits.
    unsigned char a[32];
    size_t n = sizeof a;
    if (EVP_PKEY_get_raw_public_key(pKey, a, &n) != 1 || n != sizeof a)
        throw std::runtime_error("the release key has no Ed25519 public key");
    return Strata::HexEncode(a, n);
}
}  // namespace

CvhReleaseSigner::CvhReleaseSigner(const std::string& sKeyFile)
{
    // A missing file is no error: the signer stays without a key and HasKey reports false.
    if (!wxFileName::FileExists(wxString::FromUTF8(sKeyFile)))
        return;
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(sKeyFile.c_str(), "rb"),
                                                    &std::fclose);
    if (f)
        m_pKey = PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr);
    // A file that opened but held another key type, or nothing readable, has its key freed and is
    // refused.
    if (!m_pKey || EVP_PKEY_get_id(m_pKey) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(m_pKey);
        m_pKey = nullptr;
        throw std::runtime_error("Can not read the Ed25519 release key " + sKeyFile);
    }
}

CvhReleaseSigner::~CvhReleaseSigner()
{
    EVP_PKEY_free(m_pKey);
}

std::string CvhReleaseSigner::Sign(const std::string& sData) const
{
    if (!m_pKey)
        throw std::runtime_error("no release key");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pCtx(EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free);
    std::string sSig(64, '\0');
    size_t n = sSig.size();
    // Ed25519 takes no separate digest, so the init names none and the whole data is signed in one
    // call.
    if (!pCtx || EVP_DigestSignInit(pCtx.get(), nullptr, nullptr, nullptr, m_pKey) != 1 ||
        EVP_DigestSign(pCtx.get(), reinterpret_cast<unsigned char*>(&sSig[0]), &n,
                       reinterpret_cast<const unsigned char*>(sData.data()), sData.size()) != 1)
        throw std::runtime_error("cannot sign a release file");
    sSig.resize(n);
    return sSig;
}

std::string CvhReleaseSigner::PublicKeyHex() const
{
    if (!m_pKey)
        throw std::runtime_error("no release key");
    return PublicHex(m_pKey);
}

std::string CvhReleaseSigner::MakeKey(const std::string& sKeyFile)
{
    if (wxFileName::Exists(wxString::FromUTF8(sKeyFile)))
        throw std::runtime_error(sKeyFile + " exists; a release key is never overwritten");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pKey(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!pKey)
        throw std::runtime_error("cannot make an Ed25519 key");
    // "x": made here, never opened when something is there already.
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(sKeyFile.c_str(), "wbx"),
                                                    &std::fclose);
    if (!f || PEM_write_PrivateKey(f.get(), pKey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("Can not write " + sKeyFile);
    // Flushing brings buffered write errors to light before the deleter closes the file.
    if (std::fflush(f.get()) != 0)
        throw std::runtime_error("Can not write " + sKeyFile);
    return PublicHex(pKey.get());
}
