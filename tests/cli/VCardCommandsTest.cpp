// export-vcard and import-vcard: contacts carried to another safe and back by a .vcf file,
// cards of other programs taken in with what we do not map kept for the next export.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

class VCardCommands : public CliTest {
protected:
    void WriteFile(const std::string& sPath, const std::string& sText)
    {
        std::ofstream(sPath, std::ios::binary) << sText;
    }
};

TEST_F(VCardCommands, ContactsTravelToAnotherSafeAndUpdateByUid)
{
    CreateSafe("Home");
    CreateSafe("Other");
    const std::string sAnn =
        AddRecord("Home", {"Contact", "--field", "FirstName=Анна", "--field", "LastName=Lee",
                           "--field", "PhoneMobil=+1 555", "--field",
                           "AddressCityWork=Springfield, IL", "--field", "note=two\nlines"});
    const std::string sNote = AddRecord("Home", {"Note", "--header", "Loan"});
    const std::string sFile = (m_dir / "ann.vcf").string();

    // Only contacts go into a card; nothing is written for a refused list.
    EXPECT_EQ(RunWithPassword({"export-vcard", "Home", sAnn, sNote, "--out", sFile}).nExit, 1);
    EXPECT_FALSE(std::filesystem::exists(sFile));

    const CliResult out = RunWithPassword({"export-vcard", "Home", "--out", sFile});
    ASSERT_EQ(out.nExit, 0) << out;
    EXPECT_EQ(out.Object()["contacts"].n, 1);
    const std::string sText = ReadFile(sFile);
    EXPECT_NE(sText.find("UID:" + sAnn + "\r\n"), std::string::npos) << sText;

    const CliResult in = RunWithPassword({"import-vcard", "Other", sFile});
    ASSERT_EQ(in.nExit, 0) << in;
    EXPECT_EQ(in.Object()["imported"].n, 1);
    auto shown = Show("Other", sAnn);
    EXPECT_EQ(shown["row_header"].s, "Анна  Lee");
    EXPECT_EQ(shown["fields"]["PhoneMobil"].s, "+1 555");
    EXPECT_EQ(shown["fields"]["AddressCityWork"].s, "Springfield, IL");
    EXPECT_EQ(shown["fields"]["note"].s, "two\nlines");

    // The same card changed elsewhere updates that contact instead of adding one.
    std::string sChanged = sText;
    sChanged.replace(sChanged.find("+1 555"), 6, "+1 777");
    WriteFile(sFile, sChanged);
    ASSERT_EQ(RunWithPassword({"import-vcard", "Other", sFile}).nExit, 0);
    EXPECT_EQ(Headers({"list", "Other"}).size(), 1u);
    EXPECT_EQ(Show("Other", sAnn)["fields"]["PhoneMobil"].s, "+1 777");
}

TEST_F(VCardCommands, AForeignCardKeepsWhatWeDoNotMap)
{
    CreateSafe("Home");
    const std::string sFile = (m_dir / "phone.vcf").string();
    WriteFile(sFile,
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Roe\r\nN:Roe;Bob;;;\r\n"
              "X-SOCIALPROFILE;TYPE=twitter:https://twitter.example/bob\r\n"
              "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Poe;Cy;;;\r\nEND:VCARD\r\n");
    EXPECT_EQ(RunWithPassword({"import-vcard", "Home", sFile, "--category", "nope"}).nExit, 1);
    const CliResult in =
        RunWithPassword({"import-vcard", "Home", sFile, "--category", "Contacts-work"});
    ASSERT_EQ(in.nExit, 0) << in;
    EXPECT_EQ(in.Object()["imported"].n, 2);
    EXPECT_EQ(Headers({"list", "Home", "--category", "Contacts-work"}).size(), 2u);

    const std::string sOut = (m_dir / "back.vcf").string();
    const CliResult out =
        RunWithPassword({"export-vcard", "Home", "--out", sOut, "--vcard-version", "4.0"});
    ASSERT_EQ(out.nExit, 0) << out;
    EXPECT_EQ(out.Object()["contacts"].n, 2);
    const std::string sBack = ReadFile(sOut);
    EXPECT_NE(sBack.find("\r\nX-SOCIALPROFILE;TYPE=twitter:https://twitter.example/bob\r\n"),
              std::string::npos)
        << sBack;
    EXPECT_NE(sBack.find("VERSION:4.0"), std::string::npos);
}

// A UID is only a hint: it never turns another kind of record into a contact, and two cards
// of one file with the same UID stay two contacts.
TEST_F(VCardCommands, AUidNeverTakesOverAnotherRecord)
{
    CreateSafe("Home");
    const std::string sNote = AddRecord("Home", {"Note", "--header", "Loan"});
    const std::string sFile = (m_dir / "odd.vcf").string();
    WriteFile(sFile, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + sNote +
                         "\r\nN:Roe;Bob;;;\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nN:Poe;Cy;;;\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nN:Doe;Di;;;\r\nEND:VCARD\r\n");
    const CliResult in = RunWithPassword({"import-vcard", "Home", sFile});
    ASSERT_EQ(in.nExit, 0) << in;
    EXPECT_EQ(in.Object()["imported"].n, 3);
    EXPECT_EQ(Show("Home", sNote)["row_type_name"].s, "Note");
    EXPECT_EQ(Show("Home", sNote)["row_header"].s, "Loan");
    EXPECT_EQ(Headers({"list", "Home"}).size(), 4u);
}

}  // namespace
}  // namespace vhtest
