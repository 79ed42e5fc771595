// The rule that decides which side's row overwrites the other, and the maps it reads.
#include <gtest/gtest.h>

#include "sync/vhSyncMap.h"

namespace {
// One side's key. A null field in b means an absent row and becomes "".
struct Side {
    const char* sha1;
    const char* time;
    const char* deleted;
};
// With bHasB false, no B is passed at all and b is ignored.
struct Case {
    const char* what;
    Side a;
    bool bHasB;
    Side b;
    bool bOverwrite;
};

// Read together, the cases give the rule. A row missing on B always travels, and an older A never
// does. At equal times, only a differing deletion value makes A win, whichever side has the larger
// value. A newer A wins only when its digest or deletion value differs. Empty digests and deletion
// values let history entries travel only when missing.
const Case kCases[] = {
    {"missing on B", {"s1", "2020-01-01 00:00:00", "0"}, false, {}, true},
    {"missing on B, A deleted", {"s1", "2020-01-01 00:00:00", "1"}, false, {}, true},
    {"A older, different",
     {"s1", "2020-01-01 00:00:00", "0"},
     true,
     {"s2", "2020-01-01 00:00:01", "0"},
     false},
    {"A older, deletion differs",
     {"s1", "2019-12-31 23:59:59", "1"},
     true,
     {"s1", "2020-01-01 00:00:00", "0"},
     false},
    {"same time, same deletion, contents differ",
     {"s1", "2020-01-01 00:00:00", "0"},
     true,
     {"s2", "2020-01-01 00:00:00", "0"},
     false},
    {"same time, A deleted",
     {"s1", "2020-01-01 00:00:00", "1"},
     true,
     {"s1", "2020-01-01 00:00:00", "0"},
     true},
    {"same time, B deleted",
     {"s1", "2020-01-01 00:00:00", "0"},
     true,
     {"s1", "2020-01-01 00:00:00", "1"},
     true},
    {"same time, deleted twice against once",
     {"s1", "2020-01-01 00:00:00", "2"},
     true,
     {"s1", "2020-01-01 00:00:00", "1"},
     true},
    {"A newer, same contents and deletion",
     {"s1", "2020-01-02 00:00:00", "0"},
     true,
     {"s1", "2020-01-01 00:00:00", "0"},
     false},
    {"A newer, contents differ",
     {"s1", "2020-01-02 00:00:00", "0"},
     true,
     {"s2", "2020-01-01 00:00:00", "0"},
     true},
    {"A newer, deletion differs",
     {"s1", "2020-01-02 00:00:00", "1"},
     true,
     {"s1", "2020-01-01 00:00:00", "0"},
     true},
    // History entries have neither digest nor deletion state: they travel only when
    // missing, whatever their times.
    {"history entry, A newer",
     {"", "2020-01-02 00:00:00", ""},
     true,
     {"", "2020-01-01 00:00:00", ""},
     false},
    {"history entry missing", {"", "2020-01-02 00:00:00", ""}, false, {}, true},
    // Times compare as bytes, as they are stored.
    {"times as bytes",
     {"s1", "2020-01-01 10:00:00", "0"},
     true,
     {"s2", "2020-01-01 9:00:00", "0"},
     false},
};

TEST(DecisionRule, EachLineOfTheRule)
{
    for (const Case& c : kCases) {
        // Absent B fields become empty strings.
        const CvhSyncKey a{"g", c.a.sha1, c.a.time, c.a.deleted};
        const CvhSyncKey b{"g", c.b.sha1 ? c.b.sha1 : "", c.b.time ? c.b.time : "",
                           c.b.deleted ? c.b.deleted : ""};
        EXPECT_EQ(g_f_Sync_MustOverwrite(a, c.bHasB ? &b : nullptr), c.bOverwrite) << c.what;
    }
}

// Both directions over the same two maps, as a table sync runs them: a row changed on
// both sides goes one way only, from the later side.
TEST(DecisionRule, DiffMapsKeepsTheOrderOfAAndRunsEachWayOnce)
{
    // Local holds "only-local" twice, yet the diff lists it once.
    CvhSyncMap local;
    CvhSyncMap remote;
    local.Add("only-local", "l", "2020-01-01 00:00:00", "0");
    local.Add("both-newer-here", "l2", "2020-03-01 00:00:00", "0");
    local.Add("both-newer-there", "l3", "2020-01-01 00:00:00", "0");
    local.Add("equal", "e", "2020-01-01 00:00:00", "0");
    local.Add("only-local", "dup", "2021-01-01 00:00:00", "0");  // a second row of a guid
    remote.Add("both-newer-there", "r3", "2020-02-01 00:00:00", "0");
    remote.Add("equal", "e", "2020-01-01 00:00:00", "0");
    remote.Add("both-newer-here", "r2", "2020-01-01 00:00:00", "0");
    remote.Add("only-remote", "r", "2020-01-01 00:00:00", "0");

    Strata::CTcpDataTreeItem diff;
    diff.SetName("Diff");
    // Lists guids in the first map's order, and only those the rule lets the first side overwrite.
    // "equal" is left out, and each guid changed on both sides appears in one direction only.
    g_f_Sync_DiffMaps(diff, local, remote);
    EXPECT_EQ(g_f_Sync_Guids(diff), (std::vector<std::string>{"only-local", "both-newer-here"}));
    // Each child's text is its guid, and the diff keeps the name it was given.
    EXPECT_EQ(diff.FindChild("only-local")->GetText(), "only-local");
    EXPECT_STREQ(diff.GetName(), "Diff");

    // The same diff is reused: the second result holds none of the first call's guids.
    g_f_Sync_DiffMaps(diff, remote, local);
    EXPECT_EQ(g_f_Sync_Guids(diff), (std::vector<std::string>{"both-newer-there", "only-remote"}));
}

TEST(DecisionRule, MapFromRowSetTakesMissingColumnsAsEmpty)
{
    Strata::CTcpDataTreeItem rows;
    rows.SetName("Rows");
    Strata::CTcpDataTreeItem* p = rows.AddChild("Row");
    p->SetChildText("guid", "h1");
    p->SetChildText("last_update", "2020-01-01 00:00:00");
    CvhSyncMap map;
    // Rows without sha1 or is_deleted give empty values. Find with nullptr only tests presence.
    g_f_Sync_MakeMap(rows, map);
    CvhSyncKey k;
    ASSERT_TRUE(map.Find("h1", &k));
    EXPECT_EQ(k.m_sLastUpdate, "2020-01-01 00:00:00");
    EXPECT_TRUE(k.m_sSha1.empty());
    EXPECT_TRUE(k.m_sIsDeleted.empty());
    EXPECT_FALSE(map.Find("h2", nullptr));
}
}  // namespace
