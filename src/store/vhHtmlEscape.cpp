/*
 * Escapes text for HTML by copying it and replacing & < > " with entities, and ' as well when
 * asked.
 */
#include "store/vhHtmlEscape.h"

std::string g_f_EscapeHtml(const std::string& sText, bool bApostrophe)
{
    std::string sOut;
    sOut.reserve(sText.size());
    // Works on bytes: UTF-8 multibyte sequences never contain these ASCII values, so non-ASCII
    // characters pass through unchanged.
    for (const char c : sText) {
        switch (c) {
            case '&':
                sOut += "&amp;";
                break;
            case '<':
                sOut += "&lt;";
                break;
            case '>':
                sOut += "&gt;";
                break;
            case '"':
                sOut += "&quot;";
                break;
            case '\'':
                if (bApostrophe)
                    sOut += "&#39;";
                else
                    sOut += c;
                break;
            default:
                sOut += c;
        }
    }
    return sOut;
}
