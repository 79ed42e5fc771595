#pragma once
// Byte-level text helpers of the command line's output.
#include <cstddef>
#include <string>

// The length of the well-formed UTF-8 sequence at s[i] (its lead byte >= 0x80), or 0 when
// there is none: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t g_f_CliUtf8Length(const std::string& s, size_t i);

// The text with everything a terminal would act on written out, so that whatever a file
// holds, showing it cannot move the cursor, clear the screen or hide what follows: control
// characters other than tab and line feed (U+0000 to U+001F, U+007F, and U+0080 to U+009F)
// and bytes that are not well-formed UTF-8 become "\xNN" (one per byte), a backslash
// becomes "\\" so that the form stays unambiguous. Everything else passes as it is.
std::string g_f_CliEscapeControls(const std::string& sText);
