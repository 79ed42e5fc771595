#pragma once

#include <string>

namespace DBIpp {

// The value as an SQL string literal, for SQL text that callers assemble: blanks
// (space, tab, CR, LF) trimmed at both ends, enclosed in single quotes, each
// single quote doubled, every other byte unchanged (backslashes are not special
// in SQL). Values from the user or another system never reach SQL text without it.
std::string Quote(const std::string& sValue);

}  // namespace DBIpp
