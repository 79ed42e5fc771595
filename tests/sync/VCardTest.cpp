// vCard text in and out of contact fields: what other programs write is read into the
// right fields, what we write reads back the same, and what we do not map survives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhVCard.h"

using Strata::CTcpDataTreeItem;

namespace {

// Wraps sBody in the BEGIN, VERSION and END lines with CRLF endings, adding nothing between the
// body and END, so each body line must carry its own "\r\n". For example, Card("FN:x\r\n") gives
// "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\nEND:VCARD\r\n".
std::string Card(const std::string& sBody, const std::string& sVersion = "3.0")
{
    return "BEGIN:VCARD\r\nVERSION:" + sVersion + "\r\n" + sBody + "END:VCARD\r\n";
}

// The fields of the only card of the text.
const CTcpDataTreeItem& Fields(const std::string& sText, CTcpDataTreeItem& oCards)
{
    // EXPECT rather than ASSERT, so a count other than 1 is recorded and the lookup still runs.
    // The text is printed with the failure so the failing input can be seen.
    EXPECT_EQ(g_f_VCard_Read(sText, oCards), 1) << sText;
    // Static so that the reference returned when no card was read outlives this call.
    static CTcpDataTreeItem s_oEmpty;
    const CTcpDataTreeItem* pCard = oCards.FindChild("Card");
    // A found card is assumed to hold a row_data_tree child; that child is dereferenced without a
    // check.
    return pCard ? *pCard->FindChild("row_data_tree") : s_oEmpty;
}

// One read case: name becomes the test's name, text is the whole vCard text, and fields lists the
// field names with their expected values. Fields that are not listed are not checked.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<std::pair<const char*, std::string>> fields;
};

class VCardReadTest : public ::testing::TestWithParam<ReadCase> {};

// Compares only the listed fields, each failure labelled with its field name.
TEST_P(VCardReadTest, FillsTheFields)
{
    CTcpDataTreeItem oCards;
    const CTcpDataTreeItem& oFields = Fields(GetParam().text, oCards);
    for (const auto& f : GetParam().fields)
        EXPECT_EQ(oFields.GetChildText(f.first), f.second) << f.first;
}

// The TYPE values are matched without regard to case. A fax marked work goes to FaxWork, while a
// bare FAX goes to FaxHome, and a TEL or EMAIL with no type goes to Phone or Email. In FoldedLines
// each fold drops the CRLF and one leading space or tab, so "one " + "two" + "three" reads as "one
// twothree". In EmptyPropertiesTakeNoPlace, empty TEL, ADR, ORG and EMAIL lines neither fill a
// field nor land in vcard-extra.
const ReadCase kReadCases[] = {
    {"NameParts",
     Card("FN:Ann B Lee\r\nN:Lee;Ann;B;Dr.;Jr.\r\n"),
     {{"FirstName", "Ann"}, {"MiddleName", "B"}, {"LastName", "Lee"}}},
    {"FullNameOnly", Card("FN:Acme Ltd\r\n"), {{"FirstName", "Acme Ltd"}, {"LastName", ""}}},
    {"PhonesByType",
     Card("TEL;TYPE=CELL:+1 1\r\nTEL;TYPE=HOME,VOICE:2\r\nTEL;TYPE=WORK:3\r\n"
          "TEL;TYPE=fax,work:4\r\nTEL;TYPE=FAX:5\r\nTEL:6\r\nTEL;TYPE=x-assistant:7\r\n"
          "TEL;TYPE=x-google-voice:8\r\n"),
     {{"PhoneMobil", "+1 1"},
      {"PhoneHome", "2"},
      {"PhoneWork", "3"},
      {"FaxWork", "4"},
      {"FaxHome", "5"},
      {"Phone", "6"},
      {"AssistantTelephoneNumber", "7"},
      {"GoogleVoice", "8"}}},
    {"Version21BareTypes",
     Card("TEL;CELL;PREF:11\r\nTEL;WORK;FAX:12\r\n", "2.1"),
     {{"PhoneMobil", "11"}, {"FaxWork", "12"}}},
    {"Version4TelUriAndQuotedTypes",
     Card("TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+7-495-1\r\n", "4.0"),
     {{"PhoneMobil", "+7-495-1"}}},
    {"EmailsAndPages",
     Card("EMAIL;TYPE=INTERNET,WORK:w@x.org\r\nEMAIL;TYPE=home:h@x.org\r\nEMAIL:o@x.org\r\n"
          "URL;TYPE=work:https://w.example\r\nURL:https://h.example\r\n"),
     {{"EmailWork", "w@x.org"},
      {"EmailHome", "h@x.org"},
      {"Email", "o@x.org"},
      {"WWWPageWork", "https://w.example"},
      {"WWWPageHome", "https://h.example"}}},
    {"BothAddresses",
     Card("ADR;TYPE=work:PO 9;;1 Main St;Springfield;IL;62701;USA\r\n"
          "ADR;TYPE=home:;;Flat 2\\, 5 Elm Rd;Oxford;;OX1;UK\r\n"),
     {{"AddressPostOfficeBoxWork", "PO 9"},
      {"AddressStreetWork", "1 Main St"},
      {"AddressCityWork", "Springfield"},
      {"AddressStateWork", "IL"},
      {"AddressPostalCodeWork", "62701"},
      {"AddressCountryWork", "USA"},
      {"AddressStreetHome", "Flat 2, 5 Elm Rd"},
      {"AddressCityHome", "Oxford"}}},
    {"CompanyAndBirthday",
     Card("ORG:Acme\\; Sons;Research\r\nTITLE:Chief\r\nX-ASSISTANT:Bob\r\nBDAY:1970-05-17\r\n"
          "NICKNAME:Annie\r\n"),
     {{"CompanyName", "Acme; Sons"},
      {"Department", "Research"},
      {"JobTitle", "Chief"},
      {"AssistantName", "Bob"},
      {"birthday", "1970-05-17"},
      {"NickName", "Annie"}}},
    {"BasicBirthdayWithTime",
     Card("BDAY:19991231T120000Z\r\n", "4.0"),
     {{"birthday", "1999-12-31"}}},
    {"EscapesInNote", Card("NOTE:a\\,b\\;c\\\\d\\ne\\Nf\r\n"), {{"note", "a,b;c\\d\ne\nf"}}},
    {"FoldedLines", Card("NOTE:one \r\n two\r\n\tthree\r\nFN:x\r\n"), {{"note", "one twothree"}}},
    {"CarriageReturnsOnly",
     "BEGIN:VCARD\rVERSION:3.0\rN:Lee;Ann;;;\rEND:VCARD\r",
     {{"FirstName", "Ann"}}},
    {"BlankLineInsideFold", Card("NOTE:one\r\n\r\n two\r\n"), {{"note", "onetwo"}}},
    {"LineFeedsOnly",
     "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nEND:VCARD\n",
     {{"FirstName", "Ann"}}},
    {"QuotedPrintableWithSoftBreak",
     Card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2;=\r\n"
          "=D0=98=D0=B2=D0=B0=D0=BD;;;\r\n",
          "2.1"),
     {{"LastName", "Иванов"}, {"FirstName", "Иван"}}},
    {"QuotedPrintableInOtherCharset",
     Card("NOTE;CHARSET=windows-1251;QUOTED-PRINTABLE:=CF=F0=E8=E2=E5=F2\r\n", "2.1"),
     {{"note", "Привет"}}},
    {"CyrillicFolded",
     Card("N:Петров;Пётр;;;\r\nNOTE:Съешь же ещё этих мягких французских булок\\, да "
          "выпей\r\n  чаю\r\n"),
     {{"LastName", "Петров"},
      {"FirstName", "Пётр"},
      {"note", "Съешь же ещё этих мягких французских булок, да выпей чаю"}}},
    {"GroupedProperty", Card("item1.EMAIL;type=INTERNET:g@x.org\r\n"), {{"Email", "g@x.org"}}},
    // An empty property is never written back, so it must not keep the one after it out.
    {"EmptyPropertiesTakeNoPlace",
     Card("TEL;CELL:\r\nTEL;CELL:1\r\nADR;TYPE=home:;;;;;;\r\nADR;TYPE=home:;;Elm Rd;;;;\r\n"
          "ORG:;\r\nORG:Acme\r\nEMAIL:\r\nEMAIL:e@x.org\r\n"),
     {{"PhoneMobil", "1"},
      {"AddressStreetHome", "Elm Rd"},
      {"CompanyName", "Acme"},
      {"Email", "e@x.org"},
      {"vcard-extra", ""}}},
};

// The test names come from each case's name, so every name must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cards, VCardReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text before the first BEGIN, a stray END and a final BEGIN with no END are all skipped, so
// exactly two cards are counted. The uid, version and rev values sit on the Card item itself, not
// among the row fields, and an absent REV reads as "".
TEST(VCardTest, ReadsEveryCardAndSkipsWhatIsOutsideOne)
{
    CTcpDataTreeItem oCards;
    const std::string sText = "junk\r\n" + Card("UID:a-1\r\nREV:20240101T000000Z\r\nFN:A\r\n") +
                              "END:VCARD\r\n" + Card("UID:b-2\r\nFN:B\r\n", "4.0") +
                              "BEGIN:VCARD\r\nFN:no end\r\n";
    // ASSERT because p is dereferenced below and must exist.
    ASSERT_EQ(g_f_VCard_Read(sText, oCards), 2);
    const CTcpDataTreeItem* p = oCards.FindChild("Card");
    EXPECT_EQ(p->GetChildText("uid"), "a-1");
    EXPECT_EQ(p->GetChildText("version"), "3.0");
    EXPECT_EQ(p->GetChildText("rev"), "20240101T000000Z");
    // FindNext walks the sibling Card items in the order the cards were read.
    p = p->FindNext("Card");
    EXPECT_EQ(p->GetChildText("uid"), "b-2");
    EXPECT_EQ(p->GetChildText("version"), "4.0");
    EXPECT_EQ(p->GetChildText("rev"), "");
}

// A contact with every mapped field, Cyrillic and the characters that need escaping.
void FillContact(CTcpDataTreeItem& o)
{
    // Covers every mapped field. The values with ';', ',', '\\' and a newline need escaping on
    // write. The empty AddressStateHome and AddressPostOfficeBoxWork check that empty address
    // parts come back empty. The note is long enough to be folded several times, with multi-byte
    // letters near the ends of lines.
    const std::pair<const char*, const char*> kValues[] = {
        {"FirstName", "Анна"},
        {"MiddleName", "B"},
        {"LastName", "Lee; Smith"},
        {"NickName", "Annie"},
        {"PhoneMobil", "+1 555 0100"},
        {"Phone", "0101"},
        {"GoogleVoice", "0102"},
        {"Email", "ann@example.com"},
        {"birthday", "1970-05-17"},
        {"PhoneHome", "0103"},
        {"EmailHome", "home@example.com"},
        {"FaxHome", "0104"},
        {"WWWPageHome", "https://ann.example/?a=1,2"},
        {"PhoneWork", "0105"},
        {"EmailWork", "work@example.com"},
        {"FaxWork", "0106"},
        {"WWWPageWork", "https://acme.example"},
        {"CompanyName", "Acme, Inc."},
        {"JobTitle", "Engineer"},
        {"Department", "R\\D"},
        {"AssistantName", "Bob"},
        {"AssistantTelephoneNumber", "0107"},
        {"AddressStreetHome", "ул. Ленина, 1"},
        {"AddressCityHome", "Москва"},
        {"AddressStateHome", ""},
        {"AddressPostalCodeHome", "101000"},
        {"AddressCountryHome", "Россия"},
        {"AddressPostOfficeBoxHome", "a/я 5"},
        {"AddressStreetWork", "1 Main St"},
        {"AddressCityWork", "Springfield"},
        {"AddressStateWork", "IL"},
        {"AddressPostalCodeWork", "62701"},
        {"AddressCountryWork", "USA"},
        {"AddressPostOfficeBoxWork", ""},
        {"note",
         "line one\nline two; with a very long tail that must be folded over several "
         "lines of the card without breaking any of the letters ёжик ёжик ёжик"},
    };
    for (const auto& v : kValues)
        o.SetChildText(v.first, v.second);
}

class VCardRoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(VCardRoundTripTest, EveryFieldComesBack)
{
    CTcpDataTreeItem oFields;
    FillContact(oFields);
    // The length is given explicitly because the literal contains NUL bytes, where the const char*
    // constructor would stop. The CRLF inside checks that binary data does not disturb the line
    // handling.
    const std::string sPhoto("\xFF\xD8\xFF\xE0\0\x10JFIF\0binary\r\n\xFF\xD9", 22);
    oFields.SetChildBinary("photo", static_cast<int>(sPhoto.size()), sPhoto.data());
    // These attributes ride on existing fields rather than being fields of their own; they are
    // checked after reading back.
    oFields.GetChild("LastName")->SetAttr("prefix", "Dr.");
    oFields.GetChild("AddressStreetWork")->SetAttr("extended", "Suite 5");

    // The uid passed here is expected back on the Card item, and the version comes from the test
    // parameter.
    const std::string sText = g_f_VCard_Write(oFields, "1700000000.1.2", "", GetParam());
    size_t nStart = 0;
    // Walks each CRLF-terminated physical line; any text after the last CRLF is not measured.
    for (size_t nEnd; (nEnd = sText.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2) {
        // At most 75 bytes per line, counted in bytes of the UTF-8 text, not in letters.
        EXPECT_LE(nEnd - nStart, 75u) << sText.substr(nStart, nEnd - nStart);
        // A continuation never starts inside a character.
        if (nEnd + 3 < sText.size() && sText[nEnd + 2] == ' ') {
            EXPECT_NE(static_cast<unsigned char>(sText[nEnd + 3]) & 0xC0, 0x80);
        }
    }

    CTcpDataTreeItem oCards;
    const CTcpDataTreeItem& oBack = Fields(sText, oCards);
    EXPECT_EQ(oCards.FindChild("Card")->GetChildText("uid"), "1700000000.1.2");
    EXPECT_EQ(oCards.FindChild("Card")->GetChildText("version"), GetParam());
    // Every child set above, photo included, must read back with the same text under the same
    // name.
    for (const CTcpDataTreeItem* p = oFields.GetFirstChild(); p; p = p->GetNext())
        EXPECT_EQ(oBack.GetChildText(p->GetName()), p->GetText()) << p->GetName();
    const CTcpDataTreeItem* pPhoto = oBack.FindChild("photo");
    ASSERT_NE(pPhoto, nullptr);
    EXPECT_EQ(std::string(pPhoto->GetData(), pPhoto->GetDataLen()), sPhoto);
    EXPECT_EQ(oBack.FindChild("LastName")->GetAttr("prefix"), "Dr.");
    EXPECT_EQ(oBack.FindChild("AddressStreetWork")->GetAttr("extended"), "Suite 5");
    // Every written property is mapped, so nothing should fall into the extra field.
    EXPECT_EQ(oBack.GetChildText(g_szVCardExtraField), "");
}

// Names the two runs V3 and V4 from the version's first character.
INSTANTIATE_TEST_SUITE_P(Versions, VCardRoundTripTest, ::testing::Values("3.0", "4.0"),
                         [](const auto& info) { return info.param[0] == '3' ? "V3" : "V4"; });

TEST(VCardTest, WhatIsNotMappedIsWrittenBackUnchanged)
{
    // The second cell phone, the PHOTO given as a URI, the BDAY with no year and the 100-character
    // X-LONG line are not mapped. All must survive byte for byte, CRLFs included. The X-LONG line
    // exceeds 75 bytes, so the writer may fold it, and reading must unfold it back to this exact
    // text.
    const std::string sForeign =
        "X-SOCIALPROFILE;TYPE=twitter:https://twitter.example/ann\r\n"
        "item1.X-ABLABEL:_$!<Anniversary>!$_\r\n"
        "CATEGORIES:Friends,Work\r\n"
        "TEL;TYPE=CELL:+2 second mobile\r\n"
        "PHOTO;VALUE=uri:https://photos.example/ann.jpg\r\n"
        "BDAY:--0517\r\n"
        "X-LONG:" +
        std::string(100, 'x') + "\r\n";
    CTcpDataTreeItem oCards;
    const CTcpDataTreeItem& oFields =
        Fields(Card("N:Lee;Ann;;;\r\nTEL;TYPE=CELL:+1 first\r\n" + sForeign), oCards);
    // Only the first CELL number fills PhoneMobil; the second stays in the extra text.
    EXPECT_EQ(oFields.GetChildText("PhoneMobil"), "+1 first");
    // A date without a year does not fill birthday.
    EXPECT_EQ(oFields.GetChildText("birthday"), "");
    EXPECT_EQ(oFields.GetChildText(g_szVCardExtraField), sForeign);

    // Written and read again, nothing is lost or doubled.
    CTcpDataTreeItem oAgain;
    // The extra text is written again as it stands; reading it back must not duplicate it or let
    // its second CELL take PhoneMobil.
    const CTcpDataTreeItem& oBack = Fields(g_f_VCard_Write(oFields, "u", "", "3.0"), oAgain);
    EXPECT_EQ(oBack.GetChildText(g_szVCardExtraField), sForeign);
    EXPECT_EQ(oBack.GetChildText("PhoneMobil"), "+1 first");
}

// Unmapped names still exist as children with empty text, and photo exists with no data.
TEST(VCardTest, AbsentFieldsAreReadAsEmpty)
{
    CTcpDataTreeItem oCards;
    const CTcpDataTreeItem& oFields = Fields(Card("FN:Ann\r\n"), oCards);
    // ASSERT inside the loop stops at the first missing field so GetChildText is not reached for
    // it.
    for (const char* sz : {"PhoneMobil", "EmailWork", "AddressCityHome", "note", "birthday"}) {
        ASSERT_NE(oFields.FindChild(sz), nullptr) << sz;
        EXPECT_EQ(oFields.GetChildText(sz), "") << sz;
    }
    ASSERT_NE(oFields.FindChild("photo"), nullptr);
    EXPECT_EQ(oFields.FindChild("photo")->GetDataLen(), 0);
}

TEST(VCardTest, FullNameFallsBackToCompanyThenNoName)
{
    CTcpDataTreeItem oFields;
    oFields.SetChildText("CompanyName", "Acme");
    // With no name parts, FN takes CompanyName. The search includes the surrounding CRLFs so it
    // matches a whole line.
    EXPECT_NE(g_f_VCard_Write(oFields, "u", "", "3.0").find("\r\nFN:Acme\r\n"), std::string::npos);
    CTcpDataTreeItem oEmpty;
    const std::string sText = g_f_VCard_Write(oEmpty, "u", "", "3.0");
    EXPECT_NE(sText.find("\r\nFN:No Name\r\n"), std::string::npos);
    // Read back, the stand-in name does not become the contact's name.
    CTcpDataTreeItem oCards;
    // Unlike FullNameOnly, where FN alone fills FirstName, this FN value leaves FirstName empty.
    EXPECT_EQ(Fields(sText, oCards).GetChildText("FirstName"), "");
}

}  // namespace
