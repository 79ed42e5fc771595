// The program's side of updates that needs no service: which versions count as newer,
// and which signatures are taken.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "sync/vhUpdate.h"

// The expectations put the program's own version at 1.2.48: one patch above it is newer, and an
// equal version is not.
TEST(UpdateCheckTest, NewerThanTheOwnVersion)
{
    struct {
        const char* szText;
        bool bNewer;
    } const aCases[] = {
        {"1.2.49", true},
        {"1.3.0", true},
        {"2.0.0", true},
        {"1.2.48", false},
        {"1.2.10", false},
        {"1.1.60", false},
        {"0.9.99", false},
        {"Varnholt 1.10.0\n", true},  // the first match counts
        {"v1.2", false},
        {"", false},
        {"1.2.x49", false},
        {"1.2.48 1.9.0", false},
        {"99999999999.0.0", false},  // does not fit: no version
    };
    // The text is printed in quotes so a failing empty case is visible.
    for (const auto& c : aCases)
        EXPECT_EQ(c.bNewer, g_f_Update_IsNewerVersion(c.szText)) << "'" << c.szText << "'";
    // Numbers compare as numbers, not as text.
    EXPECT_TRUE(g_f_Update_IsNewerVersion("1.10.0", {1, 9, 0}));
    // Numerically 9 < 10, even though the text "9" sorts after "1".
    EXPECT_FALSE(g_f_Update_IsNewerVersion("1.9.0", {1, 10, 0}));
}

namespace {
struct SKeyPair {
    // Each instance gets a fresh Ed25519 key, freed by EVP_PKEY_free.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> p{
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free};

    std::string PublicHex() const
    {
        unsigned char a[32];
        size_t n = sizeof a;
        // An Ed25519 public key is 32 raw bytes, which become 64 lowercase hex characters.
        EVP_PKEY_get_raw_public_key(p.get(), a, &n);
        std::string s;
        for (unsigned char c : a) {
            // High nibble first, so the byte 0xa7 gives "a7".
            s += "0123456789abcdef"[c >> 4];
            s += "0123456789abcdef"[c & 15];
        }
        return s;
    }
    std::string Sign(const std::string& sData) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
        std::string s(64, '\0');
        size_t n = s.size();
        // Ed25519 signs in one pass, so the digest argument is null; the signature fills all 64
        // bytes.
        EVP_DigestSignInit(c.get(), nullptr, nullptr, nullptr, p.get());
        EVP_DigestSign(c.get(), reinterpret_cast<unsigned char*>(&s[0]), &n,
                       reinterpret_cast<const unsigned char*>(sData.data()), sData.size());
        return s;
    }
};
}  // namespace

TEST(UpdateCheckTest, OnlyASignatureOfTheseBytesUnderTheKeyVerifies)
{
    const SKeyPair oRelease, oOther;
    // Split after "\x7f" so "E" is not read as part of the escape; the explicit length 18 keeps
    // the embedded NUL.
    const std::string sProgram(
        "\x7f"
        "ELF\0program bytes",
        18);
    const std::string sSig = oRelease.Sign(sProgram);
    const std::string sKey = oRelease.PublicHex();
    EXPECT_TRUE(g_f_Update_VerifySignature(sProgram, sSig, sKey));
    std::string sUpper = sKey;
    for (char& c : sUpper)
        c = static_cast<char>(toupper(c));
    // Uppercase hex is accepted as the same key.
    EXPECT_TRUE(g_f_Update_VerifySignature(sProgram, sSig, sUpper));

    std::string sChanged = sProgram;
    // Flips the lowest bit of the last byte.
    sChanged.back() ^= 1;
    EXPECT_FALSE(g_f_Update_VerifySignature(sChanged, sSig, sKey));
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram + "x", sSig, sKey));
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, oOther.Sign(sProgram), sKey));
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, sSig, oOther.PublicHex()));
    // Malformed keys and signatures are refused, never taken for "no check".
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, "", sKey));
    // A 63-byte signature.
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, sSig.substr(1), sKey));
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, sSig, ""));
    // 62 hex digits, one byte short of a key.
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, sSig, sKey.substr(2)));
    // Right length, but "zz" is not hex.
    EXPECT_FALSE(g_f_Update_VerifySignature(sProgram, sSig, "zz" + sKey.substr(2)));
}
