#pragma once
// The checks that the fields of a new safe and a new password pass before anything is
// written. The safe-creation wizard, the password dialog and the command-line companion
// share them, so that a safe is refused for the same reasons, in the same words, wherever
// it is made.
#include <cstddef>
#include <string>

// The smallest password the program accepts, in characters.
constexpr size_t kMinPasswordLength = 3;

enum class EvhSafeField { None, Name, Owner, Email, Email2, Password, Hint };

// What the user typed for a new safe (UTF-8).
struct SvhSafeFields {
    std::string sName;
    std::string sOwner;
    std::string sEmail;
    std::string sEmail2;
    std::string sPassword;
    std::string sHint;
};

// The first field that fails, with the text to show at it in the user's language;
// eField None when everything passed.
struct SvhFieldProblem {
    EvhSafeField eField = EvhSafeField::None;
    std::string sMessage;
    explicit operator bool() const { return eField != EvhSafeField::None; }
};

// Trims blanks and line breaks from both ends of the name, owner, e-mail, password and
// hint (the second address stays as typed and is not checked), then refuses, in this
// order: an empty field ("msg-Fill-field" with its label), a password shorter than
// kMinPasswordLength ("msg-Check-passwd"), an e-mail address that fails the e-mail check
// ("msg-need-check-email").
SvhFieldProblem g_f_CheckNewSafeFields(SvhSafeFields& oFields);

// The password dialog's check: the password trimmed at its end must have at least
// kMinPasswordLength characters, the hint trimmed at both ends must not be empty.
SvhFieldProblem g_f_CheckNewPassword(std::string& sPassword, std::string& sHint);

// The text of a key with its one "%s" or "%d" replaced by the argument (UTF-8). A
// translation that lacks the placeholder never breaks the message.
std::string g_f_TextWith(const std::string& sKey, const std::string& sArg);

// Characters, not bytes, of a UTF-8 text.
size_t g_f_CountChars(const std::string& sText);
