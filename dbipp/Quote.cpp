/*
 * Turns a value into a quoted SQL literal, trimming blanks and doubling quotes.
 */
#include "dbipp/Quote.h"

namespace DBIpp {

std::string Quote(const std::string& sValue)
{
    static const char s_szBlanks[] = " \t\r\n";
    const size_t nFirst = sValue.find_first_not_of(s_szBlanks);
    std::string sOut;
    sOut.reserve(sValue.size() + 2);
    sOut += '\'';
    // All-blank or empty input has no first byte and gives just ''; " it's " gives 'it''s'.
    if (nFirst != std::string::npos) {
        const size_t nLast = sValue.find_last_not_of(s_szBlanks);
        for (size_t i = nFirst; i <= nLast; ++i) {
            if (sValue[i] == '\'')
                sOut += '\'';
            sOut += sValue[i];
        }
    }
    sOut += '\'';
    return sOut;
}

}  // namespace DBIpp
