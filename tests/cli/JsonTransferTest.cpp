// import-json and export-json: records in and out as one JSON object a line.
#include <gtest/gtest.h>

#include <fstream>

#include "CliFixture.h"

namespace vhtest {
namespace {

// Two safes, so what one exports can be imported into the other and the two exports compared.
class JsonTransfer : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        CreateSafe("Home");
        CreateSafe("Other");
    }
    // Writes sText to a file in the test folder and returns its path; the same name is
    // overwritten, which lets each case reuse bad.jsonl.
    std::string File(const std::string& sName, const std::string& sText)
    {
        const auto p = m_dir / sName;
        std::ofstream(p, std::ios::binary) << sText;
        return p.string();
    }
};

TEST_F(JsonTransfer, ImportedRecordsAreStoredAsAddStoresThemAndRoundTrip)
{
    const std::string sLines =
        R"({"type": "Contact", "fields": {"FirstName": "Ann", "LastName": "Lee", "birthday": "17.05.1970"}, "categories": ["Contacts-work"]})"
        "\n\n"
        R"({"type":"Note","header":"  Caf\u00e9 \"list\" ","fields":{"note":"milk\n\u0431\u0443\u043b\u043a\u0430 \ud83d\ude00"}})"
        "\r\n"
        R"({"type": "Ccard", "header": "Visa", "fields": {"CardNum": "1234567812345678"}, "categories": []})"
        "\n"
        R"({"type": "Url", "header": "Server", "fields": {"host": "example.org"}})";
    CliResult r = RunWithPassword({"import-json", "Home", File("in.jsonl", sLines)});
    ASSERT_EQ(r.nExit, 0) << r;
    // The blank line is not counted as a record.
    EXPECT_EQ(r.Object()["imported"].n, 4);

    r = RunWithPassword({"export-json", "Home"});
    ASSERT_EQ(r.nExit, 0) << r;
    const std::vector<Json> lines = r.Lines();
    ASSERT_EQ(lines.size(), 4u) << r;
    EXPECT_EQ(lines[0]["type"].s, "Contact");
    // A Contact header is built from FirstName and LastName with two spaces between them, and the
    // birthday given as DD.MM.YYYY comes back as YYYY-MM-DD.
    EXPECT_EQ(lines[0]["header"].s, "Ann  Lee");
    EXPECT_EQ(lines[0]["fields"]["birthday"].s, "1970-05-17");
    EXPECT_EQ(lines[0]["categories"].Strings(), std::vector<std::string>{"Contacts-work"});
    // The spaces around the given header are dropped.
    EXPECT_EQ(lines[1]["header"].s, "Caf\xc3\xa9 \"list\"");
    EXPECT_EQ(lines[1]["fields"]["note"].s,
              "milk\n\xd0\xb1\xd1\x83\xd0\xbb\xd0\xba\xd0\xb0 \xf0\x9f\x98\x80");
    // Sixteen card digits come back grouped in fours with dashes.
    EXPECT_EQ(lines[2]["fields"]["CardNum"].s, "1234-5678-1234-5678");
    EXPECT_EQ(lines[3]["fields"]["host"].s, "example.org");

    // The same records in the list and its search.
    EXPECT_EQ(Headers({"list", "Home", "--search", "\xd0\xb1\xd1\x83\xd0\xbb", "--sort", "header", "--asc"}),
              std::vector<std::string>{"Caf\xc3\xa9 \"list\""});
    EXPECT_EQ(Headers({"list", "Home", "--category", "Contacts-work"}),
              std::vector<std::string>{"Ann  Lee"});

    // What export writes, import takes back unchanged.
    r = RunWithPassword({"import-json", "Other", File("out.jsonl", r.sOut)});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["imported"].n, 4);
    const CliResult again = RunWithPassword({"export-json", "Other"});
    ASSERT_EQ(again.nExit, 0) << again;
    // The export of Other must equal the export of Home byte for byte, so import followed by
    // export changes nothing.
    EXPECT_EQ(again.sOut, RunWithPassword({"export-json", "Home"}).sOut);
}

TEST_F(JsonTransfer, AFaultyLineIsNamedAndNothingIsStored)
{
    const std::string sGood = R"({"type": "Note", "header": "Fine"})";
    // Each case pairs one faulty line with a text its error must contain; the whitespace-only
    // header has an empty text, so only the line number is checked.
    struct Case {
        const char* szLine;
        const char* szMessage;
    } cases[] = {
        {R"({"type": "Note", "header": "x")", "expected"},
        {R"({"type": "Note", "header": "x"} extra)", "text after the object"},
        {R"({"header": "x"})", "no \"type\""},
        {R"({"type": "Memo", "header": "x"})", "Unknown Row Type Memo"},
        {R"({"type": "Note", "header": "x", "fields": {"host": "a"}})", "has no field 'host'"},
        {R"({"type": "Note", "header": " "})", ""},
        {R"({"type": "Note", "header": "x", "categories": ["nowhere"]})", "unknown category"},
        {R"({"type": "Note", "header": "x", "categories": ["0-deleted"]})", "unknown category"},
        {R"({"type": "Contact", "header": "Bob", "fields": {"FirstName": "Ann"}})",
         "made from its names"},
        {R"({"type": "Note", "header": "x", "size": 3})", "unknown key 'size'"},
        {R"({"type": "Note", "header": "\ud800"})", "surrogate without its low one"},
        {R"({"type": "Note", "header": "a\u0000b"})", "zero character"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunWithPassword(
            {"import-json", "Home", File("bad.jsonl", sGood + "\n" + c.szLine + "\n" + sGood)});
        EXPECT_EQ(r.nExit, 1) << c.szLine << "\n" << r;
        EXPECT_NE(r.sErr.find("line 2: "), std::string::npos) << c.szLine << "\n" << r;
        EXPECT_NE(r.sErr.find(c.szMessage), std::string::npos) << c.szLine << "\n" << r;
        // A refused import writes nothing to standard output, not even a count.
        EXPECT_EQ(r.sOut, "") << c.szLine;
    }
    // The good first line was not kept in any case: a failing line stops the whole file from being
    // stored.
    EXPECT_TRUE(Headers({"list", "Home"}).empty());
    const CliResult r = RunWithPassword({"import-json", "Home", (m_dir / "missing").string()});
    EXPECT_EQ(r.nExit, 1) << r;
}

}  // namespace
}  // namespace vhtest
