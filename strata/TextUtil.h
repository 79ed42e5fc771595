#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Strata {

// The white space the program trims everywhere.
constexpr const char* kWhiteSpace = " \t\r\n";

// Current UTC time: whole seconds since 1970-01-01 and microseconds (whole
// milliseconds x 1000).
void GetTimeOfDay(int64_t& nSeconds, int64_t& nMicroseconds);

// sPrefix, seconds, ".", milliseconds, ".", a pseudo-random number. Identifiers
// made in the same millisecond differ only by the random number.
std::string UniqueId(const std::string& sPrefix = std::string());

// The first nLen lowercase hexadecimal digits of the MD5 of a fresh UniqueId;
// 0 means 10, more than 32 gives all 32.
std::string MakeId(size_t nLen = 10);

// In place: remove every character of szChars from both ends / one end.
void Trim(std::string& sText, const char* szChars = kWhiteSpace);
void TrimLeft(std::string& sText, const char* szChars = kWhiteSpace);
void TrimRight(std::string& sText, const char* szChars = kWhiteSpace);

void ReplaceChar(std::string& sText, char cFrom, char cTo);
// Replaces each occurrence of sFrom (non-empty) and continues after the inserted text.
void ReplaceAll(std::string& sText, const std::string& sFrom, const std::string& sTo);

// Appends the non-empty pieces between separators to vList.
void Split(const std::string& sText, char cSeparator, std::vector<std::string>& vList);

// RFC 4648 Base64 with "=" padding and no line breaks.
std::string Base64Encode(const void* pData, size_t nLen);
inline std::string Base64Encode(const std::string& sData)
{
    return Base64Encode(sData.data(), sData.size());
}

// Lower-case hexadecimal digits of the bytes, two per byte.
std::string HexEncode(const void* pData, size_t nLen);
inline std::string HexEncode(const std::string& sBytes)
{
    return HexEncode(sBytes.data(), sBytes.size());
}
// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);
// The bytes of an even number of hexadecimal digits of either case into sBytes; false,
// with sBytes empty, for anything else.
bool HexDecode(const std::string& sHex, std::string& sBytes);

// Every byte but the unreserved ones (letters, digits, "-", "_", ".", "~") percent-encoded
// with upper-case digits: a value as it stands, for a form field or one segment of a path.
std::string PercentEncode(const std::string& sValue);

// A form or query value: "&gt;", "&lt;", "&amp;" turned back into their
// characters, then every byte with a meaning in a URL percent-encoded.
std::string UrlEncode(const std::string& sValue);

// Plausibility only: two characters before the at sign, a dot after it and two
// characters after that dot.
bool IsValidEmail(const std::string& sText);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& sText);

}  // namespace Strata
