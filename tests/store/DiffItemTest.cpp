// Which fields of a record the change history shows, and under which names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/vhDiffItem.h"
#include "strata/Exceptions.h"

namespace {

using Strata::CTcpDataTreeItem;

// Opening tags for removed, added and changed text, the closing tag, and the header cell shown
// between the old and new side of a changed row.
const std::string RM = "<span style=\"color:#fc0000\">";
const std::string ADD = "<span style=\"color:#00cc00\">";
const std::string CHG = "<span style=\"color:#0000fc\">";
const std::string END = "</span>";
const std::string MARK = "<th width=\"1\">&nbsp;|&nbsp;</th>";

// The expected row for "Smith" against "Smyth". "Sm" and "th" stay plain and only the differing
// letter is highlighted. The old side is 5 columns wide, so 95 blanks pad it to 100.
const std::string kSmithRow = "<tr><td>Sm" + CHG + "i" + END + "th" + std::string(95, ' ') + MARK +
                              "<td>Sm" + CHG + "y" + END + "th\n";

// One field of a record: its name and its text value.
struct Field {
    std::string sName;
    std::string sText;
};

// A record as the store holds it: "Row" with its field tree.
std::unique_ptr<CTcpDataTreeItem> MakeRecord(const std::vector<Field>& aFields)
{
    // The record is named "Row" with one child "row_data_tree". That child holds one child per
    // field, in the order given.
    auto pRow = std::make_unique<CTcpDataTreeItem>();
    pRow->SetName("Row");
    CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
    for (const Field& f : aFields)
        pTree->AddChild(f.sName, f.sText);
    return pRow;
}

// Names of the direct children in order, so tests can check both which rows were made and their
// order.
std::vector<std::string> ChildNames(const CTcpDataTreeItem& item)
{
    std::vector<std::string> a;
    for (const CTcpDataTreeItem* p = item.GetFirstChild(); p; p = p->GetNext())
        a.push_back(p->GetName());
    return a;
}

// Each case changes one field from "Smith" to "Smyth" when both sides have it. A shown field
// therefore always yields kSmithRow under the name "lbl-" plus the field name.
struct SelectionCase {
    const char* szName;
    std::vector<Field> aOld;
    std::vector<Field> aNew;
    bool bShown;  // whether "lbl-Name" is produced (the field is always called Name)
};

class DiffItemSelection : public ::testing::TestWithParam<SelectionCase> {};

// A true result must come with exactly one child added to result; a false result must leave result
// without children.
TEST_P(DiffItemSelection, OnlyChangedTextFieldsAreShown)
{
    const SelectionCase& c = GetParam();
    auto pOld = MakeRecord(c.aOld);
    auto pNew = MakeRecord(c.aNew);
    CTcpDataTreeItem result;
    result.SetName("DiffHtml");
    EXPECT_EQ(g_f_Sync_GetDiffItem(pOld.get(), pNew.get(), &result), c.bShown);
    if (c.bShown) {
        EXPECT_EQ(ChildNames(result), std::vector<std::string>{"lbl-" + c.aOld[0].sName});
        EXPECT_EQ(result.GetFirstChild()->GetChildText("HtmlText"), kSmithRow);
    } else {
        EXPECT_EQ(result.GetFirstChild(), nullptr);
    }
}

// Only the first case shows a row among the plainly named ones. These fields are skipped: photo,
// categorys, google-id, outlook-id and carddav-etag, a field empty on the old side, a field on one
// side only, and an unchanged field. In NotUtf8Dropped, removing \xFF and the lone \xC3 leaves
// "Smith" and "Smyth", so the row equals kSmithRow. In OnlyNotUtf8Differs, removing \xFF makes
// both sides "Smith", so nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    Fields, DiffItemSelection,
    ::testing::Values(
        SelectionCase{"TextChanged", {{"LastName", "Smith"}}, {{"LastName", "Smyth"}}, true},
        SelectionCase{"Photo", {{"photo", "Smith"}}, {{"photo", "Smyth"}}, false},
        SelectionCase{"Categories", {{"categorys", "Smith"}}, {{"categorys", "Smyth"}}, false},
        SelectionCase{"GoogleId", {{"google-id", "Smith"}}, {{"google-id", "Smyth"}}, false},
        SelectionCase{"OutlookId", {{"outlook-id", "Smith"}}, {{"outlook-id", "Smyth"}}, false},
        SelectionCase{"CardDavEtag", {{"carddav-etag", "Smith"}}, {{"carddav-etag", "Smyth"}}, false},
        SelectionCase{"FilledFromEmpty", {{"Phone", ""}}, {{"Phone", "Smyth"}}, false},
        SelectionCase{"Added", {}, {{"Phone", "Smyth"}}, false},
        SelectionCase{"Removed", {{"Phone", "Smith"}}, {}, false},
        SelectionCase{"Unchanged", {{"Phone", "Smith"}}, {{"Phone", "Smith"}}, false},
        // Bytes that are not UTF-8 characters are left out of the comparison.
        SelectionCase{"NotUtf8Dropped", {{"note", "Sm\xFFith"}}, {{"note", "Smyth\xC3"}}, true},
        SelectionCase{"OnlyNotUtf8Differs", {{"note", "Smith\xFF"}}, {{"note", "Smith"}}, false}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.szName; });

// The old field holds binary data and the new one text. The field is still skipped and nothing is
// added.
TEST(DiffItem, BinaryOldValueIsNotShown)
{
    auto pOld = MakeRecord({});
    pOld->FindChild("row_data_tree")->AddChild("blob")->SetBinary(5, "Smith");
    auto pNew = MakeRecord({{"blob", "Smyth"}});
    CTcpDataTreeItem result;
    EXPECT_FALSE(g_f_Sync_GetDiffItem(pOld.get(), pNew.get(), &result));
    EXPECT_EQ(result.GetFirstChild(), nullptr);
}

// The values 5 and 6 are compared as the texts "5" and "6". They share no byte, so the row deletes
// "5" and inserts "6". The old side is 1 column wide and is padded with 99 blanks.
TEST(DiffItem, NumbersAreComparedInTheirTextForm)
{
    auto pOld = MakeRecord({});
    pOld->FindChild("row_data_tree")->SetChildInt("port", 5);
    auto pNew = MakeRecord({});
    pNew->FindChild("row_data_tree")->SetChildInt("port", 6);
    CTcpDataTreeItem result;
    ASSERT_TRUE(g_f_Sync_GetDiffItem(pOld.get(), pNew.get(), &result));
    EXPECT_EQ(result.FindChild("lbl-port")->GetChildText("HtmlText"),
              "<tr>\n<td>" + RM + "5" + END + std::string(99, ' ') + MARK + "<td>" + ADD + "6" +
                  END + "\n");
}

// FirstName is unchanged and gets no row. "lbl-Email" already existed and is reused in place,
// which keeps it first. The new "lbl-Phone" is appended after it.
TEST(DiffItem, ChangedFieldsFollowTheOldOrderAndReuseExistingChildren)
{
    auto pOld = MakeRecord({{"Phone", "Smith"}, {"FirstName", "Ann"}, {"Email", "Smith"}});
    auto pNew = MakeRecord({{"Email", "Smyth"}, {"FirstName", "Ann"}, {"Phone", "Smyth"}});
    CTcpDataTreeItem result;
    // A stale child with text in HtmlText, to show that an existing child is updated rather than
    // duplicated.
    result.AddChild("lbl-Email")->SetChildText("HtmlText", "old rows");
    ASSERT_TRUE(g_f_Sync_GetDiffItem(pOld.get(), pNew.get(), &result));
    EXPECT_EQ(ChildNames(result), (std::vector<std::string>{"lbl-Email", "lbl-Phone"}));
    // The old HtmlText was replaced, not joined by a second one.
    EXPECT_EQ(result.FindChild("lbl-Email")->CountChilds("HtmlText"), 1);
    EXPECT_EQ(result.FindChild("lbl-Email")->GetChildText("HtmlText"), kSmithRow);
    EXPECT_EQ(result.FindChild("lbl-Phone")->GetChildText("HtmlText"), kSmithRow);
}

// A record without "row_data_tree" makes the call throw Strata::CException instead of returning
// false.
TEST(DiffItem, RecordsWithoutFieldTreeFailAndAddNothing)
{
    auto pGood = MakeRecord({{"Phone", "Smith"}});
    CTcpDataTreeItem bareOld, bareNew;
    bareOld.SetName("Row");
    bareNew.SetName("Row");
    CTcpDataTreeItem result;
    struct Case {
        const CTcpDataTreeItem* pOld;
        const CTcpDataTreeItem* pNew;
        const char* szMessage;
    };
    // When both records lack the tree, the message names the old one, because the old record is
    // checked first.
    const Case aCases[] = {
        {&bareOld, pGood.get(), "!pItemTreeOld in g_f_Sync_GetDiffItem"},
        {&bareOld, &bareNew, "!pItemTreeOld in g_f_Sync_GetDiffItem"},  // old is checked first
        {pGood.get(), &bareNew, "!pItemTreeNew in g_f_Sync_GetDiffItem"},
    };
    for (const Case& c : aCases) {
        try {
            g_f_Sync_GetDiffItem(c.pOld, c.pNew, &result);
            ADD_FAILURE() << "no exception for " << c.szMessage;
        } catch (const Strata::CException& e) {
            EXPECT_STREQ(e.what(), c.szMessage);
        }
    }
    // One result is shared by all three calls and still has no children, so each failing call
    // threw before adding anything.
    EXPECT_EQ(result.GetFirstChild(), nullptr);
}

}  // namespace
