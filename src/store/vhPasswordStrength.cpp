/*
 * Rates a password 0 to 4 from zxcvbn's entropy estimate and maps a level to its text key.
 */
#include "store/vhPasswordStrength.h"

#include <zxcvbn.h>

#include <algorithm>

int g_f_PasswordStrength(const std::string& sPassword)
{
    if (sPassword.empty())
        return 0;
    // The text is cut at a NUL byte, which no typed password holds.
    const double dBits = ZxcvbnMatch(sPassword.c_str(), nullptr, nullptr);
    const double kLevels[] = {28, 36, 60, 90};
    int n = 0;
    // n counts the thresholds reached: 40 bits passes 28 and 36 but not 60, which gives 2.
    while (n < 4 && dBits >= kLevels[n])
        ++n;
    return n;
}

std::string g_f_PasswordStrengthKey(int nLevel)
{
    static const char* const kKeys[] = {"lbl-pw-strength-0", "lbl-pw-strength-1",
                                        "lbl-pw-strength-2", "lbl-pw-strength-3",
                                        "lbl-pw-strength-4"};
    // An out-of-range level is clamped, so -1 gives the key for 0.
    return kKeys[std::max(0, std::min(4, nLevel))];
}
