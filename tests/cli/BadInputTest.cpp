// Input a script or a user gets wrong: a clear one-line message, exit 1 (2 for a usage
// error, followed by the usage), and the safe as it was.
#include <gtest/gtest.h>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

// One Note titled "Kept", so that any change a refused command made would show in the list checked
// at the end.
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
    // An empty sStdin means the password line alone; a leading "PW" stands for the password line
    // followed by the rest of the text.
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
        // Fields as JSON on standard input, after the password.
        {{"add", "Home", "Ccard", "--header", "x", "--fields-json", "-"},
         "PW{\"CardNum\": 1234}",
         "field 'CardNum' in --fields-json needs a string value (line 1, column 13)"},
        {{"edit", "Home", "GUID", "--fields-json", "-"},
         "PW{\"note\": null}",
         "field 'note' in --fields-json needs a string value (line 1, column 10)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{\"note\": \"a\"\n",
         "bad JSON in --fields-json: expected ',' or '}' (line 2, column 1)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW  \n",
         "bad JSON in --fields-json: no JSON object (line 2, column 1)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW[\"note\"]",
         "bad JSON in --fields-json: expected an object '{' (line 1, column 1)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{} {}",
         "bad JSON in --fields-json: unexpected text after the object (line 1, column 4)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{\"note\": \"a\\qb\"}",
         "bad JSON in --fields-json: unknown escape in a string (line 1, column 13)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{\"note\": \"\\ud800x\"}",
         "bad JSON in --fields-json: a \\u escape holds a high surrogate without its low one "
         "(line 1, column 17)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{\"note\": \"a\\u0000b\"}",
         "bad JSON in --fields-json: a \\u0000 escape: a text cannot hold a zero character "
         "(line 1, column 12)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{\"note\": \"tab\there\"}",
         "bad JSON in --fields-json: a control character inside a string must be written as an "
         "escape (line 1, column 14)"},
        {{"add", "Home", "Note", "--header", "x", "--fields-json", "-"},
         "PW{\"color\": \"red\"}",
         "a Note has no field 'color' (fields: note)"},
        {{"add", "Home", "Note", "--header", "x", "--field", "note=a", "--fields-json", "-"},
         "PW{\"note\": \"b\"}",
         "field 'note' given twice"},
    };
    const auto before = SafeFiles();
    // Each case is taken by value, so the GUID placeholder can be replaced without changing the
    // table.
    for (Case c : cases) {
        for (std::string& a : c.vArgs)
            if (a == "GUID")
                a = m_sGuid;
        // The case whose message mentions standard input must receive nothing at all, so it does
        // not get the password line added.
        std::string sStdin =
            c.sStdin.empty() && c.sMessage.find("standard input") == std::string::npos
                ? std::string(kPassword) + "\n"
                : c.sStdin;
        // After the swap the JSON begins on a line of its own, and positions in the messages count
        // within the JSON text: in {"CardNum": 1234} the digit 1 is in column 13.
        if (sStdin.rfind("PW", 0) == 0)
            sStdin.replace(0, 2, std::string(kPassword) + "\n");
        const CliResult r = Run(c.vArgs, sStdin);
        EXPECT_EQ(r.nExit, 1) << c.sMessage << "\n" << r;
        // The whole of stderr is compared, so each message must be a single line with the program
        // prefix.
        EXPECT_EQ(r.sErr, "varnholt-cli: " + c.sMessage + "\n");
        EXPECT_EQ(r.sOut, "") << c.sMessage;
    }
    // The files and the single "Kept" header must be exactly as they were before the loop.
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
        {"backup-tree", "Home"},
        {"restore-tree", "Home"},
        {"add", "Home", "Note", "--header", "x", "--fields-json", "fields.json"},
        // A program folder that is not there is not made.
        {"--home", (m_dir / "missing").string(), "safes"},
        {"--home", (m_home / "base" / "empty1.base").string(), "safes"},
    };
    const auto before = SafeFiles();
    // Every case also gets the password, so that a refusal cannot come from a missing password.
    for (const auto& args : cases) {
        std::string sArgs;
        // sArgs is used only to label failures.
        for (const std::string& a : args)
            sArgs += a + " ";
        const CliResult r = Run(args, std::string(kPassword) + "\n");
        EXPECT_EQ(r.nExit, 2) << sArgs << "\n" << r;
        EXPECT_EQ(r.sErr.rfind("varnholt-cli: ", 0), 0u) << sArgs;
        // After its one-line message, stderr has to carry the usage text.
        EXPECT_NE(r.sErr.find("\nusage: varnholt-cli [--home DIR] "), std::string::npos) << sArgs;
        EXPECT_EQ(r.sOut, "") << sArgs;
    }
    EXPECT_EQ(SafeFiles(), before);
    // The refused run must not have created the --home folder that did not exist.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));

    // An explicit --help is not an error: it exits 0 and prints the usage to stdout.
    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.nExit, 0);
    EXPECT_NE(help.sOut.find("restore-history SAFE ENTRY_GUID"), std::string::npos);
}

TEST_F(BadInput, AStoreFailureIsTheOneErrorLine)
{
    // A database the engine cannot read: the store's own message is the command's error.
    const std::string sDbguid = Run({"safes"}).Object()["dbguid"].s;
    // The safes command gives the dbguid that names the database file, which is then overwritten
    // with 4096 bytes of "x" that the store cannot open.
    std::ofstream(m_home / "base" / (sDbguid + ".base"), std::ios::binary | std::ios::trunc)
        << std::string(4096, 'x');
    const CliResult r = RunWithPassword({"list", "Home"});
    EXPECT_EQ(r.nExit, 1) << r;
    EXPECT_EQ(r.sErr.rfind("varnholt-cli: ", 0), 0u) << r;
    EXPECT_NE(r.sErr.find("file is encrypted or is not a database"), std::string::npos) << r;
    // The only newline is the last character, so the store's message reaches the user as one line.
    EXPECT_EQ(r.sErr.find('\n'), r.sErr.size() - 1) << r;
    EXPECT_EQ(r.sOut, "");
}

}  // namespace
}  // namespace vhtest
