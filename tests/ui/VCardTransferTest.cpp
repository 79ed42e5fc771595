// The list's vCard commands: the selected contacts go to a .vcf file (other records stay
// out), and a .vcf file's cards come in under the selected category.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SafeViewFixture.h"
#include "store/vhCategories.h"
#include "tests/store/QueryRows.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDbFrame.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "zel-lib/src/zelDataModel.h"

namespace fs = std::filesystem;

namespace {

// The fixture makes a safe named Home with one contact and one note, starts the frame and opens
// that safe, so each test begins on its list. The test selects every row and exports: only the
// contact's card may reach the file. It then creates a category, selects it and imports a one-card
// file, checking the rows stored and the rows listed.
class VCardTransferTest : public vhtest::SafeViewTest {
protected:
    void SetUp() override
    {
        SafeViewTest::SetUp();
        m_home = MakeSafe("Home", {{"Contact", "Ann", "met at work"}, {"Note", "Loan", "x"}});
        StartFrame();
        Open(m_home);
    }

    void SelectAll()
    {
        View()->m_pList->SelectAll();
        View()->m_pList->SetCurrentItem(Model()->GetItem(0));
    }
    // The query must name its count column n, since that column's text is what gets parsed.
    static int Count(const std::string& sSql) { return std::stoi(vhtest::QueryOne(sSql, "n")); }

    std::string m_home;
};

TEST_F(VCardTransferTest, SelectedContactsGoToAFileAndCardsComeIntoTheSelectedCategory)
{
    SelectAll();
    const fs::path file = m_dir / "ann";
    vhModalTest::PushText(wxString::FromUTF8(file.string()));
    Command(ID_vhEXPORT_VCARD);
    // The export adds the .vcf ending to the typed name: "ann" is written as "ann.vcf".
    std::ifstream in(file.string() + ".vcf", std::ios::binary);
    const std::string sText{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(sText.find("NOTE:met at work\r\n"), std::string::npos) << sText;
    // The first and last BEGIN:VCARD sit at the same offset only when the file holds a single
    // card.
    EXPECT_EQ(sText.find("BEGIN:VCARD"), sText.rfind("BEGIN:VCARD"));  // the note stayed out

    const std::string sKey = CategoryKey(*CreateCategory(g_f_GetCategoryTree(), "Imported"));
    View()->m_pTreeCategory->Reload();
    View()->m_pTreeCategory->SelectCategory(sKey);
    Flush();
    const fs::path other = m_dir / "bob.vcf";
    std::ofstream(other, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Bob;;;\r\nEND:VCARD\r\n";
    // Clears the export's queued answers and recorded calls before the import's file name is
    // queued.
    vhModalTest::Reset();
    vhModalTest::PushText(wxString::FromUTF8(other.string()));
    Command(ID_vhIMPORT_VCARD);
    // Three rows: Ann, Loan and the imported Bob.
    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 3);
    EXPECT_EQ(Model()->GetCount(), 1u);  // Bob, under the selected category
}

}  // namespace
