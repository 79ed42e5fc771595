#pragma once
// One JSON object, built key by key in the order given and written as one line. Texts
// are UTF-8: valid sequences pass through, quotes, backslashes and control characters
// are escaped, and bytes that are not valid UTF-8 become U+FFFD, so that the output is
// valid JSON whatever a safe holds.
#include <cstdint>
#include <string>
#include <vector>

class CvhCliJson {
public:
    CvhCliJson& Add(const std::string& sKey, const std::string& sValue);
    CvhCliJson& AddNumber(const std::string& sKey, int64_t nValue);
    CvhCliJson& AddBool(const std::string& sKey, bool bValue);
    CvhCliJson& AddArray(const std::string& sKey, const std::vector<std::string>& vValues);
    CvhCliJson& AddObject(const std::string& sKey, const CvhCliJson& oValue);

    // The object: "{" + members + "}".
    std::string Text() const;
    // Writes the object and a line feed to standard output.
    void Print() const;

    // A JSON string literal of a UTF-8 text.
    static std::string Quote(const std::string& sText);

private:
    void Key(const std::string& sKey);
    std::string m_sMembers;
};
