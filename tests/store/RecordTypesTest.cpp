// Record types: headers, identifiers, the texts of the search row, new records and clones.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "OpenSafeFixture.h"
#include "store/vhCategories.h"
#include "store/vhExStd.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowKeys.h"

namespace {

using Strata::CTcpDataTreeItem;

// One header case: the three name boxes go into the field tree, szBox is the header text passed
// beside it, and szHeader is the header expected back.
struct HeaderCase {
    const char* szType;
    const char* szFirst;
    const char* szMiddle;
    const char* szLast;
    const char* szBox;
    const char* szHeader;
};

TEST(RecordHeader, EachTypeFormsItsHeaderFromItsOwnBoxes)
{
    // A Contact joins first, middle and last with single blanks and ignores szBox. A Note trims
    // blanks, tabs and line ends from szBox. Url and Ccard keep szBox exactly as given.
    const HeaderCase cases[] = {
        // Nothing is trimmed: an empty middle name leaves two blanks.
        {"Contact", "Ann", "", "Lee", "ignored", "Ann  Lee"},
        {"Contact", "Ann", "Maria", "Lee ", "", "Ann Maria Lee "},
        {"Note", "", "", "", " \tShopping list \r\n", "Shopping list"},
        {"Url", "", "", "", " my site ", " my site "},
        {"Ccard", "", "", "", "Visa\t", "Visa\t"},
    };
    for (const HeaderCase& c : cases) {
        CTcpDataTreeItem fields;
        fields.SetName("row_data_tree");
        fields.SetChildText("FirstName", c.szFirst);
        fields.SetChildText("MiddleName", c.szMiddle);
        fields.SetChildText("LastName", c.szLast);
        EXPECT_EQ(MakeRowHeader(c.szType, fields, c.szBox), c.szHeader) << c.szType;
    }

    CTcpDataTreeItem fields;
    fields.SetName("row_data_tree");
    // Type names are matched exactly, case included, so 'note' is refused just like an unknown or
    // an empty name. The message ends in a blank.
    for (const char* szType : {"note", "Task", ""}) {
        try {
            MakeRowHeader(szType, fields, "x");
            ADD_FAILURE() << szType;
        } catch (const vhExStd& e) {
            EXPECT_STREQ(e.what(), "Unknown Row Type ");
        }
    }
}

TEST(RecordTypes, TableNamesRequiredFieldsAndMasks)
{
    size_t n = 0;
    // Four types. FindRowType returns a pointer into this same table, so Url is the address of its
    // third entry.
    const SvhRowType* pTypes = RowTypes(&n);
    ASSERT_EQ(n, 4u);
    EXPECT_STREQ(FindRowType("Contact")->szRequired, "FirstName");
    EXPECT_STREQ(FindRowType("Ccard")->szIcon, "VISA");
    EXPECT_EQ(FindRowType("Url"), &pTypes[2]);
    EXPECT_EQ(FindRowType("contact"), nullptr);
    const SvhRowType* pCard = FindRowType("Ccard");
    EXPECT_STREQ(pCard->pFields[1].szName, "CardNum");
    EXPECT_EQ(std::string(pCard->pFields[1].szMask).size(), 19u) << "dashes are stored";
    // Address fields come last in a contact, work after home.
    const SvhRowType* pContact = FindRowType("Contact");
    EXPECT_STREQ(pContact->pFields[pContact->nFields - 1].szName, "AddressPostOfficeBoxWork");
    // A scheme with no known port gives an empty string.
    EXPECT_EQ(DefaultPort("sftp"), "22");
    EXPECT_EQ(DefaultPort("gopher"), "");
}

TEST(RecordGuid, ThreeDecimalNumbersWithoutLeadingZerosNeverRepeated)
{
    // Three dot-separated decimal numbers without leading zeros. The middle one has at most three
    // digits.
    const std::regex form(R"((0|[1-9][0-9]*)\.(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]*))");
    std::set<std::string> seen;
    // Many per millisecond: the random part alone would repeat now and then.
    for (int i = 0; i < 50000; ++i) {
        const std::string s = MakeGuid();
        ASSERT_TRUE(std::regex_match(s, form)) << s;
        // insert reports false in .second for a guid already seen.
        ASSERT_TRUE(seen.insert(s).second) << "repeated " << s;
    }
}

struct SplitCase {
    const char* szText;
    const char* szWords;
};

TEST(SearchWords, RunsOfThreeOrMoreLettersOrDigitsOfAnyScript)
{
    // Each word is put after one blank, and shorter runs are dropped: '+7', '45', '67', 'ab' and
    // 'cd' in the first case, and the two-letter word in the Cyrillic case. Repeated words are
    // kept.
    const SplitCase cases[] = {
        {"Tel: +7 (495) 123-45-67, ab.cd", " Tel 495 123"},
        {"", ""},
        {"ab", ""},
        {"abc", " abc"},
        {"Иван Петров-Водкин", " Иван Петров Водкин"},
        {"Ёж ёлка", " ёлка"},
        {"x1y2 Straße   café", " x1y2 Straße café"},
        {"Smith Smith", " Smith Smith"},
        {"日本語", " 日本語"},
        // A broken byte sequence ends a word like any other non-letter.
        {"abc\xff"
         "def",
         " abc def"},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitSearchWords(c.szText), c.szWords) << c.szText;
}

class RecordKeysTest : public vhtest::OpenSafeTest {
protected:
    // Before each test, languages are installed and then the built-in categories are made.
    // TearDown makes the categories again after the base teardown.
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        InstallLanguages();
        MakeStaticCategories();
    }
    void TearDown() override
    {
        OpenSafeTest::TearDown();
        MakeStaticCategories();  // no texts of this folder outlive it
    }
};

TEST_F(RecordKeysTest, SearchTextHoldsHeaderFieldsThenCategoryPaths)
{
    struct Case {
        const char* szName;
        std::initializer_list<std::pair<const char*, const char*>> fields;
        std::initializer_list<const char*> categories;
        const char* szHeader;
        const char* szSearch;
        const char* szCategories;
    };
    const Case cases[] = {
        // The header's words come twice: from the row and from the field row_header; the
        // empty middle name and the categorys item add their blanks.
        {"contact",
         {{"FirstName", "Ann"}, {"MiddleName", ""}, {"LastName", "Lee"}},
         {},
         "Ann  Lee",
         " Ann Lee  Ann   Lee  Ann Lee ",
         ""},
        // A user category and a built-in one, each as its path of titles; a key that names
        // no category adds only its blank.
        {"filed",
         {{"note", "Call +7 (495) 123-45-67"}},
         {"Contacts-work", "0-1-sync-google", "k2"},
         "Memo",
         " Memo  Call 495 123  Memo   Contacts Work  Synchronised contacts Google ",
         " Contacts-work 0-1-sync-google k2"},
    };
    // Records are built without storing (the last argument is false), so the keys come from the
    // tree alone.
    for (const Case& c : cases) {
        CTcpDataTreeItem rec;
        MakeRecord(rec, "g", "Note", c.szHeader, c.fields, c.categories, false);
        EXPECT_EQ(MakeRowSearchKeys(rec), c.szSearch) << c.szName;
        // The category keys list each key as given, after a blank, whether or not it names a
        // category. The search text holds category titles.
        EXPECT_EQ(MakeRowCategoryKeys(rec), c.szCategories) << c.szName;
    }
}

TEST_F(RecordKeysTest, BinaryAndValuelessFieldsReadEmptyNumbersAsText)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "g", "Contact", "Bob", {}, {}, false);
    CTcpDataTreeItem* pTree = rec.FindChild("Row")->FindChild("row_data_tree");
    pTree->AddChild("photo")->SetBinary(6, "abcdef");
    pTree->AddChild("count")->SetInt(12345);
    // The binary photo adds only blanks, and the integer field is read as its text, 12345.
    EXPECT_EQ(MakeRowSearchKeys(rec), " Bob  Bob    12345");
}

TEST_F(RecordKeysTest, NewRecordCarriesTheSelectedCategoryAndStoresAsANewRow)
{
    // Only a user category key files the new record. '0', '0-deleted' and '' leave categorys
    // present but empty.
    for (const char* szKey : {"Contacts-work", "0", "0-deleted", ""}) {
        CTcpDataTreeItem rec;
        MakeNewRecord(rec, "Contact", szKey);
        const CTcpDataTreeItem* pRow = rec.FindChild("Row");
        EXPECT_EQ(pRow->GetChildText("row_type_name"), "Contact");
        EXPECT_EQ(pRow->GetChildText("id"), "");
        EXPECT_FALSE(pRow->GetChildText("guid").empty());
        const CTcpDataTreeItem* pCats = pRow->FindChild("row_data_tree")->FindChild("categorys");
        ASSERT_NE(pCats, nullptr);
        const bool bFiled = std::string(szKey) == "Contacts-work";
        EXPECT_EQ(pCats->CountChilds(nullptr), bFiled ? 1 : 0) << szKey;
        if (bFiled) {
            EXPECT_STREQ(pCats->GetFirstChild()->GetName(), "Contacts-work");
            // The filing is an empty child named by the key.
            EXPECT_EQ(pCats->GetFirstChild()->GetText(), "");
        }
    }
    CTcpDataTreeItem rec;
    MakeNewRecord(rec, "Note", "Notes");
    SetRowHeader(rec, "First note");
    ASSERT_TRUE(StoreRecord(rec, true));
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "1");
    // The stored search row's category keys hold the key the record was made under.
    EXPECT_EQ(One("select * from vh_row_keys;", "vh_categorys"), " Notes");
    // An unknown type name throws instead of making a record.
    EXPECT_THROW(MakeNewRecord(rec, "Memo", ""), vhExStd);
}

TEST_F(RecordKeysTest, CloneIsANewRecordWithCopyOfHeaderAndNoOutsideLinks)
{
    CTcpDataTreeItem rec;
    // The link fields below, and the photo's etag, tie the record to outside services; the clone
    // must lose them.
    MakeRecord(rec, "1700000000.1.1", "Contact", "Ann  Lee",
               {{"FirstName", "Ann"},
                {"google-id", "http://g/1"},
                {"outlook-id", "X1"},
                {"carddav-href", "/a/c/1.vcf"},
                {"carddav-etag", "\"e1\""},
                {"carddav-synced", "2026-01-01 00:00:00"}},
               {"Contacts-work"}, false);
    CTcpDataTreeItem* pPhoto = rec.FindChild("Row")->FindChild("row_data_tree")->AddChild("photo");
    pPhoto->SetBinary(3, "jpg");
    pPhoto->SetAttr("google-etag", "etag-1");
    ASSERT_TRUE(StoreRecord(rec, true));

    // The loaded copy, as the list loads it.
    auto rows = Rows("select * from vh_row where guid='1700000000.1.1';");
    CTcpDataTreeItem loaded;
    loaded.SetName("Record");
    loaded.AddChild("Row")->CopyFrom(rows->FindChild("Row"));
    loaded.FindChild("Row")->UnpackChild("row_data", "row_data_tree");
    // A SearchKey child as the list adds one; the clone must not carry it.
    loaded.AddChild("SearchKey", "ann");

    CTcpDataTreeItem clone;
    // The clone gets a new guid, no id and no row_created. 'Copy of ' goes before both headers.
    // The link fields are dropped, and the photo data is kept with its etag emptied.
    CloneRecord(loaded, clone);
    const CTcpDataTreeItem* pRow = clone.FindChild("Row");
    const CTcpDataTreeItem* pFields = pRow->FindChild("row_data_tree");
    EXPECT_NE(pRow->GetChildText("guid"), "1700000000.1.1");
    EXPECT_EQ(pRow->GetChildText("id"), "");
    EXPECT_EQ(pRow->GetChildText("row_header"), "Copy of Ann  Lee");
    EXPECT_EQ(pFields->GetChildText("row_header"), "Copy of Ann  Lee");
    EXPECT_EQ(pFields->GetChildText("FirstName"), "Ann");
    EXPECT_EQ(pFields->FindChild("google-id"), nullptr);
    for (const char* szLink : {"outlook-id", "carddav-href", "carddav-etag", "carddav-synced"})
        EXPECT_EQ(pFields->FindChild(szLink), nullptr) << szLink;
    ASSERT_NE(pFields->FindChild("photo"), nullptr);
    EXPECT_EQ(pFields->FindChild("photo")->GetAttr("google-etag"), "");
    EXPECT_EQ(pFields->FindChild("photo")->GetDataLen(), 3);
    EXPECT_EQ(clone.FindChild("SearchKey"), nullptr);
    EXPECT_EQ(pRow->GetChildText("row_created"), "");

    ASSERT_TRUE(StoreRecord(clone, true));
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "2");
    // The original keeps its link field; only the clone loses it.
    EXPECT_EQ(StoredFields("1700000000.1.1")->GetChildText("google-id"), "http://g/1");
    // Both rows are found under Contacts-work, so the clone kept the original's category.
    EXPECT_EQ(One("select count(*) as n from vh_row_keys where vh_categorys MATCH "
                  "'Contacts-work';",
                  "n"),
              "2");
}

}  // namespace
