/*
 * Builds JSON objects as text. Each Add call writes a comma when needed, the quoted key and the
 * value into m_sMembers, and Text wraps them in braces. Objects nest by passing one builder to
 * another's AddObject.
 */
#include "cli/vhCliJson.h"

#include <cstdio>
#include <iostream>

#include "cli/vhCliText.h"

std::string CvhCliJson::Quote(const std::string& sText)
{
    std::string out;
    out.reserve(sText.size() + 2);
    out += '"';
    for (size_t i = 0; i < sText.size();) {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        if (c >= 0x80) {
            const size_t nLen = g_f_CliUtf8Length(sText, i);
            if (nLen) {
                out.append(sText, i, nLen);
                i += nLen;
            } else {
                out += "\\ufffd";
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

void CvhCliJson::Key(const std::string& sKey)
{
    // The separator goes only before the second and later members, so a builder with no members
    // prints {}.
    if (!m_sMembers.empty())
        m_sMembers += ", ";
    m_sMembers += Quote(sKey);
    m_sMembers += ": ";
}

CvhCliJson& CvhCliJson::Add(const std::string& sKey, const std::string& sValue)
{
    Key(sKey);
    m_sMembers += Quote(sValue);
    return *this;
}

CvhCliJson& CvhCliJson::AddNumber(const std::string& sKey, int64_t nValue)
{
    Key(sKey);
    m_sMembers += std::to_string(nValue);
    return *this;
}

CvhCliJson& CvhCliJson::AddBool(const std::string& sKey, bool bValue)
{
    Key(sKey);
    m_sMembers += bValue ? "true" : "false";
    return *this;
}

CvhCliJson& CvhCliJson::AddArray(const std::string& sKey, const std::vector<std::string>& vValues)
{
    Key(sKey);
    m_sMembers += '[';
    // Every element is written as a quoted string; an empty vector gives [].
    for (size_t i = 0; i < vValues.size(); ++i) {
        if (i)
            m_sMembers += ", ";
        m_sMembers += Quote(vValues[i]);
    }
    m_sMembers += ']';
    return *this;
}

CvhCliJson& CvhCliJson::AddObject(const std::string& sKey, const CvhCliJson& oValue)
{
    Key(sKey);
    m_sMembers += oValue.Text();
    return *this;
}

std::string CvhCliJson::Text() const
{
    return "{" + m_sMembers + "}";
}

void CvhCliJson::Print() const
{
    std::cout << Text() << '\n';
}
