#pragma once
// The field values of add and edit (--field NAME=VALUE and --fields-json), taken as the
// editor's boxes would take them: only the fields the type's editor has, a card's masked
// boxes filled digit by digit, a birthday as the date picker writes it.
#include <string>
#include <utility>
#include <vector>

struct SvhRowType;

class CvhCliFields {
public:
    using Values_t = std::vector<std::pair<std::string, std::string>>;

    // The --field assignments as name and value, split at the first "=". Raises
    // CvhCliError for a malformed one (no "=" or no name).
    static Values_t Split(const std::vector<std::string>& vAssignments);

    // Checks every value for the type. Raises CvhCliError for a field the type's editor
    // does not have, a field given twice, or a value its box would not take.
    CvhCliFields(const SvhRowType& oType, const Values_t& vGiven);

    // Field name and value, in the order given.
    const Values_t& Values() const { return m_vValues; }

    // A masked box's text for a value: the mask with its "#" filled by the value's digits
    // when the value is just the digits, or the value when it already has the mask's
    // form; empty stays empty. False for anything else.
    static bool FitMask(const std::string& sMask, const std::string& sValue, std::string* pOut);

private:
    Values_t m_vValues;
};
