#pragma once
// Account passwords as the service keeps them: salted Argon2id hashes in the encoded form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), never the password itself.
#include <string>

// A new hash of the password with a fresh random salt. Raises std::runtime_error when no
// random salt can be had or the hashing fails.
std::string g_f_HashPassword(const std::string& sPassword);
// Whether the password matches the encoded hash; false for a malformed hash.
bool g_f_VerifyPassword(const std::string& sEncoded, const std::string& sPassword);
// Takes about as long as a verification: run for unknown accounts, so that the time an
// answer takes does not tell whether an account exists.
void g_f_SpendVerifyTime(const std::string& sPassword);
