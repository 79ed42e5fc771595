#pragma once
// How hard a password is to guess, as the hint under the access record's password box
// tells it.
#include <string>

// 0 (very weak) to 4 (very strong), from zxcvbn's estimate of the bits an attacker must
// guess: below 28, 36, 60 and 90 bits the levels 0 to 3, else 4. An empty password is 0.
int g_f_PasswordStrength(const std::string& sPassword);
// The text key of a level: "lbl-pw-strength-0" ... "lbl-pw-strength-4".
std::string g_f_PasswordStrengthKey(int nLevel);
