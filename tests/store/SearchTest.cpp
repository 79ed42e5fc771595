// The record list's search: the statements it builds, and what they find in a real safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OpenSafeFixture.h"
#include "store/vhCategories.h"
#include "store/vhSearch.h"

namespace {

using Strata::CTcpDataTreeItem;

// Builds a search input from text, selected category key and subcategory flag; the sort fields
// keep their defaults.
SvhListSearchInput Input(const std::string& sText, const std::string& sKey, bool bSub = false)
{
    SvhListSearchInput in;
    in.sText = sText;
    in.sSelectedKey = sKey;
    in.bSubCategories = bSub;
    return in;
}

TEST(ListSearch, FiltersAndOrderFromTheUsersChoice)
{
    // Key "0" selects no category, and the default order is last_update, descending.
    SvhListSearch s = MakeListSearch(Input("", "0"));
    EXPECT_EQ(s.sCategoryMatch, "");
    EXPECT_EQ(s.sTextMatch, "");
    EXPECT_EQ(s.sCategoryKey, "0");
    EXPECT_FALSE(s.bTrash);
    EXPECT_EQ(s.sSortColumn, "last_update");
    EXPECT_FALSE(s.bAscending);

    SvhListSearchInput in = Input("  O'Neil \"x ", "k1");
    in.sSortColumn = "vh_row.row_header";
    in.sSortDirection = "asc";
    s = MakeListSearch(in);
    EXPECT_EQ(s.sCategoryMatch, "k1");
    // The text is trimmed and the last word gets "*" to match as a prefix; quotes pass into the
    // match text unchanged, and a table-qualified sort column is reduced to its column name.
    EXPECT_EQ(s.sTextMatch, "O'Neil \"x*");
    EXPECT_EQ(s.sSortColumn, "row_header");
    EXPECT_TRUE(s.bAscending);

    // The trash: no category filter, the text still applies.
    s = MakeListSearch(Input("smi", "0-deleted", true));
    // The "0-deleted" key chooses the trash, so the category key and match are cleared while the
    // text filter stays.
    EXPECT_TRUE(s.bTrash);
    EXPECT_EQ(s.sCategoryKey, "");
    EXPECT_EQ(s.sCategoryMatch, "");
    EXPECT_EQ(s.sTextMatch, "smi*");

    // Only the list's own columns are ever pasted into a statement.
    in = Input("", "");
    // A sort column or direction outside the list's own set falls back to the defaults instead of
    // reaching the statement.
    in.sSortColumn = "row_header; drop table vh_row";
    in.sSortDirection = "asc; --";
    s = MakeListSearch(in);
    EXPECT_EQ(s.sSortColumn, "last_update");
    EXPECT_FALSE(s.bAscending);
}

class SearchTest : public vhtest::OpenSafeTest {
protected:
    // Seven records over two categories and two scripts; g5 is trashed, and g7 is deleted twice,
    // after which the trash no longer lists it.
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        CTcpDataTreeItem rec;
        MakeRecord(rec, "g1", "Contact", "John Smith",
                   {{"FirstName", "John"}, {"LastName", "Smith"}}, {"Contacts-work"});
        MakeRecord(rec, "g2", "Contact", "Иван Петров", {{"FirstName", "Иван"}}, {"Contacts-home"});
        MakeRecord(rec, "g3", "Note", "Smithsonian trip", {}, {"Notes-memo"});
        MakeRecord(rec, "g4", "Note", "Rock'n'Roll night", {}, {});
        MakeRecord(rec, "g5", "Note", "Smith in the trash", {}, {"Contacts-work"});
        MakeRecord(rec, "g6", "Url", "Smirnoff shop", {}, {"Urls-sites"});
        MakeRecord(rec, "g7", "Note", "Smith gone for good", {}, {});
        Delete("g5");
        Delete("g7");
        Delete("g7");
    }
    // Names the record by table and guid in the key item that MarkRowDeleted takes; a second
    // deletion must also succeed.
    static void Delete(const char* szGuid)
    {
        CTcpDataTreeItem key;
        key.SetName("Row");
        key.SetAttr("table", "vh_row");
        key.SetAttr("guid", szGuid);
        ASSERT_TRUE(MarkRowDeleted(key, false));
    }
    // The guids the search lists, sorted, checked against its count.
    static std::string Found(const SvhListSearchInput& in)
    {
        CTcpDataTreeItem page;
        // Starts at -1, so a load that never sets the count fails the count comparison.
        int64_t n = -1;
        EXPECT_TRUE(LoadListPage(MakeListSearch(in), 0, 100, &page, &n)) << in.sText;
        std::vector<std::string> v;
        for (CTcpDataTreeItem* p = page.FindChild("Row"); p; p = p->FindNext("Row"))
            v.push_back(p->GetChildText("guid"));
        EXPECT_EQ(n, static_cast<int64_t>(v.size())) << in.sText;
        std::sort(v.begin(), v.end());
        std::string s;
        for (const std::string& g : v)
            s += (s.empty() ? "" : " ") + g;
        return s;
    }
};

TEST_F(SearchTest, FindsByPrefixWordsCategoryAndDeletionState)
{
    struct Case {
        const char* szText;
        const char* szKey;
        bool bSub;
        const char* szFound;
    };
    // "Contacts" alone has no records of its own, so only the subcategory variant finds g1 and g2;
    // trashed g5 appears only under "0-deleted".
    const Case cases[] = {
        {"", "0", false, "g1 g2 g3 g4 g6"},
        {"", "", false, "g1 g2 g3 g4 g6"},
        {"smi", "0", false, "g1 g3 g6"},  // the last word is a prefix
        {"SMI", "", false, "g1 g3 g6"},
        {"  smi \t", "", false, "g1 g3 g6"},
        {"john smi", "", false, "g1"},  // both words, the second as a prefix
        {"smith jo", "", false, "g1"},
        {"smith", "", false, "g1 g3"},  // a whole word is still a prefix
        {"пет", "", false, "g2"},
        {"ИВАН", "", false, "g2"},
        {"work", "", false, "g1"},  // the titles of a record's categories are words of it
        {"memo", "", false, "g3"},
        {"smi", "0-deleted", false, "g5"},
        {"", "0-deleted", true, "g5"},
        {"", "Contacts", false, ""},
        {"", "Contacts", true, "g1 g2"},
        {"", "Contacts-work", false, "g1"},
        {"", "Contacts-work", true, "g1"},
        {"smi", "Contacts", true, "g1"},
        {"ива", "Contacts", true, "g2"},
        {"roll", "", false, "g4"},
        {"zzz", "", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(Input(c.szText, c.szKey, c.bSub)), c.szFound)
            << "'" << c.szText << "' in " << c.szKey << (c.bSub ? " and below" : "");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(SearchTest, DeletedCategoryNoLongerFiltersButItsRecordsStay)
{
    // After Contacts-home is deleted, g2 drops out of the category filter but is still found by
    // its text.
    ASSERT_TRUE(DeleteCategory(FindCategory("Contacts-home")));
    EXPECT_EQ(Found(Input("", "Contacts", true)), "g1");
    EXPECT_EQ(Found(Input("ива", "", false)), "g2");
}

TEST_F(SearchTest, QuotesInTheTextAreQueryTextNeverStatementText)
{
    for (const char* szText : {"x'; delete from vh_row; --", "Rock'n'Roll", "' or 1=1 or '"}) {
        CTcpDataTreeItem page;
        int64_t n = -1;
        EXPECT_TRUE(LoadListPage(MakeListSearch(Input(szText, "0")), 0, 100, &page, &n)) << szText;
        EXPECT_EQ(n, 0) << szText;
    }
    // Seven rows still exist after the searches, g5 and g7 included, so none of the texts ran as a
    // statement.
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "7");
    EXPECT_TRUE(m_oMessages.Messages().empty());

    // An unbalanced double quote is not a valid full-text query: the engine's message,
    // and an empty list.
    CTcpDataTreeItem page;
    page.AddChild("Row", "left over");
    int64_t n = -1;
    // The last argument names the caller; the one message must start with it, followed by the
    // engine's "malformed MATCH".
    EXPECT_FALSE(LoadListPage(MakeListSearch(Input("\"smi", "Contacts-work")), 0, 100, &page, &n,
                              "CzelDataModel::LoadDataFromDb"));
    EXPECT_EQ(n, 0);
    // A failed load still resets the page: the name becomes "Result", the leftover child is gone,
    // and the count is 0.
    EXPECT_STREQ(page.GetName(), "Result");
    EXPECT_EQ(page.GetFirstChild(), nullptr);
    ASSERT_EQ(m_oMessages.Messages().size(), 1u);
    EXPECT_EQ(m_oMessages.Messages()[0].rfind("CzelDataModel::LoadDataFromDb malformed MATCH", 0),
              0u)
        << m_oMessages.Messages()[0];
}

TEST_F(SearchTest, PagesAreNumberedFromTheirStartInTheChosenOrder)
{
    SvhListSearchInput in = Input("", "0");
    in.sSortColumn = "row_header";
    in.sSortDirection = "asc";
    CTcpDataTreeItem page;
    int64_t n = 0;
    // Ascending by header, the five listed rows are John Smith, Rock'n'Roll night, Smirnoff shop,
    // Smithsonian trip and Иван Петров. Starting at 1 with two rows gives the second and third,
    // with ids 1 and 2, counted across the whole list.
    ASSERT_TRUE(LoadListPage(MakeListSearch(in), 1, 2, &page, &n));
    EXPECT_EQ(n, 5);
    ASSERT_EQ(page.CountChilds("Row"), 2);
    const CTcpDataTreeItem* p = page.FindChild("Row");
    EXPECT_EQ(p->GetAttr("id"), "1");
    EXPECT_EQ(p->GetChildText("row_header"), "Rock'n'Roll night");
    for (const char* szColumn : {"id", "guid", "row_type_name", "row_created", "last_update"})
        EXPECT_NE(p->FindChild(szColumn), nullptr) << szColumn;
    p = p->FindNext("Row");
    EXPECT_EQ(p->GetAttr("id"), "2");
    EXPECT_EQ(p->GetChildText("row_header"), "Smirnoff shop");

    // Loaded again into the same page: refilled, the rows beyond the new page gone.
    in.sSortDirection = "desc";
    ASSERT_TRUE(LoadListPage(MakeListSearch(in), 0, 1, &page, &n));
    ASSERT_EQ(page.CountChilds(nullptr), 1);
    EXPECT_EQ(page.FindChild("Row")->GetAttr("id"), "0");
    EXPECT_EQ(page.FindChild("Row")->GetChildText("row_header"), "Иван Петров");
    // Six children per row: the five columns checked above plus row_header.
    EXPECT_EQ(page.FindChild("Row")->CountChilds(nullptr), 6);

    // Whatever else the item held does not survive a load.
    page.AddChild("Other", "x");
    page.FindChild("Row")->SetAttr("mark", "1");
    // The "Other" child and the "mark" attribute added above are gone after this load.
    ASSERT_TRUE(LoadListPage(MakeListSearch(in), 4, 100, &page, &n));
    ASSERT_EQ(page.CountChilds(nullptr), 1);
    EXPECT_EQ(page.FindChild("Row")->GetAttr("mark"), "");
    EXPECT_EQ(page.FindChild("Row")->GetChildText("row_header"), "John Smith");
}

TEST_F(SearchTest, CategoryRowsForExportAndSyncIncludeTheSearchRow)
{
    CTcpDataTreeItem rows;
    rows.SetName("Rows");
    // Filtered by category key and type "Contact", so g5, a trashed Note in the same category,
    // stays out.
    ASSERT_TRUE(LoadCategoryRows("Contacts-work", "Contact", &rows));
    ASSERT_EQ(rows.CountChilds("Row"), 1);
    const CTcpDataTreeItem* p = rows.FindChild("Row");
    EXPECT_EQ(p->GetChildText("guid"), "g1");
    EXPECT_TRUE(p->FindChild("row_data")->IsBinary());
    // The categories value keeps its leading blank.
    EXPECT_EQ(p->GetChildText("vh_categorys"), " Contacts-work");
    EXPECT_FALSE(p->GetChildText("keys_rowid").empty());

    rows.Clear();
    rows.SetName("Rows");
    // An empty type filters nothing, so the trashed g5 joins g1 and g2.
    ASSERT_TRUE(LoadCategoryRows(GetSubCategoryKeys("Contacts"), "", &rows));
    EXPECT_EQ(rows.CountChilds("Row"), 3) << "deleted ones too: a sync passes deletions on";
}

}  // namespace
