#pragma once
// Escaping of text that goes into HTML pages: values from records and safes are text,
// never markup.
#include <string>

// Replaces & < > " by their entities, and ' too when bApostrophe is set (needed where the
// text may stand in a single-quoted attribute).
std::string g_f_EscapeHtml(const std::string& sText, bool bApostrophe = true);
