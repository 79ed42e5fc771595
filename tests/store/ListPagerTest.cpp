// The record list read a page at a time: the same rows in the same order as the plain join
// of records and search rows, whichever way the pages are walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OpenSafeFixture.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhListPager.h"
#include "store/vhRowStore.h"
#include "store/vhSearch.h"

namespace {

using Strata::CTcpDataTreeItem;

class ListPagerTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        CTcpDataTreeItem rec;
        const char* const types[] = {"Contact", "Note", "Url", "Ccard"};
        const char* const words[] = {"Martin", "Marta", "Oslo", "Mariner", "Bergen"};
        const char* const cats[] = {"Contacts-work", "Contacts-home", "Notes-memo"};
        for (int i = 0; i < 23; ++i) {
            const std::string g = "g" + std::to_string(100 + i);
            MakeRecord(rec, g, types[i % 4],
                       std::string(words[i % 5]) + " " + std::to_string(i % 6),
                       {{"Note", words[(i + 2) % 5]}}, {cats[i % 3]});
        }
        // Ties: most records share one of three times, as records made by one import do.
        g_oDbh.Do(
            "update vh_row set last_update = '2024-0' || (id % 3 + 1) || '-01 10:00:00', "
            "row_created = '2023-01-01 00:00:00' where id % 7 <> 0;");
        // A header without a value sorts apart from every text.
        g_oDbh.Do("update vh_row set row_header = NULL where guid in ('g105', 'g110');");
        for (const char* g : {"g101", "g104", "g111", "g117"})
            Trash(g);
        Trash("g117");  // deleted from the trash: in neither list
        // A word in one record only: its matches are read by docid, not by walking an index.
        MakeRecord(rec, "g200", "Note", "Zanzibar trip", {}, {"Notes-memo"});
    }
    static void Trash(const char* szGuid)
    {
        CTcpDataTreeItem key;
        key.SetName("Row");
        key.SetAttr("table", "vh_row");
        key.SetAttr("guid", szGuid);
        ASSERT_TRUE(MarkRowDeleted(key, false));
    }

    // The guids in list order as the plain join of records and their search rows by guid
    // gives them (the id breaking ties in the sort's direction).
    static std::vector<std::string> Expected(const SvhListSearch& s)
    {
        std::string sql =
            "select vh_row.guid from vh_row, vh_row_keys where "
            "vh_row.guid = vh_row_keys.parent_guid";
        if (!s.sCategoryMatch.empty())
            sql +=
                " and vh_row_keys.docid in (select docid from vh_row_keys where vh_categorys "
                "MATCH " +
                g_f_SqlLiteral(s.sCategoryMatch) + ")";
        if (!s.sTextMatch.empty())
            sql += " and vh_row_keys.search_keys MATCH " + g_f_SqlLiteral(s.sTextMatch);
        const std::string dir = s.bAscending ? " asc" : " desc";
        sql += std::string(" and vh_row.is_deleted = ") + (s.bTrash ? "1" : "0") +
               " order by vh_row." + s.sSortColumn + dir + ", vh_row.id" + dir + ";";
        std::vector<std::string> v;
        auto rows = Rows(sql);
        for (const CTcpDataTreeItem* p = rows->FindChild("Row"); p; p = p->FindNext("Row"))
            v.push_back(p->GetChildText("guid"));
        return v;
    }

    // Checks one page against the expected list: its rows, their "id"s and the count.
    static void CheckPage(CvhListPager& oPager, int64_t nStart, int nSize,
                          const std::vector<std::string>& expected, const std::string& sWhat)
    {
        CTcpDataTreeItem page;
        int64_t n = -1;
        ASSERT_TRUE(oPager.LoadPage(nStart, nSize, &page, &n)) << sWhat;
        EXPECT_EQ(n, static_cast<int64_t>(expected.size())) << sWhat;
        int64_t i = nStart;
        for (const CTcpDataTreeItem* p = page.FindChild("Row"); p; p = p->FindNext("Row"), ++i) {
            ASSERT_LT(i, static_cast<int64_t>(expected.size())) << sWhat << " row " << i;
            EXPECT_EQ(p->GetAttr("id"), std::to_string(i)) << sWhat;
            EXPECT_EQ(p->GetChildText("guid"), expected[static_cast<size_t>(i)])
                << sWhat << " row " << i;
        }
        EXPECT_EQ(i, std::max(nStart, std::min<int64_t>(nStart + nSize,
                                                        static_cast<int64_t>(expected.size()))))
            << sWhat << " from " << nStart;
    }
};

TEST_F(ListPagerTest, EveryOrderAndFilterGivesThePlainJoinsRowsWhicheverWayItIsPaged)
{
    struct Filter {
        const char* szText;
        const char* szKey;
        bool bSub;
    };
    const Filter filters[] = {
        {"", "0", false},
        {"mar", "", false},
        {"martin", "", false},
        {"", "Contacts", true},
        {"mar", "Contacts", true},
        {"", "Notes-memo", false},
        {"", "0-deleted", false},
        {"oslo", "0-deleted", false},
        {"nothing", "", false},
        {"zanzibar", "", false},
        {"zanzibar", "Notes-memo", false},
    };
    const char* const columns[] = {"last_update", "row_header", "row_type_name",
                                   "row_created", "guid",       "id"};
    for (const Filter& f : filters)
        for (const char* szColumn : columns)
            for (const char* szDir : {"asc", "desc"}) {
                SvhListSearchInput in;
                in.sText = f.szText;
                in.sSelectedKey = f.szKey;
                in.bSubCategories = f.bSub;
                in.sSortColumn = szColumn;
                in.sSortDirection = szDir;
                const SvhListSearch s = MakeListSearch(in);
                const std::vector<std::string> expected = Expected(s);
                const int64_t nCount = static_cast<int64_t>(expected.size());
                const std::string what = std::string("'") + f.szText + "' in '" + f.szKey +
                                         "' by " + szColumn + " " + szDir;

                CvhListPager forward(s);  // forward, then back one page at a time
                for (int64_t i = 0; i < nCount; i += 3)
                    CheckPage(forward, i, 3, expected, what + " forward");
                for (int64_t i = nCount - 3; i > -3; i -= 3)
                    CheckPage(forward, std::max<int64_t>(i, 0), 3, expected, what + " back");

                CvhListPager last(s);  // the last page first, then a row above each page
                CheckPage(last, std::max<int64_t>(nCount - 4, 0), 4, expected, what + " last");
                for (int64_t i = nCount - 5; i >= 0; i -= 2)
                    CheckPage(last, i, 4, expected, what + " up");
                CheckPage(last, nCount / 2, 100, expected, what + " middle");
                CvhListPager jumps(s);  // a few rows on from a row seen: runs of equal values
                for (int64_t i = 0; i < nCount; ++i) {
                    CheckPage(jumps, i, 2, expected, what + " before a jump");
                    CheckPage(jumps, i + 4, 2, expected, what + " jump");
                }
                CheckPage(last, nCount + 5, 3, expected, what + " past the end");
            }
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

TEST_F(ListPagerTest, NeighbouringPagesAreShortWalksAndChangesAreSeen)
{
    const SvhListSearch s = MakeListSearch(SvhListSearchInput());
    CvhListPager pager(s);
    CTcpDataTreeItem page;
    int64_t n = 0;
    ASSERT_TRUE(pager.LoadPage(12, 5, &page, &n));
    EXPECT_EQ(n, 20);
    EXPECT_EQ(pager.GetLastSkipped(), 3);  // read backwards from the end
    ASSERT_TRUE(pager.LoadPage(7, 5, &page, &n));
    EXPECT_EQ(pager.GetLastSkipped(), 1);  // up from the first row seen
    ASSERT_TRUE(pager.LoadPage(8, 5, &page, &n));
    EXPECT_EQ(pager.GetLastSkipped(), 0);  // back from the first row of the first page
    ASSERT_TRUE(pager.LoadPage(0, 5, &page, &n));
    EXPECT_EQ(pager.GetLastSkipped(), 0);

    // A record stored, one trashed: the count and the rows follow.
    CTcpDataTreeItem rec;
    MakeRecord(rec, "new", "Note", "Newest", {}, {});
    Trash("g122");
    ASSERT_TRUE(pager.LoadPage(0, 100, &page, &n));
    EXPECT_EQ(n, 20);
    EXPECT_EQ(page.FindChild("Row")->GetChildText("guid"), "new");
    EXPECT_EQ(page.CountChilds("Row"), 20);
    for (const CTcpDataTreeItem* p = page.FindChild("Row"); p; p = p->FindNext("Row"))
        EXPECT_NE(p->GetChildText("guid"), "g122");
}

TEST_F(ListPagerTest, EveryOrderWalksAnIndexAndNeverSortsTheSafe)
{
    for (const char* szColumn :
         {"last_update", "row_header", "row_type_name", "row_created", "guid", "id"}) {
        const std::string c = std::string("vh_row.") + szColumn;
        const std::string key =
            std::string(szColumn) == "id" ? "vh_row.id <= 5" : "(" + c + ", vh_row.id) <= ('x', 5)";
        for (const char* szState : {"0", "1"}) {
            auto plan = Rows(
                "explain query plan select vh_row.id, vh_row.guid, vh_row.row_header, "
                "vh_row.row_type_name, vh_row.row_created, vh_row.last_update from vh_row where "
                "vh_row.is_deleted=" +
                std::string(szState) +
                " and +vh_row.id in (select docid from vh_row_keys where search_keys MATCH 'a*') "
                "and " +
                key + " order by " + c + " desc, vh_row.id desc limit 100 offset 3;");
            std::string sPlan;
            for (auto* p = plan->FindChild("Row"); p; p = p->FindNext("Row"))
                sPlan += p->GetChildText("detail") + "\n";
            EXPECT_EQ(sPlan.find("TEMP B-TREE"), std::string::npos) << sPlan;
            EXPECT_EQ(sPlan.find("SCAN TABLE vh_row "), std::string::npos) << sPlan;
        }
    }
}

TEST_F(ListPagerTest, CountsFollowEveryChangeOfState)
{
    auto Counts = [] {
        return One("select group_concat(state || ':' || n) as c from (select * from "
                   "vh_row_count where n > 0 order by state);",
                   "c") +
               " / " +
               One("select group_concat(s || ':' || n) as c from (select ifnull(is_deleted, -1) "
                   "as s, count(*) as n from vh_row group by s order by s);",
                   "c");
    };
    EXPECT_EQ(Counts(), "0:20,1:3,2:1 / 0:20,1:3,2:1");
    // A second record of a guid already there, trashed with it; states without a value.
    CTcpDataTreeItem rec;
    MakeRecord(rec, "g101", "Note", "Back from the trash", {}, {});  // stored again: live
    Trash("g101");
    Trash("g101");
    g_oDbh.Do("update vh_row set is_deleted = NULL where guid = 'g102';");
    g_oDbh.Do("update vh_row set row_header = 'x', is_deleted = 0 where guid = 'g103';");
    CTcpDataTreeItem key;
    key.SetName("Row");
    key.SetAttr("table", "vh_row");
    key.SetAttr("guid", "g104");
    ASSERT_TRUE(DeleteRowHard(key));
    EXPECT_EQ(Counts(), "-1:1,0:19,1:1,2:2,3:1 / -1:1,0:19,1:1,2:2,3:1");
    // The search row goes with its record.
    EXPECT_EQ(One("select count(*) as n from vh_row_keys where parent_guid = 'g104';", "n"), "0");
}

}  // namespace
