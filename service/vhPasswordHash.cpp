/*
 * Wraps the Argon2 library. Hashing draws a 16-byte salt from OpenSSL and returns the library's
 * encoded string, which carries the parameters and the salt. Verification therefore needs nothing
 * but that string and the password.
 */
#include "service/vhPasswordHash.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace {
// 19 MiB, two passes, one lane: the smallest of the recommended Argon2id settings, which
// keeps one check near a few tens of milliseconds.
constexpr uint32_t kTimeCost = 2;
constexpr uint32_t kMemoryKiB = 19 * 1024;
constexpr uint32_t kLanes = 1;
constexpr size_t kSaltLen = 16;
constexpr size_t kHashLen = 32;
}  // namespace

std::string g_f_HashPassword(const std::string& sPassword)
{
    unsigned char salt[kSaltLen];
    if (RAND_bytes(salt, sizeof salt) != 1)
        throw std::runtime_error("no random bytes for a salt");
    const size_t nLen =
        argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltLen, kHashLen, Argon2_id);
    std::vector<char> aOut(nLen);
    const int rc =
        argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, sPassword.data(), sPassword.size(),
                              salt, sizeof salt, kHashLen, aOut.data(), aOut.size());
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("password hashing failed: ") +
                                 argon2_error_message(rc));
    // The encoded output is NUL-terminated inside the buffer, so the string ends there rather than
    // at the buffer's end.
    return std::string(aOut.data());
}

bool g_f_VerifyPassword(const std::string& sEncoded, const std::string& sPassword)
{
    // Only Argon2id encodings are accepted; any other prefix fails without calling the library.
    if (sEncoded.rfind("$argon2id$", 0) != 0)
        return false;
    return argon2id_verify(sEncoded.c_str(), sPassword.data(), sPassword.size()) == ARGON2_OK;
}

void g_f_SpendVerifyTime(const std::string& sPassword)
{
    // The dummy hash is made once, on first use, so each later call costs one verification, as a
    // real check would.
    static const std::string s_sDummy = g_f_HashPassword("not an account");
    g_f_VerifyPassword(s_sDummy, sPassword);
}
