// Input a script or a user gets wrong: a clear one-line message, exit 1 (2 for a usage
// error, followed by the usage), and the safe as it was.
#include <gtest/gtest.h>

#include "CliFixture.h"

namespace vhtest {
namespace {

class BadInput : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        CreateSafe();
        m_sGuid = AddRecord("Home", {"Note", "--header", "Kept"});
    }
    std::string m_sGuid;
};

TEST_F(BadInput, IsRefusedWithOneLineAndChangesNothing)
{
    struct Case {
        std::vector<std::string> vArgs;  // "GUID" stands for the stored record's guid
        std::string sStdin;
        std::string sMessage;  // the whole of stderr after "varnholt-cli: "
    } cases[] = {
        {{"list", "Nope"}, "", "unknown safe 'Nope' (see: varnholt-cli safes)"},
        {{"add", "Home", "Note", "--header", "x"}, "wrong\n", "Incorrect password."},
        {{"add", "Home", "Note", "--header", "x"}, "   \n", "Enter the password"},
        {{"add", "Home", "Note", "--header", "x"}, "", "standard input ended before the password"},
        {{"add", "Home", "Contact", "--field", "LastName=Lee"},
         "",
         "Please fill in the field 'First name'."},
        {{"add", "Home", "Note", "--header", " \t "}, "", "Please fill in the field 'Title'."},
        {{"edit", "Home", "GUID", "--header", ""}, "", "Please fill in the field 'Title'."},
        {{"add", "Home", "Recipe"},
         "",
         "Unknown Row Type Recipe (types: Note, Contact, Url, Ccard)"},
        {{"add", "Home", "Note", "--header", "x", "--field", "note"},
         "",
         "malformed --field 'note': expected NAME=VALUE"},
        {{"add", "Home", "Note", "--header", "x", "--field", "=x"},
         "",
         "malformed --field '=x': expected NAME=VALUE"},
        {{"add", "Home", "Note", "--header", "x", "--field", "color=red"},
         "",
         "a Note has no field 'color' (fields: note)"},
        {{"add", "Home", "Ccard", "--header", "x", "--field", "CardNum=1234"},
         "",
         "field 'CardNum' takes the form ####-####-####-#### (# a digit), not '1234'"},
        {{"add", "Home", "Contact", "--field", "FirstName=A", "--field", "birthday=1970-02-30"},
         "",
         "field 'birthday' takes a date such as 1970-05-17, not '1970-02-30'"},
        {{"add", "Home", "Note", "--header", "x", "--category", "0-deleted"},
         "",
         "unknown category '0-deleted' (see: varnholt-cli categories)"},
        {{"edit", "Home", "1.2.3", "--header", "x"}, "", "unknown record '1.2.3'"},
        {{"edit", "Home", "GUID", "--uncategory", "Notes"},
         "",
         "the record is not filed under category 'Notes'"},
        {{"delete", "Home", "GUID", "1.2.3"}, "", "unknown record '1.2.3'"},
        {{"list", "Home", "--search", "\"open"}, "", "malformed MATCH expression: [\"open*]"},
    };
    const auto before = SafeFiles();
    for (Case c : cases) {
        for (std::string& a : c.vArgs)
            if (a == "GUID")
                a = m_sGuid;
        const std::string sStdin =
            c.sStdin.empty() && c.sMessage.find("standard input") == std::string::npos
                ? std::string(kPassword) + "\n"
                : c.sStdin;
        const CliResult r = Run(c.vArgs, sStdin);
        EXPECT_EQ(r.nExit, 1) << c.sMessage << "\n" << r;
        EXPECT_EQ(r.sErr, "varnholt-cli: " + c.sMessage + "\n");
        EXPECT_EQ(r.sOut, "") << c.sMessage;
    }
    EXPECT_EQ(SafeFiles(), before);
    EXPECT_EQ(Headers({"list", "Home"}), std::vector<std::string>{"Kept"});
}

TEST_F(BadInput, UsageErrorsExitWithTwoAndShowTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"lst", "Home"},
        {"list"},
        {"show", "Home"},
        {"show", "Home", "a", "b"},
        {"list", "Home", "--frob"},
        {"list", "Home", "--password", "secret"},  // passwords never come from the command line
        {"list", "Home", "--limit", "x"},
        {"list", "Home", "--asc", "--desc"},
        {"list", "Home", "--trash", "--category", "Notes"},
        {"list", "Home", "--sort", "sha1"},
        {"add", "Home", "Note", "--field"},
        {"add", "Home", "Note", "--header", "a", "--header", "b"},
        {"category", "Home", "move", "Notes"},
        {"category", "Home", "delete", "Notes", "extra"},
    };
    const auto before = SafeFiles();
    for (const auto& args : cases) {
        std::string sArgs;
        for (const std::string& a : args)
            sArgs += a + " ";
        const CliResult r = Run(args, std::string(kPassword) + "\n");
        EXPECT_EQ(r.nExit, 2) << sArgs << "\n" << r;
        EXPECT_EQ(r.sErr.rfind("varnholt-cli: ", 0), 0u) << sArgs;
        EXPECT_NE(r.sErr.find("\nusage: varnholt-cli [--home DIR] "), std::string::npos) << sArgs;
        EXPECT_EQ(r.sOut, "") << sArgs;
    }
    EXPECT_EQ(SafeFiles(), before);

    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.nExit, 0);
    EXPECT_NE(help.sOut.find("restore-history SAFE ENTRY_GUID"), std::string::npos);
}

}  // namespace
}  // namespace vhtest
