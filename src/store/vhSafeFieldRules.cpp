/*
 * Validates what the user typed for a new safe or a new password, and builds the message for the
 * first field that fails, in the user's language. The checks trim their arguments in place, so
 * callers go on with the trimmed values. Each check stops at its first problem and returns it, and
 * a default SvhFieldProblem means everything passed.
 */
#include "store/vhSafeFieldRules.h"

#include "store/vhGlobals.h"
#include "store/vhSafeKeys.h"
#include "strata/TextUtil.h"

namespace {
SvhFieldProblem Problem(EvhSafeField eField, const std::string& sMessage)
{
    SvhFieldProblem p;
    p.eField = eField;
    p.sMessage = sMessage;
    return p;
}

SvhFieldProblem TooShort(EvhSafeField eField)
{
    // The minimum length, 3, fills the message's placeholder.
    return Problem(eField, g_f_TextWith("msg-Check-passwd", std::to_string(kMinPasswordLength)));
}
}  // namespace

std::string g_f_TextWith(const std::string& sKey, const std::string& sArg)
{
    std::string s = g_f_TextUtf8(sKey);
    // Only the first "%s" is replaced, and "%d" only when there is no "%s"; a text with neither
    // comes back unchanged.
    size_t nPos = s.find("%s");
    if (nPos == std::string::npos)
        nPos = s.find("%d");
    if (nPos != std::string::npos)
        s.replace(nPos, 2, sArg);
    return s;
}

size_t g_f_CountChars(const std::string& sText)
{
    size_t n = 0;
    for (unsigned char c : sText)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

SvhFieldProblem g_f_CheckNewSafeFields(SvhSafeFields& oFields)
{
    const struct {
        std::string* psValue;
        EvhSafeField eField;
        const char* szLabel;
    } required[] = {{&oFields.sName, EvhSafeField::Name, "lbl-safe-name"},
                    {&oFields.sOwner, EvhSafeField::Owner, "lbl-safe-owner"},
                    {&oFields.sEmail, EvhSafeField::Email, "lbl-Email"},
                    {&oFields.sPassword, EvhSafeField::Password, "lbl-Passwd"},
                    {&oFields.sHint, EvhSafeField::Hint, "lbl-Passwd-Hint"}};
    // Blanks and line breaks at either end are never part of what the user meant.
    for (const auto& r : required)
        Strata::Trim(*r.psValue, " \t\r\n");
    // The empty checks run only after every field was trimmed, and in array order, so a name of
    // only blanks is reported before a missing owner.
    for (const auto& r : required)
        if (r.psValue->empty())
            return Problem(r.eField, g_f_TextWith("msg-Fill-field", g_f_TextUtf8(r.szLabel)));
    if (g_f_CountChars(oFields.sPassword) < kMinPasswordLength)
        return TooShort(EvhSafeField::Password);
    if (!Strata::IsValidEmail(oFields.sEmail))
        return Problem(EvhSafeField::Email, g_f_TextUtf8("msg-need-check-email"));
    return SvhFieldProblem();
}

SvhFieldProblem g_f_CheckNewPassword(std::string& sPassword, std::string& sHint)
{
    // Only the end of the password is cut, so leading blanks stay part of the password that is
    // checked and handed back.
    sPassword = g_f_TrimPassword(sPassword);
    if (g_f_CountChars(sPassword) < kMinPasswordLength)
        return TooShort(EvhSafeField::Password);
    Strata::Trim(sHint);
    if (sHint.empty())
        return Problem(EvhSafeField::Hint,
                       g_f_TextWith("msg-Fill-field", g_f_TextUtf8("lbl-Passwd-Hint")));
    return SvhFieldProblem();
}
