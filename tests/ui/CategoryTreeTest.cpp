// The category tree panel: what the tree shows and how it filters, its commands and their
// dialogs, rearranging by dragging, filing records by dropping them, the trash, what is
// remembered per safe, backups of the tree, its history, and the editor's check mode.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/srchctrl.h>

#include <filesystem>

#include "PagesFixture.h"
#include "store/vhHistory.h"
#include "store/vhRowContainer.h"
#include "tests/store/SafeTemplate.h"
#include "ui/vhDlgHistoryCategoryTree.h"
#include "ui/vhIds.h"
#include "ui/vhPanelBtn.h"

using Strata::CTcpDataTreeItem;

namespace {

class CategoryTreeTest : public vhtest::PagesTest {
protected:
    // Text form of the shown category tree, used to compare the tree before and after a change and
    // against the stored copy.
    std::string Outline() const { return GetCategoryOutline(*g_f_GetCategoryTree()); }
    int Icon(const std::string& sKey) const
    {
        // Finds the item by category key, not by label, so a rename or another language does not
        // change what is found.
        return Tree()->GetItemImage(Tree()->FindItemByKey(sKey));
    }
    std::string Label(const std::string& sKey) const
    {
        return Tree()->GetItemText(Tree()->FindItemByKey(sKey)).ToStdString(wxConvUTF8);
    }
    std::string OpenWithRecords()
    {
        const std::string id = MakeFiledSafe([] {
            Store("n1", "Note", "Loan", {}, {"Banks"});
            Store("n2", "Note", "Visa", {}, {"Banks-ccard"});
            Store("n3", "Note", "Shopping", {}, {"Todo-1"});
        });
        StartFrame();
        Open(id);
        return id;
    }
};

TEST_F(CategoryTreeTest, TheTreeShowsTheUsersCategoriesThenTheBuiltInOnesWithBooks)
{
    OpenWithRecords();
    const std::vector<std::string> labels = TreeLabels();
    // More than thirty labels, because the built-in categories follow the user's own.
    ASSERT_GT(labels.size(), 30u);
    EXPECT_EQ(labels[0], "All categories");
    EXPECT_EQ(labels[1], "  Contacts");
    EXPECT_EQ(labels[2], "    Work");
    EXPECT_EQ(std::vector<std::string>(labels.end() - 6, labels.end()),
              (std::vector<std::string>{"  Synchronised contacts", "    Google", "    Outlook",
                                        "    CardDAV", "  Added by synchronisation", "  Trash"}));
    EXPECT_TRUE(Tree()->IsExpanded(Tree()->GetRootItem()));
    EXPECT_FALSE(Tree()->IsExpanded(Tree()->FindItemByKey("Contacts")));
    EXPECT_FALSE(TreePanel()->m_pEdit->IsEnabled());  // the root is not renamed

    // The open books show what the list includes: everything below the selection.
    EXPECT_EQ(Icon("0"), CqpTreeCategory::kIconOpened);
    EXPECT_EQ(Icon("Contacts-work"), CqpTreeCategory::kIconOpened);
    EXPECT_EQ(Icon("0-deleted"), CqpTreeCategory::kIconTrash);
    ClickCategory("Banks");
    // Selecting Banks also lists the record filed under its subcategory Banks-ccard.
    EXPECT_EQ(ListHeaders().size(), 2u);  // Banks and its credit cards
    EXPECT_EQ(Icon("Banks-ccard"), CqpTreeCategory::kIconOpened);
    EXPECT_EQ(Icon("Contacts"), CqpTreeCategory::kIconClosed);
    EXPECT_TRUE(TreePanel()->m_pEdit->IsEnabled());

    // SetValue alone sends no wxEVT_CHECKBOX in wxWidgets, so the event is processed by hand to
    // make the panel react; with subcategories off, Banks-ccard's book closes and only Loan stays.
    View()->m_pContent->m_pPanelBtn->m_pSubCategory->SetValue(false);
    wxCommandEvent toggle(wxEVT_CHECKBOX, ID_vhSHOW_SUBCATEGORY);
    View()->m_pContent->m_pPanelBtn->m_pSubCategory->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(Icon("Banks"), CqpTreeCategory::kIconOpened);
    EXPECT_EQ(Icon("Banks-ccard"), CqpTreeCategory::kIconClosed);
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Loan"}));
}

TEST_F(CategoryTreeTest, TypingFiltersByWordStartsAndHidesTheBuiltInCategories)
{
    OpenWithRecords();
    // Upper-case input still matches "Work" at its start; its parent Contacts stays visible and is
    // expanded so the match can be seen.
    TreePanel()->m_pSearch->SetValue("WOR");
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"All categories", "  Contacts", "    Work"}));
    EXPECT_TRUE(Tree()->IsExpanded(Tree()->FindItemByKey("Contacts")));

    TreePanel()->m_pSearch->SetValue("ork");  // inside a word only
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"All categories"}));

    TreePanel()->m_pSearch->SetValue("");
    EXPECT_EQ(TreeLabels().back(), "  Trash");
    // Opened by the search only: not remembered as the user's choice.
    EXPECT_FALSE(Tree()->IsExpanded(Tree()->FindItemByKey("Contacts")));
}

TEST_F(CategoryTreeTest, NewRenameAndDeleteAskThenStoreTheTree)
{
    OpenWithRecords();
    ClickCategory("Contacts");

    // PushText queues the answer the name prompt will return; the surrounding spaces are trimmed,
    // giving the label "Projects".
    vhModalTest::PushText("Projects  ");
    TreePanel()->NewCategory();
    Flush();
    EXPECT_EQ(vhModalTest::Calls().back().sCaption, "New category");
    // The new key is chosen by the panel, so it is read back from the selection.
    const std::string sNew = TreePanel()->GetSelectedKey();
    EXPECT_EQ(Label(sNew), "Projects");
    EXPECT_EQ(Tree()->GetItemText(Tree()->GetItemParent(Tree()->FindItemByKey(sNew))), "Contacts");
    EXPECT_EQ(View()->GetSelectedCategory(), sNew);  // the list follows

    vhModalTest::PushText("Jobs");
    TreePanel()->RenameCategory();
    Flush();
    EXPECT_EQ(vhModalTest::Calls().back().sCaption, "Rename category");
    EXPECT_EQ(Label(sNew), "Jobs");
    CTcpDataTreeItem stored;
    stored.SetName("Categories");
    // Reading the stored "categories" configuration proves the rename was written to the safe, not
    // just shown.
    ASSERT_TRUE(GetConf("categories", &stored));
    EXPECT_NE(GetCategoryOutline(stored).find("    Jobs\n"), std::string::npos);

    // Answering No leaves the category in place; the confirmation text is checked only on the
    // second try, with Yes.
    vhModalTest::PushAnswer(wxNO);
    TreePanel()->DeleteCategory();
    Flush();
    EXPECT_TRUE(Tree()->FindItemByKey(sNew).IsOk());
    vhModalTest::PushAnswer(wxYES);
    TreePanel()->DeleteCategory();
    Flush();
    EXPECT_EQ(vhModalTest::Calls().back().sText,
              "Delete the category 'Jobs' with all its subcategories? The records filed under it "
              "are kept.");
    EXPECT_FALSE(Tree()->FindItemByKey(sNew).IsOk());
    // After a delete, both the tree selection and the list fall back to the deleted category's
    // parent.
    EXPECT_EQ(TreePanel()->GetSelectedKey(), "Contacts");
    EXPECT_EQ(View()->GetSelectedCategory(), "Contacts");

    // Built-in categories are neither renamed nor deleted; a new one under them goes top.
    ClickCategory("0-sync-contacts");
    // Delete stays disabled on a built-in category; a new category asked for there is put at the
    // top level under the root.
    EXPECT_FALSE(TreePanel()->m_pDel->IsEnabled());
    vhModalTest::PushText("Top");
    TreePanel()->NewCategory();
    Flush();
    EXPECT_EQ(Tree()->GetItemParent(Tree()->FindItemByKey(TreePanel()->GetSelectedKey())),
              Tree()->GetRootItem());
}

TEST_F(CategoryTreeTest, DraggedCategoriesMoveBeforeTheTargetOrIntoItWithCtrl)
{
    OpenWithRecords();
    const std::string sBefore = Outline();
    // Each of these is refused: moving into its own subcategory, with or without Ctrl, onto
    // itself, moving the trash, and moving before the root; the outline is unchanged afterwards.
    EXPECT_FALSE(TreePanel()->MoveCategory("Contacts", "Contacts-work", false));
    EXPECT_FALSE(TreePanel()->MoveCategory("Contacts", "Contacts-work", true));
    EXPECT_FALSE(TreePanel()->MoveCategory("Contacts", "Contacts", false));
    EXPECT_FALSE(TreePanel()->MoveCategory("0-deleted", "Contacts", false));
    EXPECT_FALSE(TreePanel()->MoveCategory("Notes", "0", false));
    Flush();
    EXPECT_EQ(Outline(), sBefore);

    EXPECT_TRUE(TreePanel()->MoveCategory("Notes", "Contacts", false));
    EXPECT_TRUE(TreePanel()->MoveCategory("Todo-1", "Banks", true));
    Flush();
    EXPECT_EQ(Outline().rfind("Notes\n", 0), 0u);
    EXPECT_EQ(Tree()->GetItemText(Tree()->GetLastChild(Tree()->FindItemByKey("Banks"))),
              "Very important");
    EXPECT_EQ(TreePanel()->GetSelectedKey(), "Todo-1");
    // Keys stay: the record filed under the moved category is still found there.
    ClickCategory("Todo-1");
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Shopping"}));
    CTcpDataTreeItem stored;
    stored.SetName("Categories");
    ASSERT_TRUE(GetConf("categories", &stored));
    // The stored tree matches the one shown, so the move was saved.
    EXPECT_EQ(GetCategoryOutline(stored), Outline());
}

TEST_F(CategoryTreeTest, DroppedRecordsAreFiledAndWithCtrlUnfiled)
{
    OpenWithRecords();
    CTcpDataTreeItem container;
    // Builds the same row container a drag of records n1 and n3 carries.
    g_f_MakeRowContainer({"n1", "n3"}, container);
    const wxTreeItemId urls = Tree()->FindItemByKey("Urls");

    // A drop without Ctrl adds the category to the record's existing ones.
    EXPECT_TRUE(TreePanel()->DropRecords(urls, container, false));
    EXPECT_TRUE(FiledUnder("n1", "Urls"));
    EXPECT_TRUE(FiledUnder("n1", "Banks"));  // filed in addition
    EXPECT_EQ(StoredField("n3", "categorys"), "");
    ClickCategory("Urls");
    EXPECT_EQ(ListHeaders().size(), 2u);

    g_f_MakeRowContainer({"n1"}, container);
    // With Ctrl the dropped category is removed from the record; the list of the selected Urls is
    // reloaded and keeps only Shopping.
    EXPECT_TRUE(TreePanel()->DropRecords(Tree()->FindItemByKey("Urls"), container, true));
    EXPECT_FALSE(FiledUnder("n1", "Urls"));
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Shopping"}));  // the list reloaded

    // Nothing is filed under the root or in the trash.
    EXPECT_FALSE(TreePanel()->DropRecords(Tree()->FindItemByKey("0-deleted"), container, false));
    EXPECT_FALSE(FiledUnder("n1", "0-deleted"));
}

TEST_F(CategoryTreeTest, RecordsFromAnotherSafeAreMatchedByGuidAndBringAttachments)
{
    OpenWithRecords();
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1"}, container);
    // A container marked as coming from another safe has its rows matched by guid, not by row id.
    container.SetAttr("dbguid", "another.safe");
    CTcpDataTreeItem* pRow = container.FindChild("vh_row")->FindChild("Row");
    pRow->SetChildText("id", "999");  // that safe's row number means nothing here
    // A copy of the row with a new guid stands for a record this safe lacks; the attachment row
    // belongs to it through parent_guid.
    CTcpDataTreeItem* pNew = container.FindChild("vh_row")->AddChild("Row");
    pNew->CopyFrom(pRow);
    pNew->SetChildText("guid", "from.elsewhere");
    pNew->SetChildText("row_header", "Imported");
    CTcpDataTreeItem* pAttach = container.FindChild("vh_attach")->AddChild("Row");
    pAttach->SetChildText("guid", "att.1");
    pAttach->SetChildText("parent_guid", "from.elsewhere");
    pAttach->SetChildText("attach_header", "scan.pdf");

    EXPECT_TRUE(TreePanel()->DropRecords(Tree()->FindItemByKey("Notes"), container, false));
    // The known guid n1 keeps row id 1 although the container said 999, so it was updated rather
    // than added.
    EXPECT_EQ(RowId("n1"), "1");  // updated in place
    EXPECT_TRUE(FiledUnder("n1", "Notes"));
    EXPECT_TRUE(FiledUnder("from.elsewhere", "Notes"));
    CTcpDataTreeItem rows;
    rows.SetName("Rows");
    g_f_ClearSqlBuf();
    // Counted with a direct query: the three stored notes plus the one imported record gives four.
    g_oSqlBuf << "select count(*) as n from vh_row;";
    FzelGetRowQ(nullptr, &rows);
    EXPECT_EQ(rows.FindChild("Row")->GetChildText("n"), "4");
    rows.Clear();
    rows.SetName("Rows");
    g_f_ClearSqlBuf();
    g_oSqlBuf << "select count(*) as n from vh_attach where guid='att.1';";
    FzelGetRowQ(nullptr, &rows);
    // The imported record's attachment is stored once.
    EXPECT_EQ(rows.FindChild("Row")->GetChildText("n"), "1");
}

TEST_F(CategoryTreeTest, TheTrashListsTheDeletedRecords)
{
    OpenWithRecords();
    CTcpDataTreeItem row;
    row.SetName("Row");
    row.SetAttr("table", "vh_row");
    row.SetAttr("guid", "n2");
    // Records n2 as deleted; the trash then lists Visa, and the root lists only the two records
    // that are left.
    ASSERT_TRUE(MarkRowDeleted(row, false));
    ClickCategory("0-deleted");
    EXPECT_TRUE(View()->IsTrash());
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Visa"}));
    EXPECT_EQ(Icon("0-deleted"), CqpTreeCategory::kIconTrash);
    ClickCategory("0");
    EXPECT_EQ(ListHeaders().size(), 2u);
}

TEST_F(CategoryTreeTest, SelectionAndExpansionComeBackWhenTheSafeIsOpenedAgain)
{
    const std::string id = OpenWithRecords();
    // Banks is expanded and then collapsed, so only Contacts should come back expanded.
    Tree()->Expand(Tree()->FindItemByKey("Contacts"));
    Tree()->Expand(Tree()->FindItemByKey("Banks"));
    Tree()->Collapse(Tree()->FindItemByKey("Banks"));
    ClickCategory("Banks-ccard");
    PressEscape();
    // Selection and expansion are kept per safe, under a configuration path that includes the safe
    // id.
    const wxString sPath = "/Persistent_Options/" + wxString(id) + "/qpPanelTreeCategory/";
    EXPECT_EQ(ConfText(sPath + "Selected"), "Banks-ccard");

    Open(id);
    EXPECT_EQ(TreePanel()->GetSelectedKey(), "Banks-ccard");
    EXPECT_TRUE(Tree()->IsExpanded(Tree()->FindItemByKey("Contacts")));
    EXPECT_FALSE(Tree()->IsExpanded(Tree()->FindItemByKey("Urls")));
    // Reopening restores the list of the remembered category too: only Visa is filed under
    // Banks-ccard.
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Visa"}));

    // A remembered category that is gone selects the root.
    PressEscape();
    // Writes a key that no category has, straight into the configuration, before reopening.
    wxConfigBase::Get()->Write(sPath + "Selected", "no-such-key");
    Open(id);
    EXPECT_EQ(TreePanel()->GetSelectedKey(), "0");
    // With the root selected, all three notes are listed.
    EXPECT_EQ(ListHeaders().size(), 3u);
}

TEST_F(CategoryTreeTest, TheTreeIsBackedUpToAFileAndRestoredFromIt)
{
    OpenWithRecords();
    const std::string sBefore = Outline();
    const std::string sFile = (m_dir / "backups" / "tree.vhtree").string();
    const std::string sOlder = (m_dir / "backups" / "older.vhtree").string();
    // PushText supplies the file name the save prompt would ask for; the first backup goes to the
    // older file, the second to tree.vhtree.
    vhModalTest::PushText(wxString::FromUTF8(sOlder));
    TreePanel()->BackupTree();
    vhModalTest::PushText(wxString::FromUTF8(sFile));
    TreePanel()->BackupTree();
    EXPECT_EQ(vhModalTest::Calls().back().sText, "Backup Tree Category");
    EXPECT_TRUE(std::filesystem::exists(sFile));
    EXPECT_FALSE(std::filesystem::exists(sOlder));  // the same tree is kept once

    // Deleting Calls changes the tree, so that the restore can be seen to bring it back.
    ClickCategory("Calls");
    vhModalTest::PushAnswer(wxYES);
    TreePanel()->DeleteCategory();
    Flush();
    ASSERT_NE(Outline(), sBefore);

    vhModalTest::PushText(wxString::FromUTF8(sFile));
    TreePanel()->RestoreTree();
    Flush();
    EXPECT_EQ(vhModalTest::Calls().back().sText, "Restore Tree Category");
    EXPECT_EQ(Outline(), sBefore);
    EXPECT_TRUE(Tree()->FindItemByKey("Calls").IsOk());

    // A file that is no tree changes nothing and says so.
    Write("backups/bad.vhtree", "not a tree at all");
    vhModalTest::PushText(wxString::FromUTF8((m_dir / "backups" / "bad.vhtree").string()));
    TreePanel()->RestoreTree();
    // What failed, then the reader's reason.
    const wxString sShown = vhModalTest::Calls().back().sText;
    // The first line says what failed, and some reason must follow the line break.
    EXPECT_TRUE(sShown.StartsWith("The category tree file could not be written or read.\n"))
        << sShown;
    EXPECT_GT(sShown.AfterFirst('\n').length(), 0u) << sShown;
    EXPECT_EQ(Outline(), sBefore);
}

TEST_F(CategoryTreeTest, TheCategoryHistoryDialogRestoresAnEarlierTree)
{
    OpenWithRecords();
    ClickCategory("Notes");
    vhModalTest::PushText("Memos");
    TreePanel()->RenameCategory();
    Flush();
    ASSERT_EQ(Label("Notes"), "Memos");

    // PushDialog runs this inside the history dialog's modal loop: Yes is queued for the
    // confirmation, then the first link is clicked to restore the tree from before the rename.
    vhModalTest::PushDialog([](wxDialog* pDlg) {
        auto* pDialog = static_cast<CvhDlgHistoryCategoryTree*>(pDlg);
        EXPECT_EQ(pDialog->GetTitle(), "Category tree history");
        vhModalTest::PushAnswer(wxYES);
        pDialog->m_pHtml->OnLinkClicked(wxHtmlLinkInfo(Links(pDialog->m_pHtml)[0]));
    });
    TreePanel()->ShowHistory();
    Flush();
    EXPECT_EQ(Label("Notes"), "Notes");
}

TEST_F(CategoryTreeTest, InCheckModeTheBoxesFileTheEditedRecord)
{
    OpenWithRecords();
    CTcpDataTreeItem rec;
    rec.SetName("Record");
    // In the record, "unchecked" set to "0" means filed and "1" means cleared in the editor.
    CTcpDataTreeItem* pCats = rec.AddChild("Row")->GetChild("row_data_tree")->GetChild("categorys");
    pCats->AddChild("Banks")->SetAttr("unchecked", "0");
    pCats->AddChild("Urls")->SetAttr("unchecked", "1");  // cleared in the editor

    auto* pFrame = new wxFrame(m_pFrame, wxID_ANY, "editor");
    // A check-mode panel works directly on the record passed in, so the record's categorys node is
    // checked afterwards.
    auto* pPanel = new CqpPanelTreeCategory(pFrame, CqpPanelTreeCategory::kModeCheck, &rec);
    CqpTreeCategory* pTree = pPanel->m_pTree;
    EXPECT_TRUE(pTree->IsChecked(pTree->FindItemByKey("Banks")));
    EXPECT_FALSE(pTree->IsChecked(pTree->FindItemByKey("Urls")));
    EXPECT_TRUE(pTree->IsExpanded(pTree->FindItemByKey("Contacts")));
    // Only the synchronised contacts of the built-in categories.
    EXPECT_TRUE(pTree->FindItemByKey("0-1-sync-google").IsOk());
    EXPECT_FALSE(pTree->FindItemByKey("0-deleted").IsOk());

    int nHeard = 0;
    // Bound on the parent frame: tree events are command events and travel up to it, so this
    // counts the clicks the editor is told about.
    pFrame->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [&](wxTreeEvent&) { ++nHeard; });
    const auto click = [&](const char* szKey) {
        // Simulates a click on the item's check box image.
        wxTreeEvent evt(wxEVT_TREE_STATE_IMAGE_CLICK, pTree, pTree->FindItemByKey(szKey));
        pTree->GetEventHandler()->ProcessEvent(evt);
    };
    click("Contacts-home");
    click("Banks");
    EXPECT_EQ(nHeard, 2);  // the editor hears of each
    // Checking adds a child named by the key with the category's label as text; unchecking Banks
    // removes its child rather than marking it.
    EXPECT_EQ(pCats->GetChildText("Contacts-home"), "Home");
    EXPECT_FALSE(pCats->FindChild("Banks"));
    EXPECT_TRUE(pTree->IsChecked(pTree->FindItemByKey("Contacts-home")));
    // Flush lets the pending destruction of the frame run before the test ends.
    pFrame->Destroy();
    Flush();
}

TEST_F(CategoryTreeTest, AnotherLanguageRelabelsTheTreeAndThePages)
{
    OpenWithRecords();
    ClickCategory("Banks");
    // Switching the language relabels the built-in categories but keeps the selection; the button
    // and tab texts are compared with the text table instead of fixed strings.
    m_pFrame->SwitchLanguage("Russian");
    EXPECT_EQ(Label("0"), "Все категории");
    EXPECT_EQ(Label("0-deleted"), "Корзина");
    EXPECT_EQ(TreePanel()->GetSelectedKey(), "Banks");
    EXPECT_EQ(TreePanel()->m_pAdd->GetLabel(), wxString::FromUTF8(g_f_TextUtf8("btn-add")));
    EXPECT_EQ(Tab(0)->GetBook()->GetPageText(0), wxString::FromUTF8(g_f_TextUtf8("lbl-Note")));
    m_pFrame->SwitchLanguage("English");
    EXPECT_EQ(Label("0-deleted"), "Trash");
}

TEST_F(CategoryTreeTest, TheButtonsFitTheNarrowPaneInEveryLanguage)
{
    OpenWithRecords();
    // Narrows the tree pane to 220 pixels, the case in which longer labels could overflow.
    View()->m_pSplitter->SetSashPosition(220);
    for (const char* szLanguage : {"English", "Russian"}) {
        m_pFrame->SwitchLanguage(szLanguage);
        Flush();
        // wxYield lets the new layout take effect before the rectangles are read.
        wxYield();
        const wxRect pane(TreePanel()->GetClientSize());
        ASSERT_LE(pane.width, 220) << szLanguage;
        // Each button has to lie inside the pane, be no narrower than its best size so its label
        // is not cut, and stay clear of the tree and of its neighbours.
        for (wxButton* p : {TreePanel()->m_pAdd, TreePanel()->m_pEdit, TreePanel()->m_pDel}) {
            const wxRect r = p->GetRect();
            EXPECT_TRUE(pane.Contains(r)) << szLanguage << " " << p->GetLabel();
            EXPECT_GE(r.width, p->GetBestSize().x) << szLanguage << " " << p->GetLabel();
            EXPECT_FALSE(r.Intersects(Tree()->GetRect())) << szLanguage << " " << p->GetLabel();
        }
        EXPECT_FALSE(TreePanel()->m_pAdd->GetRect().Intersects(TreePanel()->m_pEdit->GetRect()));
        EXPECT_FALSE(TreePanel()->m_pEdit->GetRect().Intersects(TreePanel()->m_pDel->GetRect()));
    }
}

}  // namespace
