// The user's and the built-in category trees: paths, outlines, sub-category keys, edits
// and their history, tree files, and the categories of a new safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "OpenSafeFixture.h"
#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Ex.h"
#include "store/vhCategories.h"
#include "store/vhRowKeys.h"
#include "store/vhSafeKeys.h"
#include "store/vhTransaction.h"
#include "strata/Exceptions.h"
#include "strata/FileMem.h"

namespace {

using Strata::CTcpDataTreeItem;

// Fixture that builds the built-in category tree from the current language before each test and
// rebuilds it after. Tests that change the language therefore must call MakeStaticCategories again
// to see the new titles.
class CategoriesTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        InstallLanguages();
        MakeStaticCategories();
    }
    void TearDown() override
    {
        OpenSafeTest::TearDown();
        // Runs after the base teardown, so the built-in tree is rebuilt from whatever language
        // state that teardown leaves.
        MakeStaticCategories();
    }
    // Work (k1) > Projects (k2); Home (k3); a title with HTML characters (k4) > leaf (k5).
    static void StoreSampleTree()
    {
        // Each child's name is its key and its text is its title. Calling this again replaces the
        // stored tree, which the case loops rely on to reset.
        CTcpDataTreeItem tree;
        tree.SetName("Categories");
        tree.AddChild("k1", "Work")->AddChild("k2", "Projects");
        tree.AddChild("k3", "Home");
        tree.AddChild("k4", "R&D <\"x\">")->AddChild("k5", "Leaf");
        SaveCategoryTree(tree);
    }
    static std::string StoredOutline()
    {
        // Reads the "categories" entry straight from the database rather than from the loaded
        // tree, so tests can compare what is stored with what is loaded.
        CTcpDataTreeItem stored;
        stored.SetName("x");
        GetConf("categories", &stored);
        return GetCategoryOutline(stored);
    }
    // Lines at the same place that differ, for outlines of as many lines.
    static int DifferingLines(const std::string& a, const std::string& b)
    {
        // Returns −1 when the line counts differ. For example, "a\nb\n" against "a\nc\n" gives 1.
        std::istringstream ia(a), ib(b);
        std::string la, lb;
        int n = 0;
        while (std::getline(ia, la)) {
            if (!std::getline(ib, lb))
                return -1;
            n += la != lb;
        }
        // A line left over in b also means the counts differ.
        return std::getline(ib, lb) ? -1 : n;
    }
    // Every stored edit of the tree is expected to add exactly one of these history rows.
    static int CategoryEntries()
    {
        return std::stoi(
            One("select count(*) as n from vh_history where "
                "history_tab_name='category_tree';",
                "n"));
    }
};

TEST_F(CategoriesTest, PathsWithAndWithoutLinksWalkTheUserTreeThenTheBuiltInOne)
{
    StoreSampleTree();
    struct Case {
        const char* szKey;
        bool bLinks;
        const char* szPath;
    };
    // Plain paths are "/ " followed by the titles joined by " / ", with a trailing space. With
    // links, each title becomes an anchor to category-guid:key, with its text HTML-escaped (&
    // becomes &amp;). Keys missing from the user tree are looked up in the built-in tree. Unknown
    // keys and the root key "0" give an empty path.
    const Case cases[] = {
        {"k3", false, "/ Home "},
        {"k2", false, "/ Work / Projects "},
        {"k3", true, "/ <a href=\"category-guid:k3\">Home</a> "},
        {"k5", true,
         "/ <a href=\"category-guid:k4\">R&amp;D &lt;&quot;x&quot;&gt;</a> "
         "/ <a href=\"category-guid:k5\">Leaf</a> "},
        {"k5", false, "/ R&D <\"x\"> / Leaf "},
        {"0-1-sync-google", false, "/ Synchronised contacts / Google "},
        {"0-deleted", false, "/ Trash "},
        {"nope", false, ""},
        {"nope", true, ""},
        {"0", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCategoryPath(c.szKey, c.bLinks), c.szPath) << c.szKey << c.bLinks;
}

TEST_F(CategoriesTest, BuiltInTreeFollowsTheLanguage)
{
    struct Case {
        const char* szLang;
        const char* szKey;
        const char* szPath;
    };
    const Case cases[] = {
        {"English", "0-1-sync-outlook", "/ Synchronised contacts / Outlook "},
        {"English", "0-added-after-syns", "/ Added by synchronisation "},
        {"Russian", "0-1-sync-google", "/ Синхронизируемые контакты / Google "},
        {"Russian", "0-deleted", "/ Корзина "},
    };
    for (const Case& c : cases) {
        g_pGlobals->m_sLang = c.szLang;
        // Switching the language alone is not enough; the built-in tree is rebuilt here.
        MakeStaticCategories();
        EXPECT_EQ(GetCategoryPath(c.szKey, false), c.szPath) << c.szLang;
    }
    const CTcpDataTreeItem* pStatic = g_f_GetStaticCategories();
    EXPECT_STREQ(pStatic->GetName(), "StaticCategory");
    // After the loop the last language set was Russian, so the built-in tree holds Russian titles.
    EXPECT_EQ(GetCategoryOutline(*pStatic),
              "Синхронизируемые контакты\n    Google\n    Outlook\n    CardDAV\n"
              "Добавлены при синхронизации\nКорзина\n");
}

TEST_F(CategoriesTest, OutlineAndSubCategoryKeysArePreOrder)
{
    CTcpDataTreeItem tree;
    tree.SetName("Categories");
    CTcpDataTreeItem* pA = tree.AddChild("A", "Alpha");
    pA->AddChild("B", "Beta")->AddChild("C", "Gamma");
    pA->AddChild("D", "Delta");
    tree.AddChild("E", "Epsilon");
    // Pre-order: a parent comes before its children, indented four spaces per level of depth.
    EXPECT_EQ(GetCategoryOutline(tree), "Alpha\n    Beta\n        Gamma\n    Delta\nEpsilon\n");
    SaveCategoryTree(tree);

    struct Case {
        const char* szKey;
        const char* szKeys;
    };
    // A key followed by all its descendants in pre-order, joined by " OR ". Built-in keys expand
    // the same way, and unknown keys give an empty string.
    const Case cases[] = {
        {"A", "A OR B OR C OR D"},
        {"B", "B OR C"},
        {"D", "D"},
        {"0-sync-contacts",
         "0-sync-contacts OR 0-1-sync-google OR 0-1-sync-outlook OR 0-1-sync-carddav"},
        {"nope", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSubCategoryKeys(c.szKey), c.szKeys) << c.szKey;
}

TEST_F(CategoriesTest, TreeIsLoadedOncePerOpenSafeAndDroppedOnClose)
{
    StoreSampleTree();
    CTcpDataTreeItem* pTree = g_f_GetCategoryTree();
    EXPECT_EQ(pTree->GetFirstChild()->GetText(), "Work");

    // Changed behind the program's back: the loaded tree stays until the safe is closed.
    CTcpDataTreeItem other;
    other.SetName("Categories");
    other.AddChild("k9", "Elsewhere");
    // Writes the stored entry directly, without touching the loaded tree.
    SetConf("categories", other);
    EXPECT_EQ(g_f_GetCategoryTree()->GetFirstChild()->GetText(), "Work");

    g_f_CloseSafe();
    // After close the loaded tree is empty and user keys resolve to nothing, while built-in keys
    // still do.
    EXPECT_EQ(g_f_GetCategoryTree()->GetFirstChild(), nullptr);
    EXPECT_EQ(GetCategoryPath("k1", false), "");
    EXPECT_EQ(GetCategoryPath("0-deleted", false), "/ Trash ") << "the built-in tree stays";
}

TEST_F(CategoriesTest, UnreadableStoredTreeIsNeverTakenForAnEmptyOne)
{
    StoreSampleTree();
    // Dropping the loaded tree forces the next access to read the database. With vh_conf renamed
    // away, both loading and saving must throw rather than act on an empty tree.
    g_f_DropCategoryTree();
    g_oDbh.Do("alter table vh_conf rename to vh_conf_away;");
    EXPECT_THROW(g_f_GetCategoryTree(), std::exception);
    CTcpDataTreeItem tree;
    tree.SetName("Categories");
    EXPECT_THROW(SaveCategoryTree(tree), std::exception);
    g_oDbh.Do("alter table vh_conf_away rename to vh_conf;");
    // With the table back, the tree loads unchanged, which shows the failed save stored nothing.
    EXPECT_EQ(GetCategoryPath("k3", false), "/ Home ");
    EXPECT_EQ(StoredOutline(), "Work\n    Projects\nHome\nR&D <\"x\">\n    Leaf\n");
}

TEST_F(CategoriesTest, SafeWithoutStoredTreeHasOnlyTheRootAndTheBuiltInCategories)
{
    // With no stored entry, the loaded tree is just a root named Categories with key "0".
    // Default-tree keys such as Contacts are absent, while built-in keys still resolve.
    g_oDbh.Do("delete from vh_conf where key_name='categories';");
    g_f_DropCategoryTree();
    const CTcpDataTreeItem* pTree = g_f_GetCategoryTree();
    EXPECT_STREQ(pTree->GetName(), "Categories");
    EXPECT_EQ(pTree->GetFirstChild(), nullptr);
    EXPECT_EQ(CategoryKey(*pTree), "0");
    EXPECT_EQ(GetCategoryPath("Contacts", false), "");
    EXPECT_EQ(GetCategoryPath("0-sync-contacts", false), "/ Synchronised contacts ");
}

TEST_F(CategoriesTest, CreateRenameAndDeleteAreStoredAtOnceWithOneHistoryEntryEach)
{
    CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    const int nBase = CategoryEntries();

    // Leading and trailing whitespace is trimmed from the title. The new category's key is
    // generated and read back from the item's name.
    CTcpDataTreeItem* pTravel = CreateCategory(pRoot, "Travel \t\r\n");
    ASSERT_NE(pTravel, nullptr);
    EXPECT_EQ(pTravel->GetText(), "Travel");
    EXPECT_EQ(CategoryEntries(), nBase + 1);
    const std::string sKey = pTravel->GetName();
    EXPECT_NE(StoredOutline().find("\nTravel\n"), std::string::npos);
    CTcpDataTreeItem* pTrip = CreateCategory(pTravel, "Rome");
    ASSERT_NE(pTrip, nullptr);
    const std::string sTripKey = pTrip->GetName();

    // Refused: blank titles, the root's title, the built-in tree.
    EXPECT_EQ(CreateCategory(pRoot, " \t"), nullptr);
    EXPECT_FALSE(RenameCategory(pRoot, "All"));
    EXPECT_FALSE(RenameCategory(pTravel, "   "));
    CTcpDataTreeItem* pTrash = FindCategory("0-deleted");
    ASSERT_NE(pTrash, nullptr);
    EXPECT_FALSE(RenameCategory(pTrash, "Bin"));
    EXPECT_FALSE(DeleteCategory(pTrash));
    EXPECT_EQ(CreateCategory(pTrash, "Inside"), nullptr);
    // None of the refused calls stored anything; only the two successful creates added history.
    EXPECT_EQ(CategoryEntries(), nBase + 2);

    const std::string sBefore = StoredOutline();
    // Trailing spaces are trimmed on rename too, and exactly one line of the stored outline
    // changes.
    ASSERT_TRUE(RenameCategory(pTravel, "Journeys  "));
    EXPECT_EQ(CategoryEntries(), nBase + 3);
    const std::string sAfter = StoredOutline();
    EXPECT_EQ(DifferingLines(sBefore, sAfter), 1);
    EXPECT_NE(sAfter.find("\nJourneys\n    Rome\n"), std::string::npos);

    // A record filed below the category keeps its keys when the category goes.
    CTcpDataTreeItem rec;
    // A Note filed under Rome; its search words carry the category path "Journeys Rome".
    MakeRecord(rec, "1700000000.2.1", "Note", "Colosseum", {}, {sTripKey.c_str()});
    EXPECT_NE(One("select * from vh_row_keys;", "search_keys").find("Journeys Rome"),
              std::string::npos);
    // Deleting Journeys takes Rome with it in a single history entry. Travel was the last top
    // item, so the new outline is the earlier one cut where Travel began.
    ASSERT_TRUE(DeleteCategory(FindCategory(sKey)));
    EXPECT_EQ(CategoryEntries(), nBase + 4);
    EXPECT_EQ(FindCategory(sTripKey), nullptr);
    EXPECT_EQ(StoredOutline(), sBefore.substr(0, sBefore.find("Travel\n")));
    // The record's category keys and its stored categorys field still name Rome's key after the
    // category is gone.
    EXPECT_EQ(One("select * from vh_row_keys;", "vh_categorys"), " " + sTripKey);
    EXPECT_EQ(StoredFields("1700000000.2.1")->FindChild("categorys")->GetFirstChild()->GetName(),
              sTripKey);
    // Stored again, the record's words no longer name the category.
    ASSERT_TRUE(StoreRecord(rec, true));
    EXPECT_EQ(One("select * from vh_row_keys;", "search_keys").find("Rome"), std::string::npos);
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(CategoriesTest, MoveGoesIntoOrBeforeAndRefusesTheRootOwnSubtreeAndNoOps)
{
    // From the sample tree: Work > Projects; Home; R&D > Leaf.
    struct Case {
        const char* szKey;
        const char* szTarget;
        bool bInto;
        const char* szOutline;  // null: refused, nothing changes
    };
    // With bInto the item becomes the target's last child; without it, the item goes right before
    // the target among the target's siblings. Moving k3 into k1 puts Home after Projects. Moving
    // k2 before k1 makes Projects the first top item. Refused moves change neither the stored nor
    // the loaded tree and add no history.
    const Case cases[] = {
        {"k3", "k1", true, "Work\n    Projects\n    Home\nR&D <\"x\">\n    Leaf\n"},
        {"k1", "k5", true, "Home\nR&D <\"x\">\n    Leaf\n        Work\n            Projects\n"},
        {"k2", "k1", false, "Projects\nWork\nHome\nR&D <\"x\">\n    Leaf\n"},
        {"k5", "k3", false, "Work\n    Projects\nLeaf\nHome\nR&D <\"x\">\n"},
        {"k2", "0", true, "Work\nHome\nR&D <\"x\">\n    Leaf\nProjects\n"},
        {"k1", "0", true, nullptr},    // already a child there
        {"k1", "k3", false, nullptr},  // already right before it
        {"k1", "k2", true, nullptr},   // into its own subtree
        {"k1", "k2", false, nullptr},
        {"k1", "k1", true, nullptr},
        {"k1", "k1", false, nullptr},
        {"0", "k1", true, nullptr},
        {"k3", "0", false, nullptr},
        {"nope", "k1", true, nullptr},
        {"k1", "nope", true, nullptr},
        {"k1", "", true, nullptr},
        {"", "k1", true, nullptr},
        {"0-deleted", "k1", true, nullptr},
        {"k3", "0-deleted", true, nullptr},
        {"k3", "0-sync-contacts", false, nullptr},
    };
    const std::string sSample = "Work\n    Projects\nHome\nR&D <\"x\">\n    Leaf\n";
    // Each case starts again from the sample tree. The stored and loaded outlines must agree.
    for (const Case& c : cases) {
        StoreSampleTree();
        const int nEntries = CategoryEntries();
        const bool bMoved = MoveCategory(c.szKey, c.szTarget, c.bInto);
        const std::string sWant = c.szOutline ? c.szOutline : sSample;
        const std::string sCase =
            std::string(c.szKey) + (c.bInto ? " into " : " before ") + c.szTarget;
        EXPECT_EQ(bMoved, c.szOutline != nullptr) << sCase;
        EXPECT_EQ(StoredOutline(), sWant) << sCase;
        EXPECT_EQ(GetCategoryOutline(*g_f_GetCategoryTree()), sWant) << sCase;
        EXPECT_EQ(CategoryEntries(), nEntries + (bMoved ? 1 : 0)) << sCase;
    }
    // The subtree moves with its keys: the paths follow.
    StoreSampleTree();
    // k4 carries k5 along, so Leaf's path and k1's sub-category keys both grow.
    ASSERT_TRUE(MoveCategory("k4", "k2", true));
    EXPECT_EQ(GetCategoryPath("k5", false), "/ Work / Projects / R&D <\"x\"> / Leaf ");
    EXPECT_EQ(GetSubCategoryKeys("k1"), "k1 OR k2 OR k4 OR k5");
}

TEST_F(CategoriesTest, TreeFileRestoresTheTreeAndEmptyOrForeignFilesChangeNothing)
{
    StoreSampleTree();
    const std::string sFile = (m_dir / "backups" / "tree.vhtree").string();
    WriteCategoryTreeFile(sFile);
    // Checks the opening text of the written file's header.
    EXPECT_EQ(vhtest::ReadFile(sFile).substr(0, 18), "tcpitemdatatreeobj");

    CTcpDataTreeItem* pHome = FindCategory("k3");
    ASSERT_TRUE(RenameCategory(pHome, "House"));
    const std::string sChanged = StoredOutline();

    vhtest::WriteFile(m_dir / "empty.vhtree", "");
    vhtest::WriteFile(m_dir / "foreign.vhtree", "PK\x03\x04 not a tree at all");
    // An empty file and a missing file fail the same way: one message and no change.
    for (const std::string& s :
         {(m_dir / "empty.vhtree").string(), (m_dir / "missing.vhtree").string()}) {
        m_oMessages.Messages().clear();
        EXPECT_FALSE(RestoreCategoryTreeFile(s));
        ASSERT_EQ(m_oMessages.Messages().size(), 1u);
        EXPECT_EQ(m_oMessages.Messages()[0], "Category tree file is empty");
    }
    // A file with foreign content throws instead of reporting an empty file.
    EXPECT_THROW(RestoreCategoryTreeFile((m_dir / "foreign.vhtree").string()), Strata::CException);
    EXPECT_EQ(StoredOutline(), sChanged);
    EXPECT_EQ(GetCategoryPath("k3", false), "/ House ");

    const int nBase = CategoryEntries();
    // Restoring counts as one edit and brings back Home, which had been renamed.
    ASSERT_TRUE(RestoreCategoryTreeFile(sFile));
    EXPECT_EQ(CategoryEntries(), nBase + 1);
    EXPECT_EQ(GetCategoryPath("k3", false), "/ Home ");
    EXPECT_EQ(GetCategoryPath("k5", false), "/ R&D <\"x\"> / Leaf ");
    EXPECT_STREQ(g_f_GetCategoryTree()->GetName(), "Categories");
}

// A tree as the binary form can carry it and the tree's own calls cannot make it: every
// item named "~~" comes back without a name. Work > (nameless "Ghost" > Inner); a nameless
// top item; Home; "\0x" (empty as a text) > Deep.
std::unique_ptr<CTcpDataTreeItem> TreeWithNamelessItems()
{
    // A tree with items named "~~" is first built through the normal calls, then saved to bytes.
    CTcpDataTreeItem tree;
    tree.SetName("Categories");
    tree.AddChild("k1", "Work")->AddChild("~~", "Ghost")->AddChild("k6", "Inner");
    tree.AddChild("~~", "Nameless top");
    tree.AddChild("k3", "Home");
    CTcpDataTreeItem* pHidden = tree.AddChild("k7", "Hidden");
    // The name now starts with a NUL byte, so read as a C string it is empty.
    pHidden->SetName(std::string("\0x", 2));
    pHidden->AddChild("k8", "Deep");
    Strata::CFileMem mem;
    tree.Save(mem, 0);
    std::string bytes(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize());
    // Every occurrence of the marker is replaced with four zero bytes. Each search starts again
    // from the beginning until no marker is left.
    const std::string marker = std::string("\x02\0\0\0", 4) + "~~";
    for (size_t n; (n = bytes.find(marker)) != std::string::npos;)
        bytes.replace(n, marker.size(), std::string(4, '\0'));
    auto p = std::make_unique<CTcpDataTreeItem>();
    // Loading the edited bytes yields nameless items where "~~" stood.
    p->LoadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return p;
}

TEST_F(CategoriesTest, ItemsWithoutANameAreLeftOutWhereTreesComeIn)
{
    const std::unique_ptr<CTcpDataTreeItem> pNameless = TreeWithNamelessItems();
    // Work's first child is the first nameless item.
    ASSERT_EQ(pNameless->GetFirstChild()->GetFirstChild()->GetName(), nullptr);
    const std::string sFile = (m_dir / "nameless.vhtree").string();
    {
        Strata::CFileMem mem;
        pNameless->SaveFile(mem, 0);
        vhtest::WriteFile(sFile,
                          std::string(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize()));
    }
    struct Case {
        const char* szWay;
        std::function<void()> fnEnter;
    };
    // Three ways a nameless tree can enter: restoring a file, reading a stored entry written by
    // another copy, and saving directly. Each must leave only Work and Home. Nameless items are
    // dropped together with their subtrees, which is why Inner (k6) and Deep (k8) are gone too.
    const Case cases[] = {
        {"a category-tree file", [&] { ASSERT_TRUE(RestoreCategoryTreeFile(sFile)); }},
        {"the stored tree, as another copy wrote it",
         [&] {
             SetConf("categories", *pNameless);
             g_f_DropCategoryTree();
         }},
        {"a tree handed to the save", [&] { SaveCategoryTree(*pNameless); }},
    };
    for (const Case& c : cases) {
        StoreSampleTree();
        c.fnEnter();
        EXPECT_EQ(GetCategoryOutline(*g_f_GetCategoryTree()), "Work\nHome\n") << c.szWay;
        EXPECT_EQ(GetCategoryPath("k3", true), "/ <a href=\"category-guid:k3\">Home</a> ")
            << c.szWay;
        EXPECT_EQ(GetCategoryPath("k6", false), "") << c.szWay;
        EXPECT_EQ(GetSubCategoryKeys("k1"), "k1") << c.szWay;
        EXPECT_EQ(FindCategory(""), nullptr) << c.szWay;
        EXPECT_EQ(FindCategory("k8"), nullptr) << c.szWay;
        // The next edit stores a tree without them.
        ASSERT_NE(CreateCategory(FindCategory("k1"), "Next"), nullptr) << c.szWay;
        EXPECT_EQ(StoredOutline(), "Work\n    Next\nHome\n") << c.szWay;
    }
}

TEST_F(CategoriesTest, WalksPassOverItemsWithoutANameAndRecordsStoreWithoutThem)
{
    const std::unique_ptr<CTcpDataTreeItem> pNameless = TreeWithNamelessItems();
    EXPECT_EQ(GetCategoryOutline(*pNameless), "Work\nHome\n");
    EXPECT_EQ(FindCategoryIn(pNameless.get(), "k3")->GetText(), "Home");
    EXPECT_EQ(FindCategoryIn(pNameless.get(), "k6"), nullptr);
    EXPECT_EQ(FindCategoryIn(pNameless.get(), ""), nullptr);
    // A nameless item has an empty key.
    EXPECT_EQ(CategoryKey(*pNameless->GetFirstChild()->GetFirstChild()), "");
    CTcpDataTreeItem copy;
    copy.CopyFrom(pNameless.get());
    // Returns true when it removed something and false when nothing was left to remove. The digest
    // comparison shows that only Work and Home remain.
    EXPECT_TRUE(DropNamelessItems(copy));
    EXPECT_FALSE(DropNamelessItems(copy));
    EXPECT_EQ(copy.GetDigest(), [] {
        CTcpDataTreeItem clean;
        clean.SetName("Categories");
        clean.AddChild("k1", "Work");
        clean.AddChild("k3", "Home");
        return clean.GetDigest();
    }());

    // A record filed under a nameless category, among real ones.
    StoreSampleTree();
    CTcpDataTreeItem rec;
    MakeRecord(rec, "1700000000.4.1", "Note", "Filed", {}, {"k3"}, false);
    CTcpDataTreeItem* pCats =
        rec.FindChild("Row")->FindChild("row_data_tree")->FindChild("categorys");
    // The record's categorys child is replaced by a copy of the nameless tree, with the name
    // restored afterwards.
    pCats->CopyFrom(pNameless.get());
    pCats->SetName("categorys");
    // Each key is preceded by a space. Only k1 and k3 appear, and the search words carry their
    // titles.
    EXPECT_EQ(MakeRowCategoryKeys(rec), " k1 k3");
    EXPECT_NE(MakeRowSearchKeys(rec).find(" Work  Home"), std::string::npos)
        << MakeRowSearchKeys(rec);
    ASSERT_TRUE(StoreRecord(rec, true));
    EXPECT_TRUE(m_oMessages.Messages().empty());
    EXPECT_EQ(One("select * from vh_row_keys;", "vh_categorys"), " k1 k3");
    const auto pStored = StoredFields("1700000000.4.1");
    // The stored record keeps only the named categories.
    EXPECT_EQ(GetCategoryOutline(*pStored->FindChild("categorys")), "Work\nHome\n");
    EXPECT_FALSE(DropNamelessItems(*pStored->FindChild("categorys")));
}

// A second connection to the open safe, as another program working on it holds one.
class CategoriesTwoWritersTest : public CategoriesTest {
protected:
    // Opens a second connection to the same database and runs the open safe's key statement on it,
    // so it can read the safe like another program would.
    void SetUp() override
    {
        CategoriesTest::SetUp();
        m_oOther.Connect(&m_oOtherDriver, "localhost", g_oDbh.DbName(), "", "", 0);
        m_oOther.Do(g_f_KeyStatement("KEY", g_pGlobals->sPassK));
        StoreSampleTree();
    }
    void TearDown() override
    {
        // Restores the main driver's busy policy, which one test shortens, before the second
        // connection closes.
        Driver().SetBusyPolicy(10000, 30, 100);
        m_oOther.Disconnect();
        CategoriesTest::TearDown();
    }
    static DBIpp::CDBDpp_sqlite3& Driver()
    {
        return *static_cast<DBIpp::CDBDpp_sqlite3*>(g_f_SqliteDriver());
    }
    // The other program's edit of the stored tree, done right: read and written under its
    // own write lock.
    void OtherEdits(const std::function<void(CTcpDataTreeItem&)>& fnEdit)
    {
        // Reads, edits and writes the stored tree inside a transaction on the other connection.
        // The transaction is committed before returning.
        CvhTransaction tx(&m_oOther);
        CTcpDataTreeItem tree;
        tree.SetName("Categories");
        GetConf("categories", &tree, &m_oOther);
        fnEdit(tree);
        SetConf("categories", tree, &m_oOther);
        tx.Commit();
    }
    static std::string LoadedOutline() { return GetCategoryOutline(*g_f_GetCategoryTree()); }

    DBIpp::CDBDpp_sqlite3 m_oOtherDriver;
    DBIpp::CDbh m_oOther;
};

TEST_F(CategoriesTwoWritersTest, AddingInTurnsWithAnotherProgramLosesNoCategory)
{
    CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    CTcpDataTreeItem* pHome = FindCategory("k3");
    std::string sWant = "Work\n    Projects\nHome\nR&D <\"x\">\n    Leaf\n";
    for (int i = 0; i < 4; ++i) {
        const std::string sOther = "Other " + std::to_string(i);
        OtherEdits([&](CTcpDataTreeItem& t) { t.AddChild("o" + std::to_string(i), sOther); });
        const std::string sMine = "Mine " + std::to_string(i);
        // Each create must first take in the other program's latest addition, so both outlines
        // list "Other i" before "Mine i".
        CTcpDataTreeItem* pMine = CreateCategory(pRoot, sMine);
        ASSERT_NE(pMine, nullptr);
        EXPECT_EQ(pMine->GetText(), sMine);
        EXPECT_EQ(pMine, FindCategory(pMine->GetName())) << "an item of the loaded tree";
        sWant += sOther + "\n" + sMine + "\n";
        EXPECT_EQ(StoredOutline(), sWant);
        EXPECT_EQ(LoadedOutline(), sWant);
    }
    // The loaded tree was refreshed in place: items held across the changes stay valid.
    EXPECT_EQ(pRoot, g_f_GetCategoryTree());
    EXPECT_EQ(pHome, FindCategory("k3"));
    ASSERT_TRUE(RenameCategory(pHome, "House"));
    EXPECT_EQ(pHome->GetText(), "House");
}

TEST_F(CategoriesTwoWritersTest, EveryEditKeepsTheOtherProgramsChangeAndRefusesWhatItRemoved)
{
    struct Case {
        const char* szName;
        std::function<bool()> fnEdit;
        const char* szOutline;  // after the other program added "Other" and removed Home
    };
    // Before each edit, the other program adds Other and removes Home (k3). Every successful edit
    // is applied on top of that tree. Edits aimed at Home must return false and leave that tree as
    // it is.
    const Case cases[] = {
        {"create", [] { return CreateCategory(FindCategory("k1"), "Mine") != nullptr; },
         "Work\n    Projects\n    Mine\nR&D <\"x\">\n    Leaf\nOther\n"},
        {"rename", [] { return RenameCategory(FindCategory("k2"), "Plans"); },
         "Work\n    Plans\nR&D <\"x\">\n    Leaf\nOther\n"},
        {"delete", [] { return DeleteCategory(FindCategory("k4")); },
         "Work\n    Projects\nOther\n"},
        {"move", [] { return MoveCategory("k5", "k1", false); },
         "Leaf\nWork\n    Projects\nR&D <\"x\">\nOther\n"},
        {"defaults",
         [] {
             WriteDefaultCategories();
             return true;
         },
         nullptr},
        // Home is gone in the other program's tree: edits of it change nothing.
        {"create below a removed one",
         [] { return CreateCategory(FindCategory("k3"), "Mine") != nullptr; }, nullptr},
        {"rename a removed one", [] { return RenameCategory(FindCategory("k3"), "House"); },
         nullptr},
        {"delete a removed one", [] { return DeleteCategory(FindCategory("k3")); }, nullptr},
        {"move a removed one", [] { return MoveCategory("k3", "k1", true); }, nullptr},
    };
    const std::string sUnchanged = "Work\n    Projects\nR&D <\"x\">\n    Leaf\nOther\n";
    for (const Case& c : cases) {
        StoreSampleTree();
        ASSERT_NE(FindCategory("k3"), nullptr);
        OtherEdits([](CTcpDataTreeItem& t) {
            t.AddChild("o1", "Other");
            t.FindChild("k3")->Remove();
        });
        const bool bDone = c.fnEdit();
        // WriteDefaultCategories adds its items after the existing ones, so only the prefix is
        // compared.
        if (std::string(c.szName) == "defaults") {
            EXPECT_TRUE(bDone);
            EXPECT_EQ(StoredOutline().substr(0, sUnchanged.size()), sUnchanged) << c.szName;
            EXPECT_EQ(LoadedOutline(), StoredOutline()) << c.szName;
            continue;
        }
        EXPECT_EQ(bDone, c.szOutline != nullptr) << c.szName;
        const std::string sWant = c.szOutline ? c.szOutline : sUnchanged;
        EXPECT_EQ(StoredOutline(), sWant) << c.szName;
        EXPECT_EQ(LoadedOutline(), sWant) << c.szName << ": the loaded tree follows";
        // After any case, the loaded tree no longer has Home.
        EXPECT_EQ(FindCategory("k3"), nullptr) << c.szName;
    }
}

TEST_F(CategoriesTwoWritersTest, ABusyDatabaseRaisesAndNeverReadsAsAnEmptyTree)
{
    // A short busy policy makes waits fail quickly. While the other connection holds an exclusive
    // lock, reads raise DBIpp::CEx instead of yielding an empty tree.
    Driver().SetBusyPolicy(10, 2, 10);
    g_f_DropCategoryTree();
    m_oOther.Do("BEGIN EXCLUSIVE;");
    EXPECT_THROW(g_f_GetCategoryTree(), DBIpp::CEx);
    EXPECT_THROW(GetCategoryPath("k3", false), DBIpp::CEx);
    EXPECT_THROW(MoveCategory("k3", "k1", true), DBIpp::CEx);
    m_oOther.Do("COMMIT;");

    const std::string sSample = "Work\n    Projects\nHome\nR&D <\"x\">\n    Leaf\n";
    // Once the lock is released, the full tree loads and edits work again.
    EXPECT_EQ(LoadedOutline(), sSample);
    ASSERT_NE(CreateCategory(g_f_GetCategoryTree(), "New"), nullptr);
    EXPECT_EQ(StoredOutline(), sSample + "New\n");
}

class DefaultCategoriesTest : public vhtest::SafeTest {
protected:
    // Sets the language before the safe is created, opens the safe with password "pw", reads the
    // outline and closes it again.
    std::string OutlineOfNewSafe(const char* szLang)
    {
        g_pGlobals->m_sLang = szLang;
        const std::string id = NewSafe("pw");
        EXPECT_TRUE(Open(id, "pw"));
        const std::string s = GetCategoryOutline(*g_f_GetCategoryTree());
        g_f_CloseSafe();
        return s;
    }
};

TEST_F(DefaultCategoriesTest, NewSafeGetsTheDefaultTreeInRussianOnlyForExactlyRussian)
{
    const std::string sEnglish =
        "Contacts\n    Work\n    Home\n    Friend\n"
        "Banks\n    Addresses\n    Credit Cards\n"
        "Urls\n    Access to sites\n    Access to ssh\n    Access to sftp\n"
        "Notes\n    Memo\n    Recipe\n    Over\n"
        "Calls\n    Need to call\n    Busy\n    No ansver\n    Phoned\n"
        "To do\n    Very important\n    Important\n    Is possible\n    Done\n";
    EXPECT_EQ(OutlineOfNewSafe("English"), sEnglish);
    // Only the exact spelling "Russian" selects the Russian tree; lowercase gets English.
    EXPECT_EQ(OutlineOfNewSafe("russian"), sEnglish);
    const std::string sRussian = OutlineOfNewSafe("Russian");
    EXPECT_EQ(sRussian.substr(0, sRussian.find("Банки")),
              "Контакты\n    Коллеги по работе\n    Родственники\n    Друзья\n");
    EXPECT_NE(sRussian.find("\nЗадания\n    Очень важно\n"), std::string::npos);
    // 25 lines, the same count as the English tree: 4 + 3 + 4 + 4 + 5 + 5.
    EXPECT_EQ(std::count(sRussian.begin(), sRussian.end(), '\n'), 25);

    // The keys are fixed, whatever the language.
    const std::string id = NewSafe("pw");
    ASSERT_TRUE(Open(id, "pw"));
    EXPECT_EQ(GetSubCategoryKeys("Calls"),
              "Calls OR Calls-need OR Calls-busy OR Calls-dont-ansver OR Calls-ok");
    EXPECT_EQ(GetCategoryPath("Todo-ok", false), "/ Задания / Сделано ");
}

}  // namespace
