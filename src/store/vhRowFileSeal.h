#pragma once
// Sealing bytes under a password: a key of 32 bytes derived from the password with
// PBKDF2-HMAC-SHA256 over a random salt, and AES-256-GCM with a random nonce. The sealed
// bytes are the cipher text followed by the 16-byte tag, so a wrong password and any
// changed byte (of the sealed bytes or of the associated data) fail the same check.
//
// Neither the password nor the key is kept: both are wiped once used.
#include <string>

struct SvhSealParams {
    std::string sSalt;   // raw bytes
    std::string sNonce;  // raw bytes, 12 of them
    long nIterations = 0;
};

// The iteration count new seals use, and the range an opened seal may name: fewer would
// be a weaker lock than the program ever writes, more would keep the program busy for
// minutes on a file made to do just that.
constexpr long kSealIterations = 600000;
constexpr long kSealMaxIterations = 10000000;
constexpr size_t kSealSaltLen = 16;
constexpr size_t kSealNonceLen = 12;
constexpr size_t kSealTagLen = 16;

// A fresh random salt and nonce with kSealIterations. Raises vhExStd when the system's
// random source fails.
SvhSealParams g_f_NewSealParams();

// The plain bytes sealed under the password with those parameters; sAad is bound to the
// seal without being part of it (it must come back unchanged to open it). Raises vhExStd
// when the cipher fails or the parameters are out of range.
std::string g_f_Seal(const std::string& sPlain, const std::string& sPassword,
                     const SvhSealParams& oParams, const std::string& sAad);

// Opens sealed bytes into sPlain. False, with sPlain empty, for a wrong password, changed
// bytes or associated data, or parameters out of range (a salt shorter than
// kSealSaltLen, a nonce not of kSealNonceLen bytes, iterations outside kSealIterations
// to kSealMaxIterations). Raises vhExStd only when the cipher itself fails.
bool g_f_Unseal(const std::string& sSealed, const std::string& sPassword,
                const SvhSealParams& oParams, const std::string& sAad, std::string& sPlain);
