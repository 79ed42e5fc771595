#pragma once
// Passwords made for the user: the generator next to an access record's password box and
// the rules it was last given, which each safe keeps for itself.
#include <string>

// What a generated password is made of. Letters and digits are ASCII; the symbols are the
// printable ASCII ones that are neither letters, digits nor the blank.
struct SvhPasswordRules {
    int nLength = 16;
    bool bLower = true;
    bool bUpper = true;
    bool bDigits = true;
    bool bSymbols = false;
};

// The length a rule may ask for.
constexpr int g_nPasswordMinLength = 4;
constexpr int g_nPasswordMaxLength = 128;

// A password of nLength characters taken from the chosen classes, each chosen class at
// least once, every character drawn evenly from OpenSSL's RAND_bytes. Raises vhExStd
// "password length out of range" for a length outside the limits above, "no character
// class chosen" when all four are off, and "no random bytes" when RAND_bytes fails.
std::string g_f_GeneratePassword(const SvhPasswordRules& oRules);

// The rules last used in the open safe (vh_conf "pw_generator"); the defaults above when
// none are stored or they are out of range. Database errors pass on.
SvhPasswordRules g_f_LoadPasswordRules();
// Remembers the rules in the open safe. Database errors pass on.
void g_f_SavePasswordRules(const SvhPasswordRules& oRules);
