/*
 * Builds random passwords from the chosen ASCII character classes, and keeps the generator's rules
 * under one key of the safe's configuration. Generation checks the length and the classes, takes
 * one character from each class, fills the rest from all classes together and then shuffles the
 * result. Every draw goes through RandomBelow on OpenSSL's random bytes. Loading falls back to the
 * default rules whenever the stored ones are missing or out of range.
 */
#include "store/vhPasswordGen.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/vhExStd.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"

namespace {
const char* const kConfKey = "pw_generator";

// One random index below nBound (nBound <= 256), without the bias of a plain modulo.
unsigned RandomBelow(unsigned nBound)
{
    // Bytes at or above nLimit are drawn again so every remainder is equally likely: for nBound
    // 10, nLimit is 250, and bytes 250 to 255 are rejected.
    const unsigned nLimit = 256 - 256 % nBound;
    for (;;) {
        unsigned char b = 0;
        if (RAND_bytes(&b, 1) != 1)
            throw vhExStd("no random bytes");
        if (b < nLimit)
            return b % nBound;
    }
}

std::vector<std::string> Classes(const SvhPasswordRules& r)
{
    std::vector<std::string> v;
    if (r.bLower)
        v.emplace_back("abcdefghijklmnopqrstuvwxyz");
    if (r.bUpper)
        v.emplace_back("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (r.bDigits)
        v.emplace_back("0123456789");
    if (r.bSymbols)
        v.emplace_back("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    return v;
}
}  // namespace

std::string g_f_GeneratePassword(const SvhPasswordRules& oRules)
{
    if (oRules.nLength < g_nPasswordMinLength || oRules.nLength > g_nPasswordMaxLength)
        throw vhExStd("password length out of range");
    const std::vector<std::string> classes = Classes(oRules);
    if (classes.empty())
        throw vhExStd("no character class chosen");
    std::string sAll;
    for (const std::string& s : classes)
        sAll += s;
    // The minimum length is at least the number of classes: one place per class first,
    // the rest from all of them, then the whole shuffled so no class keeps its place.
    std::string sOut;
    for (const std::string& s : classes)
        sOut += s[RandomBelow(static_cast<unsigned>(s.size()))];
    while (static_cast<int>(sOut.size()) < oRules.nLength)
        sOut += sAll[RandomBelow(static_cast<unsigned>(sAll.size()))];
    // This is a Fisher-Yates shuffle from the last position down. sOut is never empty here,
    // because the length check demands at least g_nPasswordMinLength characters.
    for (size_t i = sOut.size() - 1; i > 0; --i)
        std::swap(sOut[i], sOut[RandomBelow(static_cast<unsigned>(i + 1))]);
    return sOut;
}

SvhPasswordRules g_f_LoadPasswordRules()
{
    SvhPasswordRules r;
    Strata::CTcpDataTreeItem oConf;
    if (!GetConf(kConfKey, &oConf))
        return r;
    SvhPasswordRules stored;
    stored.nLength = std::atoi(oConf.GetChildText("length").c_str());
    stored.bLower = oConf.GetChildText("lower") == "1";
    stored.bUpper = oConf.GetChildText("upper") == "1";
    stored.bDigits = oConf.GetChildText("digits") == "1";
    stored.bSymbols = oConf.GetChildText("symbols") == "1";
    const bool bAnyClass = stored.bLower || stored.bUpper || stored.bDigits || stored.bSymbols;
    // A stored set whose length is not a number (atoi gives 0) or that has no class is dropped
    // whole rather than repaired field by field.
    if (stored.nLength < g_nPasswordMinLength || stored.nLength > g_nPasswordMaxLength ||
        !bAnyClass)
        return r;
    return stored;
}

void g_f_SavePasswordRules(const SvhPasswordRules& oRules)
{
    Strata::CTcpDataTreeItem oConf;
    oConf.SetName("PasswordRules");
    oConf.SetChildText("length", std::to_string(oRules.nLength));
    oConf.SetChildText("lower", oRules.bLower ? "1" : "0");
    oConf.SetChildText("upper", oRules.bUpper ? "1" : "0");
    oConf.SetChildText("digits", oRules.bDigits ? "1" : "0");
    oConf.SetChildText("symbols", oRules.bSymbols ? "1" : "0");
    // Each class is written as the text 1 or 0, the form that g_f_LoadPasswordRules compares
    // against.
    SetConf(kConfKey, oConf);
}
