// The password generator: what it makes of each set of rules, and the rules a safe keeps.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "OpenSafeFixture.h"
#include "store/vhExStd.h"
#include "store/vhPasswordGen.h"
#include "store/vhPasswordStrength.h"

namespace {

struct SClasses {
    bool bLower = false, bUpper = false, bDigits = false, bSymbols = false, bOther = false;
};

// Sorts each byte into the first class that claims it, testing lower, upper, digit and punctuation
// in that order. The cast to unsigned char keeps bytes above 127 from reaching the ctype functions
// as negative values, which they do not accept. bOther catches any byte outside the four classes,
// such as a blank or a control byte.
SClasses ClassesIn(const std::string& s)
{
    SClasses c;
    for (unsigned char ch : s) {
        if (std::islower(ch))
            c.bLower = true;
        else if (std::isupper(ch))
            c.bUpper = true;
        else if (std::isdigit(ch))
            c.bDigits = true;
        else if (std::ispunct(ch))
            c.bSymbols = true;
        else
            c.bOther = true;
    }
    return c;
}

TEST(PasswordGenTest, EachRuleGivesItsLengthAndExactlyItsClasses)
{
    // Fields in order: length, lower, upper, digits, symbols. The 4-character case with all four
    // classes needs exactly one of each. 128 is the longest length accepted, as the refusals below
    // show.
    const SvhPasswordRules cases[] = {
        {4, true, true, true, true},    {16, true, false, false, false},
        {8, false, true, false, false}, {12, false, false, true, false},
        {5, false, false, false, true}, {128, true, true, true, false},
        {20, false, true, true, true},
    };
    for (const SvhPasswordRules& r : cases) {
        // Several draws: a class that shows up only by chance would be missed sometimes.
        for (int i = 0; i < 20; ++i) {
            const std::string s = g_f_GeneratePassword(r);
            // A wrong length stops this rule's draws at once, since the class checks would mean
            // little on a string of the wrong size.
            ASSERT_EQ(static_cast<int>(s.size()), r.nLength);
            const SClasses c = ClassesIn(s);
            EXPECT_EQ(c.bLower, r.bLower) << s;
            EXPECT_EQ(c.bUpper, r.bUpper) << s;
            EXPECT_EQ(c.bDigits, r.bDigits) << s;
            EXPECT_EQ(c.bSymbols, r.bSymbols) << s;
            // Exactly its classes: a chosen class must show up in each of the 20 draws, and an
            // unchosen one never.
            EXPECT_FALSE(c.bOther) << s;
        }
    }
}

TEST(PasswordGenTest, DrawsDifferAndCoverTheAlphabet)
{
    // 128 digits per draw gives 1280 digits over ten draws, so a digit missing from all of them
    // points to a short or skewed alphabet and not to chance.
    SvhPasswordRules r{128, false, false, true, false};
    std::set<std::string> seen;
    std::set<char> digits;
    for (int i = 0; i < 10; ++i) {
        const std::string s = g_f_GeneratePassword(r);
        seen.insert(s);
        digits.insert(s.begin(), s.end());
    }
    // Ten distinct strings means no two draws repeat, and ten distinct characters means every
    // digit 0 to 9 was used.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(digits.size(), 10u);
}

TEST(PasswordGenTest, ImpossibleRulesAreRefused)
{
    const struct {
        SvhPasswordRules r;
        const char* szMessage;
    } cases[] = {
        {{3, true, true, true, true}, "password length out of range"},
        {{129, true, false, false, false}, "password length out of range"},
        {{16, false, false, false, false}, "no character class chosen"},
    };
    // Each refusal must throw vhExStd with its own message. Reaching ADD_FAILURE means the rules
    // were accepted.
    for (const auto& k : cases) {
        try {
            g_f_GeneratePassword(k.r);
            ADD_FAILURE() << k.szMessage;
        } catch (const vhExStd& e) {
            EXPECT_STREQ(e.what(), k.szMessage);
        }
    }
}

TEST(PasswordStrengthTest, LevelsRiseWithTheGuessingEffort)
{
    EXPECT_EQ(g_f_PasswordStrength(""), 0);
    EXPECT_EQ(g_f_PasswordStrength("password"), 0);
    // What the generator makes by default is as strong as the hint can say.
    EXPECT_EQ(g_f_PasswordStrength(g_f_GeneratePassword({24, true, true, true, true})), 4);
    EXPECT_LE(g_f_PasswordStrength("qwerty123"), g_f_PasswordStrength("k7#Qz!pW2v"));
    // A level above 4 still maps to the key of level 4, so 9 yields lbl-pw-strength-4.
    EXPECT_EQ(g_f_PasswordStrengthKey(9), "lbl-pw-strength-4");
}

class PasswordRulesTest : public vhtest::OpenSafeTest {};

TEST_F(PasswordRulesTest, RulesAreKeptPerSafeAndBadOnesFallBack)
{
    // Default-constructed rules are what a new safe loads before anything is saved.
    const SvhPasswordRules def;
    EXPECT_EQ(g_f_LoadPasswordRules().nLength, def.nLength);

    g_f_SavePasswordRules({24, false, true, true, true});
    const SvhPasswordRules r = g_f_LoadPasswordRules();
    EXPECT_EQ(r.nLength, 24);
    EXPECT_FALSE(r.bLower);
    EXPECT_TRUE(r.bUpper && r.bDigits && r.bSymbols);

    // Rules with no class chosen are not loaded as saved: the load falls back with lowercase on.
    g_f_SavePasswordRules({24, false, false, false, false});
    EXPECT_TRUE(g_f_LoadPasswordRules().bLower);
}

}  // namespace
