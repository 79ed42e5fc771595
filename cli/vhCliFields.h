#pragma once
// The --field NAME=VALUE arguments of add and edit, taken as the editor's boxes would take
// them: only the fields the type's editor has, a card's masked boxes filled digit by
// digit, a birthday as the date picker writes it.
#include <string>
#include <utility>
#include <vector>

struct SvhRowType;

class CvhCliFields {
public:
    // Splits and checks every assignment for the type. Raises CvhCliError for a malformed
    // assignment (no "=" or no name), a field the type's editor does not have, a field
    // given twice, or a value its box would not take.
    CvhCliFields(const SvhRowType& oType, const std::vector<std::string>& vAssignments);

    // Field name and value, in the order given.
    const std::vector<std::pair<std::string, std::string>>& Values() const { return m_vValues; }

    // A masked box's text for a value: the mask with its "#" filled by the value's digits
    // when the value is just the digits, or the value when it already has the mask's
    // form; empty stays empty. False for anything else.
    static bool FitMask(const std::string& sMask, const std::string& sValue, std::string* pOut);

private:
    std::vector<std::pair<std::string, std::string>> m_vValues;
};
