/*
 * Checks the --field values of a record command against a row type before they reach the store.
 * Split turns NAME=VALUE strings into pairs; the constructor then refuses unknown, header and
 * repeated names, fits masked fields with FitMask and turns a birthday into its ISO form, keeping
 * the pairs in the order given.
 */
#include "cli/vhCliFields.h"

#include "cli/vhCliError.h"
#include "store/vhRecordTypes.h"
#include "strata/Date.h"

namespace {
// A linear search of the type's field table; nullptr when the name is absent.
const SvhRowField* FindField(const SvhRowType& t, const std::string& sName)
{
    for (size_t i = 0; i < t.nFields; ++i)
        if (sName == t.pFields[i].szName)
            return &t.pFields[i];
    return nullptr;
}

// Lists "note" first, then the type's other fields in table order without row_header: fields
// row_header, name, note, phone give "note, name, phone".
std::string FieldNames(const SvhRowType& t)
{
    std::string s = "note";
    for (size_t i = 0; i < t.nFields; ++i) {
        const std::string sName = t.pFields[i].szName;
        if (sName != "row_header" && sName != "note")
            s += ", " + sName;
    }
    return s;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
}  // namespace

// Mask "###-##" (# a digit) takes "12345", filled into "123-45", or "123-45" as it is; "12-345"
// fails. An empty value is accepted as empty.
bool CvhCliFields::FitMask(const std::string& sMask, const std::string& sValue, std::string* pOut)
{
    if (sValue.empty()) {
        *pOut = sValue;
        return true;
    }
    size_t nSlots = 0;
    for (char c : sMask)
        nSlots += c == '#';
    bool bDigitsOnly = true;
    for (char c : sValue)
        bDigitsOnly = bDigitsOnly && IsDigit(c);
    // Only digits, as many as the mask has slots: each digit fills the next slot in order.
    if (bDigitsOnly && sValue.size() == nSlots) {
        std::string s = sMask;
        size_t k = 0;
        for (char& c : s)
            if (c == '#')
                c = sValue[k++];
        *pOut = s;
        return true;
    }
    // Otherwise the value must have the mask's length, a digit at each # and the mask's own
    // character everywhere else.
    if (sValue.size() != sMask.size())
        return false;
    for (size_t i = 0; i < sMask.size(); ++i) {
        if (sMask[i] == '#' ? !IsDigit(sValue[i]) : sValue[i] != sMask[i])
            return false;
    }
    *pOut = sValue;
    return true;
}

CvhCliFields::Values_t CvhCliFields::Split(const std::vector<std::string>& vAssignments)
{
    Values_t v;
    for (const std::string& a : vAssignments) {
        const size_t nEq = a.find('=');
        // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c"; an empty value is
        // allowed, an empty name is not.
        if (nEq == std::string::npos || nEq == 0)
            throw CvhCliError("malformed --field '" + a + "': expected NAME=VALUE");
        v.emplace_back(a.substr(0, nEq), a.substr(nEq + 1));
    }
    return v;
}

CvhCliFields::CvhCliFields(const SvhRowType& oType, const Values_t& vGiven)
{
    for (const auto& given : vGiven) {
        const std::string& sName = given.first;
        std::string sValue = given.second;
        // The header has a box of its own (--header); the photo and the reminder's mark
        // are not typed in.
        const SvhRowField* pField = FindField(oType, sName);
        // "note" is accepted even when the type's table lacks it; row_header is always refused.
        if ((!pField && sName != "note") || sName == "row_header")
            throw CvhCliError("a " + std::string(oType.szName) + " has no field '" + sName +
                              "' (fields: " + FieldNames(oType) + ")");
        // Compared only with the pairs accepted so far, which is enough to catch every repeat.
        for (const auto& v : m_vValues)
            if (v.first == sName)
                throw CvhCliError("field '" + sName + "' given twice");
        if (pField && pField->szMask) {
            std::string sFitted;
            if (!FitMask(pField->szMask, sValue, &sFitted))
                throw CvhCliError("field '" + sName + "' takes the form " + pField->szMask +
                                  " (# a digit), not '" + sValue + "'");
            sValue = sFitted;
        }
        // Applied after any mask, and only to a non-empty value.
        if (sName == "birthday" && !sValue.empty()) {
            Strata::CDate oDate(true);
            // With raising turned off, a bad date makes ParseDate return false, so the message
            // names the field and the value.
            oDate.SetRaise(false);
            if (!oDate.ParseDate(sValue))
                throw CvhCliError("field 'birthday' takes a date such as 1970-05-17, not '" +
                                  sValue + "'");
            sValue = oDate.FormatIso();
        }
        m_vValues.emplace_back(sName, sValue);
    }
}
