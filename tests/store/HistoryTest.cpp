// Change history: the entries that saves leave, restoring from them, clearing, and the
// pages the history windows show.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "QueryRows.h"
#include "SafeFixture.h"
#include "store/vhCategories.h"
#include "store/vhDiffHtml.h"
#include "store/vhHistory.h"
#include "store/vhHistoryHtml.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

namespace {

using Strata::CTcpDataTreeItem;

// Markup that g_f_DiffHtml and the history pages put around changed characters and between the old
// and new columns; the expected page strings below are built from these.
const std::string CHG = "<span style=\"color:#0000fc\">";
const std::string END = "</span>";
const std::string MARK = "<th width=\"1\">&nbsp;|&nbsp;</th>";

// Each test starts with a new safe opened with password "pw" and an empty vh_history, so counts
// start at zero.
class HistoryTest : public vhtest::SafeTest {
protected:
    void SetUp() override
    {
        SafeTest::SetUp();
        const std::string id = NewSafe("pw");
        ASSERT_TRUE(Open(id, "pw"));
        // Whatever the new safe's making left behind is not what these tests count.
        g_oDbh.Do("delete from vh_history;");
    }

    // A contact with a last name and a note, stored; its id is filled in so that the next
    // store updates it as the editor does.
    static void Store(CTcpDataTreeItem& rec)
    {
        // The true form is the editor's own save; the tests below use false inside a
        // CvhTransaction, and those entries carry history_sync 1.
        ASSERT_TRUE(StoreRecord(rec, true));
        CTcpDataTreeItem* pRow = rec.FindChild("Row");
        // The database id is read back by guid and set on the row, so the next Store of the same
        // tree updates this record instead of adding a second one.
        pRow->SetChildText(
            "id",
            One("select id from vh_row where guid='" + pRow->GetChildText("guid") + "';", "id"));
    }
    // Builds a Contact with the same header in the row and in its data tree, LastName Smith, note
    // "a & b" and one category. It returns the data tree so that a test can change a field and
    // store again.
    static CTcpDataTreeItem* NewRecord(CTcpDataTreeItem& rec, const std::string& sGuid,
                                       const std::string& sHeader)
    {
        rec.SetName("Record");
        CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", "Contact");
        pRow->SetChildText("row_header", sHeader);
        CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
        pTree->SetChildText("row_header", sHeader);
        pTree->SetChildText("LastName", "Smith");
        pTree->SetChildText("note", "a & b");
        pTree->AddChild("categorys")->AddChild("Contacts-work");
        return pTree;
    }
    static std::unique_ptr<Strata::CTcpDataTreeItem> Rows(const std::string& sSql)
    {
        return vhtest::QueryRows(sSql);
    }
    static std::string One(const std::string& sSql, const char* szColumn)
    {
        return vhtest::QueryOne(sSql, szColumn);
    }
    static int Count(const std::string& sWhere = "")
    {
        // sWhere is appended as raw SQL; left empty, the count covers every entry.
        return std::stoi(One("select count(*) as n from vh_history " + sWhere + ";", "n"));
    }
    // The newest entry, its tree unpacked.
    static std::unique_ptr<CTcpDataTreeItem> NewestEntry()
    {
        // "Newest" means the highest id; the category-page test relies on this when it sets a
        // record's entry id to 0.
        auto p = Rows("select * from vh_history order by id desc limit 1;");
        CTcpDataTreeItem* pEntry = p->FindChild("Row");
        // The entry's packed history_diff column is unpacked into a history_diff_tree child.
        // EXPECT, not ASSERT, is used so the rows are still returned to the caller.
        EXPECT_TRUE(pEntry && pEntry->UnpackChild("history_diff", "history_diff_tree"));
        return p;
    }
    static std::string StoredField(const std::string& sGuid, const char* szField)
    {
        auto p = Rows("select * from vh_row where guid='" + sGuid + "';");
        CTcpDataTreeItem* pRow = p->FindChild("Row");
        if (!pRow || !pRow->UnpackChild("row_data", "row_data_tree"))
            return "<none>";
        return pRow->FindChild("row_data_tree")->GetChildText(szField);
    }
    static std::string NewestGuid()
    {
        return One("select guid from vh_history order by id desc limit 1;", "guid");
    }

    // Titles in pre-order; keys are what a restore must bring back too.
    static std::string TreeText(const CTcpDataTreeItem& oTree)
    {
        std::string s;
        // Each child becomes name=text{children}; for example, Work with one child Projects gives
        // "1700000000.9.1=Work{1700000000.9.2=Projects{}}".
        for (const CTcpDataTreeItem* p = oTree.GetFirstChild(); p; p = p->GetNext())
            s += std::string(p->GetName()) + "=" + p->GetText() + "{" + TreeText(*p) + "}";
        return s;
    }
    static std::string StoredTreeText()
    {
        CTcpDataTreeItem o;
        o.SetName("x");
        // GetConf loads the stored category tree into o. The root's name is put in front so that a
        // restore that changed it would show.
        GetConf("categories", &o);
        return std::string(o.GetName()) + ":" + TreeText(o);
    }
};

TEST_F(HistoryTest, OnlyATextualChangeOfAStoredRecordLeavesAnEntry)
{
    struct Case {
        const char* szWhat;
        void (*fnChange)(CTcpDataTreeItem* pTree);
        bool bEntry;
    };
    // Only the last-name change may leave an entry. A photo, filling an empty field or adding a
    // category all store without one.
    const Case cases[] = {
        {"unchanged", [](CTcpDataTreeItem*) {}, false},
        {"photo only", [](CTcpDataTreeItem* t) { t->SetChildBinary("photo", 3, "\xff\xd8\xff"); },
         false},
        {"field filled from empty",
         [](CTcpDataTreeItem* t) { t->SetChildText("EmailHome", "a@b.cd"); }, false},
        {"category only", [](CTcpDataTreeItem* t) { t->FindChild("categorys")->AddChild("Home"); },
         false},
        {"last name", [](CTcpDataTreeItem* t) { t->SetChildText("LastName", "Smyth"); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        CTcpDataTreeItem rec;
        // Each case gets its own guid, so the per-guid count isolates it; the fifth case's guid is
        // the one the newest entry must carry.
        const std::string sGuid = "1700000000.1." + std::to_string(++n);
        CTcpDataTreeItem* pTree = NewRecord(rec, sGuid, "Ann");
        Store(rec);
        // The total is still 0 here, because only the last case makes an entry, and it does so
        // after this check.
        EXPECT_EQ(Count(), 0) << "a new record has no history";
        c.fnChange(pTree);
        Store(rec);
        EXPECT_EQ(Count("where parent_guid='" + sGuid + "'"), c.bEntry ? 1 : 0) << c.szWhat;
    }

    // The entry: who changed, what it looked like before, and the rendered change.
    auto p = NewestEntry();
    const CTcpDataTreeItem* pEntry = p->FindChild("Row");
    EXPECT_EQ(pEntry->GetChildText("parent_guid"), "1700000000.1.5");
    EXPECT_EQ(pEntry->GetChildText("history_tab_name"), "vh_row");
    EXPECT_EQ(pEntry->GetChildText("history_sync"), "0");
    EXPECT_FALSE(pEntry->GetChildText("guid").empty());
    // 19 characters fits the "YYYY-MM-DD HH:MM:SS" form that the page tests later write into
    // last_update.
    EXPECT_EQ(pEntry->GetChildText("last_update").size(), 19u);
    const CTcpDataTreeItem* pTree = pEntry->FindChild("history_diff_tree");
    const CTcpDataTreeItem* pDiff = pTree->FindChild("DiffHtml");
    // Only one label appears in the diff: the note and the other fields are unchanged.
    ASSERT_EQ(pDiff->CountChilds(nullptr), 1);
    EXPECT_EQ(pDiff->FindChild("lbl-LastName")->GetChildText("HtmlText"),
              g_f_DiffHtml("Smith", "Smyth"));
    const CTcpDataTreeItem* pOld = pTree->FindChild("OldRow");
    ASSERT_NE(pOld, nullptr);
    // The old state is kept with an empty id, so it carries the guid but not the local row number.
    EXPECT_EQ(pOld->GetChildText("id"), "");
    EXPECT_EQ(pOld->GetChildText("guid"), "1700000000.1.5");
    EXPECT_EQ(pOld->FindChild("row_data_tree")->GetChildText("LastName"), "Smith");
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(HistoryTest, SavesOnBehalfOfAnotherCopyAreMarkedAsSuch)
{
    CTcpDataTreeItem rec;
    CTcpDataTreeItem* pTree = NewRecord(rec, "1700000000.2.1", "Ann");
    Store(rec);

    // As a synchronisation writes: the caller's transaction, the record's own time.
    pTree->SetChildText("LastName", "Smyth");
    {
        CvhTransaction oTx;
        ASSERT_TRUE(StoreRecord(rec, false));
        oTx.Commit();
    }
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(One("select * from vh_history;", "history_sync"), "1");

    // A row taken over with its packed fields only is compared all the same.
    CTcpDataTreeItem copy;
    // The copy keeps only the packed row_data, with the data tree removed, and gets a different
    // sha1. FzelSaveRow must then compare against packed data alone and still record the LastName
    // change as a sync entry.
    copy.CopyFrom(&rec);
    CTcpDataTreeItem* pRow = copy.FindChild("Row");
    pRow->FindChild("row_data_tree")->SetChildText("LastName", "Smythe");
    pRow->PackChild("row_data_tree", "row_data");
    pRow->FindChild("row_data_tree")->Remove();
    pRow->SetChildText("sha1", "changed");
    pRow->SetAttr("table", "vh_row");
    {
        CvhTransaction oTx;
        FzelSaveRow(nullptr, copy, true, nullptr);
        oTx.Commit();
    }
    ASSERT_EQ(Count(), 2);
    auto p = NewestEntry();
    EXPECT_EQ(p->FindChild("Row")->GetChildText("history_sync"), "1");
    EXPECT_EQ(p->FindChild("Row")
                  ->FindChild("history_diff_tree")
                  ->FindChild("DiffHtml")
                  ->FindChild("lbl-LastName")
                  ->GetChildText("HtmlText"),
              g_f_DiffHtml("Smyth", "Smythe"));
}

TEST_F(HistoryTest, NoChangeIsStoredWithoutItsEntry)
{
    CTcpDataTreeItem rec;
    CTcpDataTreeItem* pTree = NewRecord(rec, "1700000000.3.1", "Ann");
    Store(rec);
    CTcpDataTreeItem tree;
    tree.SetName("Categories");
    tree.AddChild("1700000000.9.1", "Work");
    SaveCategoryTree(tree);
    const std::string sTreeBefore = StoredTreeText();
    const int nBefore = Count();

    // The entry cannot be written: the database refuses it.
    g_oDbh.Do(
        "create trigger refuse_history before insert on vh_history "
        "begin select raise(abort, 'history refused'); end;");

    pTree->SetChildText("LastName", "Smyth");
    // The record, its search keys and its entry are stored together or not at all; the one message
    // carries the database's error text.
    EXPECT_FALSE(StoreRecord(rec, true));
    ASSERT_EQ(m_oMessages.Messages().size(), 1u);
    EXPECT_NE(m_oMessages.Messages()[0].find("history refused"), std::string::npos);
    EXPECT_EQ(StoredField("1700000000.3.1", "LastName"), "Smith");
    EXPECT_EQ(One("select search_keys from vh_row_keys;", "search_keys").find("Smyth"),
              std::string::npos);

    // Inside a caller's transaction the failure reaches the caller, whose rollback
    // takes the record with it.
    {
        CvhTransaction oTx;
        // With false the store does not roll back itself; it returns false, and the caller's
        // Rollback below must leave the old LastName.
        EXPECT_FALSE(StoreRecord(rec, false));
        oTx.Rollback();
    }
    EXPECT_EQ(StoredField("1700000000.3.1", "LastName"), "Smith");

    tree.FindChild("1700000000.9.1")->SetText("Office");
    // The category save reports the failure by throwing, not by a return value, and the stored
    // tree stays as it was.
    EXPECT_ANY_THROW(SaveCategoryTree(tree));
    EXPECT_EQ(StoredTreeText(), sTreeBefore);

    EXPECT_EQ(Count(), nBefore);
    // SQLite rejects BEGIN inside an open transaction, so this succeeding shows that no failed
    // save left one open.
    EXPECT_NO_THROW(g_oDbh.Do("BEGIN;\nCOMMIT;\n")) << "no transaction is left open";
}

TEST_F(HistoryTest, RestoringARecordStoresItsOldStateAsANewChange)
{
    CTcpDataTreeItem rec;
    CTcpDataTreeItem* pTree = NewRecord(rec, "1700000000.4.1", "Ann");
    Store(rec);
    pTree->SetChildText("LastName", "Smyth");
    Store(rec);
    // The entry written by the Smith-to-Smyth change holds Smith as its old state; restoring it
    // later must bring Smith back.
    const std::string sSmith = NewestGuid();
    pTree->SetChildText("LastName", "Jones");
    Store(rec);
    ASSERT_EQ(Count(), 2);

    // In the trash: the restore brings it back.
    CTcpDataTreeItem key;
    key.SetName("Row");
    key.SetAttr("table", "vh_row");
    key.SetAttr("guid", "1700000000.4.1");
    // MarkRowDeleted only flags the row as deleted; the restore clears is_deleted and reuses the
    // same row, so the row count stays 1.
    ASSERT_TRUE(MarkRowDeleted(key, false));
    EXPECT_TRUE(g_f_RestoreHistory("history_row:" + sSmith));
    EXPECT_EQ(StoredField("1700000000.4.1", "LastName"), "Smith");
    EXPECT_EQ(One("select * from vh_row;", "is_deleted"), "0");
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "1");
    ASSERT_EQ(Count(), 3) << "the restore is a change of its own";
    // The restore's own entry holds the state it replaced, Jones, so the restore can itself be
    // undone.
    auto p = NewestEntry();
    EXPECT_EQ(p->FindChild("Row")
                  ->FindChild("history_diff_tree")
                  ->FindChild("OldRow")
                  ->FindChild("row_data_tree")
                  ->GetChildText("LastName"),
              "Jones");

    // Deleted for good: re-created, with its search row.
    ASSERT_TRUE(DeleteRowHard(key));
    g_oDbh.Do("delete from vh_row_keys;");
    EXPECT_TRUE(g_f_RestoreHistory("history_row:" + sSmith));
    EXPECT_EQ(StoredField("1700000000.4.1", "LastName"), "Smith");
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "1");
    EXPECT_NE(One("select search_keys from vh_row_keys where parent_guid='1700000000.4.1';",
                  "search_keys")
                  .find("Smith"),
              std::string::npos);
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(HistoryTest, RestoringTheCategoryTreeBringsBackItsKeysAndTitles)
{
    CTcpDataTreeItem tree;
    tree.SetName("Categories");
    CTcpDataTreeItem* pWork = tree.AddChild("1700000000.9.1", "Work");
    pWork->AddChild("1700000000.9.2", "Projects");
    tree.AddChild("1700000000.9.3", "Home");
    SaveCategoryTree(tree);
    const std::string sOld = StoredTreeText();
    // The count is taken relative to nBase, since the first save of the tree may itself leave an
    // entry.
    const int nBase = Count();

    pWork->SetText("Office");
    tree.FindChild("1700000000.9.3")->Remove();
    SaveCategoryTree(tree);
    ASSERT_EQ(Count(), nBase + 1);
    auto p = NewestEntry();
    const CTcpDataTreeItem* pEntry = p->FindChild("Row");
    EXPECT_EQ(pEntry->GetChildText("parent_guid"), "categories");
    EXPECT_EQ(pEntry->GetChildText("history_tab_name"), "category_tree");
    EXPECT_EQ(pEntry->GetChildText("history_sync"), "0");
    EXPECT_EQ(pEntry->FindChild("history_diff_tree")
                  ->FindChild("DiffHtml")
                  ->FindChild("lbl-cat_tree")
                  ->GetChildText("HtmlText"),
              g_f_DiffHtml("Work\n    Projects\nHome\n", "Office\n    Projects\n"));

    // A tree that differs in keys only is stored without an entry.
    CTcpDataTreeItem rekeyed;
    rekeyed.CopyFrom(&tree);
    rekeyed.FindChild("1700000000.9.1")->SetName("1700000000.9.7");
    // Only a key differs, so the text form is the same and no entry is written, though the tree is
    // still stored.
    SaveCategoryTree(rekeyed);
    EXPECT_EQ(Count(), nBase + 1);

    const std::string sEntry = NewestGuid();
    // The link's prefix must match the kind of entry; a category entry cannot be restored as a
    // record.
    EXPECT_FALSE(g_f_RestoreHistory("history_row:" + sEntry)) << "not a record's entry";
    EXPECT_TRUE(g_f_RestoreHistory("history_categories:" + sEntry));
    // The whole stored tree, keys included, matches the first save, so restoring also undoes the
    // key change to 9.7.
    EXPECT_EQ(StoredTreeText(), sOld);
    EXPECT_EQ(Count(), nBase + 2) << "the restore is a change of its own";
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(HistoryTest, LinksThatNameNoEntryRestoreNothing)
{
    // An unknown guid, a wrong prefix, an empty guid, a foreign URL and an empty string all
    // restore nothing and create no row.
    for (const char* szLink : {"history_row:1700000000.0.0", "history_categories:nope",
                               "history_row:", "http://example.com/", ""})
        EXPECT_FALSE(g_f_RestoreHistory(szLink)) << szLink;
    EXPECT_EQ(One("select count(*) as n from vh_row;", "n"), "0");
}

TEST_F(HistoryTest, ClearingRemovesOneKeysEntriesOrAll)
{
    for (const char* szGuid : {"1700000000.5.1", "1700000000.5.2"}) {
        CTcpDataTreeItem rec;
        CTcpDataTreeItem* pTree = NewRecord(rec, szGuid, "Ann");
        Store(rec);
        pTree->SetChildText("LastName", "Smyth");
        Store(rec);
    }
    // Writes a category entry directly, with old and new tree texts, without going through a tree
    // save.
    g_f_WriteCategoryHistory(nullptr, "Work\n", "Office\n");
    ASSERT_EQ(Count(), 3);

    EXPECT_TRUE(g_f_ClearHistory("1700000000.5.1"));
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Count("where parent_guid='1700000000.5.1'"), 0);
    EXPECT_TRUE(g_f_ClearHistory(kHistoryKeyCategories));
    EXPECT_EQ(Count(), 1);
    g_f_WriteCategoryHistory(nullptr, "Work\n", "Office\n");
    // The total drops to 0 after the category entry added just before, so kHistoryKeyAllRows
    // removes the tree's entries as well as records'.
    EXPECT_TRUE(g_f_ClearHistory(kHistoryKeyAllRows));
    EXPECT_EQ(Count(), 0);
}

TEST_F(HistoryTest, TheCategoryPageShowsAndKeepsTheNewest30)
{
    std::vector<std::string> aGuids;
    // The loop runs for i from 0 to 30, writing 31 entries, one more than the page keeps.
    for (int i = 0; i <= 30; ++i) {
        ASSERT_TRUE(g_f_WriteCategoryHistory(nullptr, "Work " + std::to_string(i) + "\n",
                                             "Work " + std::to_string(i + 1) + "\n"));
        aGuids.push_back(NewestGuid());
    }
    // A record's entries are not the tree's to trim, however old.
    CTcpDataTreeItem rec;
    CTcpDataTreeItem* pTree = NewRecord(rec, "1700000000.6.1", "Ann");
    Store(rec);
    pTree->SetChildText("LastName", "Smyth");
    Store(rec);
    // Setting id to 0 makes the record's entry the oldest of all, so it would be trimmed first if
    // the trim counted it.
    g_oDbh.Do("update vh_history set id=0 where parent_guid='1700000000.6.1';");

    const vhHistoryPage page = g_f_HistoryPageCategories();
    EXPECT_EQ(page.m_nEntries, 30);
    EXPECT_EQ(Count("where parent_guid='categories'"), 30);
    EXPECT_EQ(Count("where guid='" + aGuids[0] + "'"), 0) << "the oldest is gone";
    EXPECT_EQ(Count("where parent_guid='1700000000.6.1'"), 1);
    EXPECT_EQ(page.m_sHtml.find(aGuids[0]), std::string::npos);
    EXPECT_LT(page.m_sHtml.find(aGuids[30]), page.m_sHtml.find(aGuids[29]));
    EXPECT_NE(page.m_sHtml.find(aGuids[1]), std::string::npos);
    // A second call still finds 30, so trimming leaves nothing more to remove once the limit is
    // met.
    EXPECT_EQ(g_f_HistoryPageCategories().m_nEntries, 30);
}

// The time of an entry as the pages show it: UTC written in local time.
std::string LocalTimeOf(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    std::tm utc{};
    utc.tm_year = nYear - 1900;
    utc.tm_mon = nMonth - 1;
    utc.tm_mday = nDay;
    utc.tm_hour = nHour;
    utc.tm_min = nMinute;
    utc.tm_sec = nSecond;
    // timegm reads the fields as UTC and localtime_r turns them into the local zone. For example,
    // 14:07:09 UTC in a zone at UTC+3 gives 17:07:09, formatted by %c in the current locale.
    const std::time_t t = timegm(&utc);
    std::tm local{};
    localtime_r(&t, &local);
    char sz[100];
    std::strftime(sz, sizeof sz, "%c", &local);
    return sz;
}

const std::string kHead =
    "<html> <head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
    "<title>History</title> </head> <body>\n<table width=\"100%\"  border=\"0\">";
const std::string kTail = "</table>\n\n</body> </html>";
const std::string kEntry =
    "<tr><td colspan=3  BGCOLOR=\"#f3f3f3\"><table border=\"0\" width=\"100%\">\n";
// Smith to Smyth, and "a & b" to "a & c", as tinted rows.
const std::string kSmithRow = "<tr BGCOLOR=#f2fef1><td>Sm" + CHG + "i" + END + "th" +
                              std::string(95, ' ') + MARK + "<td>Sm" + CHG + "y" + END + "th\n";
// Each diff row is the old cell with its changed character tinted, a run of 95 spaces, MARK, then
// the new cell.
const std::string kNoteRow = "<tr BGCOLOR=#f2fef1><td>a &amp; " + CHG + "b" + END +
                             std::string(95, ' ') + MARK + "<td>a &amp; " + CHG + "c" + END + "\n";

class HistoryPageTest : public HistoryTest {
protected:
    // Two records: Tom & Jerry with a local change of the last name, then a change of the
    // note taken over from another copy; Ann with a local change of the last name.
    void SetUp() override
    {
        HistoryTest::SetUp();
        CTcpDataTreeItem tom;
        CTcpDataTreeItem* pTom = NewRecord(tom, "1700000000.7.1", "Tom & Jerry");
        Store(tom);
        CTcpDataTreeItem ann;
        CTcpDataTreeItem* pAnn = NewRecord(ann, "1700000000.7.2", "Ann");
        Store(ann);

        pTom->SetChildText("LastName", "Smyth");
        // Store makes Tom's first change a local one; the note change below is stored with false
        // inside a transaction, so it becomes a sync entry.
        Store(tom);
        m_sTom1 = NewestGuid();
        pTom->SetChildText("note", "a & c");
        {
            CvhTransaction oTx;
            ASSERT_TRUE(StoreRecord(tom, false));
            oTx.Commit();
        }
        m_sTom2 = NewestGuid();
        pAnn->SetChildText("LastName", "Smyth");
        Store(ann);
        m_sAnn = NewestGuid();
        // A change of the category tree is no record's.
        g_f_WriteCategoryHistory(nullptr, "Work\n", "Office\n");
        // Every entry gets one fixed time, so the expected HTML does not depend on when the test
        // runs.
        g_oDbh.Do("update vh_history set last_update='2024-03-05 14:07:09';");
        m_sTime = LocalTimeOf(2024, 3, 5, 14, 7, 9);
    }
    std::string m_sTom1, m_sTom2, m_sAnn, m_sTime;
};

TEST_F(HistoryPageTest, RecordPageListsItsEntriesNewestFirst)
{
    // Only Tom's two entries count: Ann's and the category entry belong to other keys. The newest,
    // the sync note change, comes first.
    const vhHistoryPage page = g_f_HistoryPageRecord("1700000000.7.1");
    EXPECT_EQ(page.m_nEntries, 2);
    // Labels appear as their keys, and each entry has a Restore link that uses the history_row:
    // prefix with the entry's guid.
    EXPECT_EQ(page.m_sHtml,
              kHead +
                  "<tr><th>lbl-Old-value</th><th width=1>&nbsp;</th><th>lbl-New-value</th></tr>" +
                  kEntry + "<tr ><td>" + m_sTime +
                  "<b> lbl-Sync-changes</b></td><td>&nbsp;</td><td width=1><a href='history_row:" +
                  m_sTom2 + "'>lbl-Restore</a></td></tr></table>\n</td></tr>\n" + kNoteRow +
                  "<tr ><td colspan=\"3\">&nbsp;</td></tr>" + kEntry + "<tr ><td>" + m_sTime +
                  "<b> lbl-Local-changes</b></td><td>&nbsp;</td><td width=1><a href='history_row:" +
                  m_sTom1 + "'>lbl-Restore</a></td></tr></table>\n</td></tr>\n" + kSmithRow +
                  "<tr ><td colspan=\"3\">&nbsp;</td></tr>" + kTail);
}

TEST_F(HistoryPageTest, AllRecordsPageBandsEachEntryWithItsRecordsHeader)
{
    auto entry = [&](const std::string& sHeader, const std::string& sKind, const std::string& sGuid,
                     const std::string& sRows) {
        // On the all-records page each entry gets a coloured band holding its record's header,
        // then its own column headings and rows.
        return kEntry + "<tr><th colspan=3 BGCOLOR=\"#1287b4\"><font  COLOR=\"#fcfcfc\">" +
               sHeader + "</font></th></tr>\n<tr ><td>" + m_sTime + "<b> " + sKind +
               "</b></td><td>&nbsp;</td><td width=1><a href='history_row:" + sGuid +
               "'>lbl-Restore</a></td></tr>\n</table>\n</td></tr>\n"
               "<tr  BGCOLOR=#f3f3f3><th>lbl-Old-value</th><th width=1>&nbsp;</th>"
               "<th>lbl-New-value</th></tr>" +
               sRows + "<tr bgcolor='#ffffff'><td colspan=\"3\">&nbsp;</td></tr>";
    };
    const vhHistoryPage page = g_f_HistoryPageAllRows();
    // Three record entries are listed, newest first; the category entry is left out.
    EXPECT_EQ(page.m_nEntries, 3);
    // The header is the record's text, not markup.
    EXPECT_EQ(page.m_sHtml, kHead + entry("Ann", "lbl-Local-changes", m_sAnn, kSmithRow) +
                                entry("Tom &amp; Jerry", "lbl-Sync-changes", m_sTom2, kNoteRow) +
                                entry("Tom &amp; Jerry", "lbl-Local-changes", m_sTom1, kSmithRow) +
                                kTail);
}

}  // namespace
