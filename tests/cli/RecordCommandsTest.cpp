// Records and categories: add, show, list, edit, delete, undelete, history,
// restore-history, categories, category, backup-tree, restore-tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "dbipp/Field.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"
#include "tests/cli/CliFixture.h"

namespace vhtest {
namespace {

class RecordCommands : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        m_sDbguid = CreateSafe();
    }
    std::vector<Json> HistoryOf(const std::string& sGuid)
    {
        const CliResult r = RunWithPassword({"history", "Home", sGuid});
        EXPECT_EQ(r.nExit, 0) << r;
        return r.Lines();
    }
    // A set allows comparisons that ignore order; duplicate headers collapse into one.
    static std::set<std::string> Sorted(const std::vector<std::string>& v)
    {
        return std::set<std::string>(v.begin(), v.end());
    }
    // Sets one field of a stored record through oDbh, as another program would: the field
    // tree and its digest, nothing else.
    static void WriteField(DBIpp::CDbh& oDbh, const std::string& sGuid, const std::string& sName,
                           const std::string& sValue)
    {
        // Loads the stored field tree from row_data, changes one child and writes the tree back
        // with its new digest, in the caller's connection and transaction.
        Strata::CTcpDataTreeItem oTree;
        {
            // The Release deleter frees the statement when the block ends, also when the ASSERT
            // below returns early; the block frees the select before the update is prepared.
            std::unique_ptr<DBIpp::CSth, void (*)(DBIpp::CSth*)> p(
                oDbh.Prepare("select row_data from vh_row where guid=?;"),
                [](DBIpp::CSth* q) { q->Release(); });
            p->BindText(1, sGuid.data(), static_cast<int>(sGuid.size()));
            // Fetch gives null when no row has this guid, which the ASSERT turns into a failure.
            const DBIpp::CRow* pRow = p->Fetch();
            ASSERT_NE(pRow, nullptr);
            const DBIpp::CField& f = pRow->Field("row_data");
            oTree.LoadBytes(reinterpret_cast<const unsigned char*>(f.m_pData),
                            static_cast<size_t>(f.m_nLength));
        }
        oTree.SetChildText(sName, sValue);
        Strata::CFileMem oMem;
        oTree.Save(oMem, 1000);
        // The digest is taken from the changed tree, so sha1 and row_data are written as a
        // matching pair.
        const std::string sDigest = oTree.GetDigest();
        std::unique_ptr<DBIpp::CSth, void (*)(DBIpp::CSth*)> p(
            oDbh.Prepare("update vh_row set row_data=?, sha1=? where guid=?;"),
            [](DBIpp::CSth* q) { q->Release(); });
        p->BindBlob(1, oMem.GetData(), static_cast<int>(oMem.GetSize()));
        p->BindText(2, sDigest.data(), static_cast<int>(sDigest.size()));
        p->BindText(3, sGuid.data(), static_cast<int>(sGuid.size()));
        // Runs inside the transaction the caller opened, so the change stays unseen by other
        // connections until the caller commits.
        p->Execute();
    }

    std::string m_sDbguid;
};

TEST_F(RecordCommands, AddSavesEachTypeAsTheEditorDoes)
{
    // vArgs starts with the type name, which the loop reads back as the expected row_type_name.
    struct Case {
        std::vector<std::string> vArgs;
        std::string sHeader;
        std::string sField, sValue;  // one field as stored
        std::string sEmptyField;     // a field of the type that was not given
    } cases[] = {
        {{"Note", "--header", "  Shopping \n", "--field", "note=\n milk\t"},
         "Shopping",
         "note",
         "milk",
         "note"},
        {{"Contact", "--field", "FirstName=Ann", "--field", "LastName=Lee", "--field",
          "birthday=17.05.1970"},
         "Ann  Lee",
         "birthday",
         "1970-05-17",
         "AddressPostOfficeBoxWork"},
        {{"Url", "--header", "Server ", "--field", "protocol=ssh", "--field", "host=example.org"},
         "Server ",
         "host",
         "example.org",
         "passwd"},
        {{"Ccard", "--header", "Visa", "--field", "CardNum=1234567812345678", "--field",
          "Valid=12/2030"},
         "Visa",
         "CardNum",
         "1234-5678-1234-5678",
         "PinCod"},
    };
    for (const Case& c : cases) {
        const std::string sGuid = AddRecord("Home", c.vArgs);
        const Json rec = Show("Home", sGuid);
        const std::string& sType = c.vArgs[0];
        EXPECT_EQ(rec["row_type_name"].s, sType);
        EXPECT_EQ(rec["row_header"].s, c.sHeader) << sType;
        EXPECT_EQ(rec["fields"]["row_header"].s, c.sHeader) << sType;
        EXPECT_EQ(rec["fields"][c.sField].s, c.sValue) << sType;
        // A field of the type that was not given still appears as a key in the stored record.
        EXPECT_TRUE(rec["fields"].Has(c.sEmptyField)) << sType;
        EXPECT_EQ(rec["is_deleted"].n, 0);
        // The digest is shown as forty hex characters.
        EXPECT_EQ(rec["sha1"].s.size(), 40u);
    }
    // After all four adds the safe passes check.
    EXPECT_EQ(RunWithPassword({"check", "Home"}).nExit, 0);
}

TEST_F(RecordCommands, ListSearchesByTextAndCategory)
{
    AddRecord("Home", {"Contact", "--field", "FirstName=Ann", "--field", "LastName=Smith",
                       "--category", "Contacts-work"});
    AddRecord("Home", {"Note", "--header", "Smithy recipes", "--category", "Notes-recept"});
    AddRecord("Home", {"Url", "--header", "Bank login", "--category", "Banks"});

    using V = std::vector<std::string>;
    // The search ignores case: "smi" matches "Smith" and "Smithy"; the result order is not
    // checked.
    EXPECT_EQ(Sorted(Headers({"list", "Home", "--search", "smi"})),
              Sorted({"Ann  Smith", "Smithy recipes"}));
    // Without --subcategories only records in Contacts itself match, and the record sits in
    // Contacts-work.
    EXPECT_EQ(Headers({"list", "Home", "--category", "Contacts"}), V{});
    EXPECT_EQ(Headers({"list", "Home", "--category", "Contacts", "--subcategories"}),
              V{"Ann  Smith"});
    EXPECT_EQ(
        Headers({"list", "Home", "--category", "Notes", "--subcategories", "--search", "smi"}),
        V{"Smithy recipes"});
    EXPECT_EQ(Headers({"list", "Home", "--sort", "header", "--asc"}),
              (V{"Ann  Smith", "Bank login", "Smithy recipes"}));
    // Descending gives Smithy recipes, Bank login, Ann  Smith; offset 1 skips the first and limit
    // 1 keeps only Bank login.
    EXPECT_EQ(
        Headers({"list", "Home", "--sort", "header", "--desc", "--limit", "1", "--offset", "1"}),
        V{"Bank login"});
    // The search text is a parameter of the query, never part of the statement.
    EXPECT_EQ(Headers({"list", "Home", "--search", "O'Brien"}), V{});

    // Object requires exactly one output line, so "bank" must match just the Url record.
    const CliResult r = RunWithPassword({"list", "Home", "--search", "bank"});
    const Json row = r.Object();
    EXPECT_EQ(row["type"].s, "Url");
    for (const char* szKey : {"guid", "last_update", "row_created"})
        EXPECT_FALSE(row[szKey].s.empty()) << szKey;
}

TEST_F(RecordCommands, EditChangesTheRecordWithAHistoryEntryThatRestores)
{
    const std::string sGuid = AddRecord("Home", {"Contact", "--field", "FirstName=Ann", "--field",
                                                 "LastName=Lee", "--category", "Contacts-work"});
    // A new record has no history entries.
    EXPECT_TRUE(HistoryOf(sGuid).empty());

    const CliResult r =
        RunWithPassword({"edit", "Home", sGuid, "--field", "LastName=Smith", "--category",
                         "Contacts-home", "--uncategory", "Contacts-work"});
    ASSERT_EQ(r.nExit, 0) << r;
    Json rec = Show("Home", sGuid);
    // The header is built again from the names after the edit.
    EXPECT_EQ(rec["row_header"].s, "Ann  Smith");
    EXPECT_EQ(rec["categories"].Strings(), std::vector<std::string>{"Contacts-home"});
    EXPECT_EQ(Headers({"list", "Home", "--category", "Contacts-work"}), std::vector<std::string>{});

    std::vector<Json> history = HistoryOf(sGuid);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["parent_guid"].s, sGuid);
    EXPECT_FALSE(history[0]["sync"].b);
    const std::vector<std::string> fields = history[0]["fields"].Strings();
    // The entry lists the names of the fields that changed.
    EXPECT_NE(std::find(fields.begin(), fields.end(), "LastName"), fields.end());

    // Saving without a textual change leaves no entry.
    ASSERT_EQ(RunWithPassword({"edit", "Home", sGuid, "--field", "LastName=Smith"}).nExit, 0);
    // The second edit wrote the same value, so the count stays at one.
    EXPECT_EQ(HistoryOf(sGuid).size(), 1u);

    // Restoring the entry brings back both the old name and the old category.
    const CliResult restore = RunWithPassword({"restore-history", "Home", history[0]["guid"].s});
    ASSERT_EQ(restore.nExit, 0) << restore;
    rec = Show("Home", sGuid);
    EXPECT_EQ(rec["row_header"].s, "Ann  Lee");
    EXPECT_EQ(rec["categories"].Strings(), std::vector<std::string>{"Contacts-work"});
    history = HistoryOf(sGuid);
    EXPECT_EQ(history.size(), 2u);  // the restore is a change of its own

    const CliResult unknown = RunWithPassword({"restore-history", "Home", "1.2.3"});
    EXPECT_EQ(unknown.nExit, 1);
    // An unknown entry gives exit 1 with this exact message on standard error.
    EXPECT_EQ(unknown.sErr, "varnholt-cli: unknown history entry '1.2.3'\n");
}

TEST_F(RecordCommands, EditKeepsWhatAnotherWriterChangedMeanwhile)
{
    const std::string sGuid =
        AddRecord("Home", {"Contact", "--field", "FirstName=Ann", "--field", "LastName=Lee"});
    DBIpp::CDBDpp_sqlite3 oDriver;
    DBIpp::CDbh oDbh;
    ConnectToSafe(m_sDbguid, oDriver, oDbh);

    // Another writer holds the safe while it changes the note; the edit starts meanwhile and
    // has to wait for it.
    oDbh.Do("BEGIN IMMEDIATE;");
    WriteField(oDbh, sGuid, "note", "from the other writer");
    Started edit =
        Start({"edit", "Home", sGuid, "--field", "LastName=Smith"}, std::string(kPassword) + "\n");
    // The pause lets the edit start and reach the lock before the other writer commits; without it
    // the edit might run only after the commit.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    oDbh.Do("COMMIT;");
    oDbh.Disconnect();

    const CliResult r = edit.Finish();
    ASSERT_EQ(r.nExit, 0) << r;
    const Json rec = Show("Home", sGuid);
    EXPECT_EQ(rec["fields"]["LastName"].s, "Smith");
    // The edit changed LastName only and kept the note that the other writer committed while the
    // edit waited.
    EXPECT_EQ(rec["fields"]["note"].s, "from the other writer");
}

TEST_F(RecordCommands, FieldsJsonKeepsSecretsOffTheCommandLine)
{
    // Escapes, a surrogate pair and white space as JSON allows them, beside --field.
    const std::string sJson =
        "\n { \"CardNum\" : \"1234567812345678\",\t\"PinCod\":\"0042\",\n"
        "  \"note\": \"said \\\"hi\\\"\\n\\u00e9\\ud83d\\ude00\\/\" }\n";
    // "-" reads the fields object from standard input after the password line, and --field adds
    // Valid beside it.
    CliResult r = Run({"add", "Home", "Ccard", "--header", "Visa", "--fields-json", "-", "--field",
                       "Valid=12/2030"},
                      std::string(kPassword) + "\n" + sJson);
    ASSERT_EQ(r.nExit, 0) << r;
    const std::string sGuid = r.Object()["guid"].s;
    Json rec = Show("Home", sGuid);
    EXPECT_EQ(rec["fields"]["CardNum"].s, "1234-5678-1234-5678");
    EXPECT_EQ(rec["fields"]["PinCod"].s, "0042");
    EXPECT_EQ(rec["fields"]["Valid"].s, "12/2030");
    // The escapes and the surrogate pair arrive decoded, and \/ becomes a plain slash.
    EXPECT_EQ(rec["fields"]["note"].s, "said \"hi\"\n\xC3\xA9\xF0\x9F\x98\x80/");

    // An edit changes just the fields the object names; {} changes none.
    r = Run({"edit", "Home", sGuid, "--fields-json", "-"},
            std::string(kPassword) + "\n{\"PinCod\": \"9999\"}");
    ASSERT_EQ(r.nExit, 0) << r;
    // {} names no field, so nothing changes.
    r = Run({"edit", "Home", sGuid, "--fields-json", "-"}, std::string(kPassword) + "\n{}");
    ASSERT_EQ(r.nExit, 0) << r;
    rec = Show("Home", sGuid);
    EXPECT_EQ(rec["fields"]["PinCod"].s, "9999");
    EXPECT_EQ(rec["fields"]["CardNum"].s, "1234-5678-1234-5678");
    // Only the PinCod edit left a history entry; the {} edit left none.
    EXPECT_EQ(HistoryOf(sGuid).size(), 1u);
}

TEST_F(RecordCommands, DeleteMovesToTheTrashAndUndeleteBringsBack)
{
    const std::string a = AddRecord("Home", {"Note", "--header", "Alpha"});
    const std::string b = AddRecord("Home", {"Note", "--header", "Beta"});
    using V = std::vector<std::string>;

    // Several guids in one call give one output line each.
    CliResult r = RunWithPassword({"delete", "Home", a, b});
    ASSERT_EQ(r.nExit, 0) << r;
    ASSERT_EQ(r.Lines().size(), 2u);
    // is_deleted 1 marks a record in the trash.
    EXPECT_EQ(r.Lines()[0]["is_deleted"].n, 1);
    EXPECT_EQ(Headers({"list", "Home"}), V{});
    EXPECT_EQ(Sorted(Headers({"list", "Home", "--trash"})), Sorted({"Alpha", "Beta"}));

    // Deleted from the trash it is in neither view, but can still be stored again.
    r = RunWithPassword({"delete", "Home", a});
    // Deleting again from the trash sets is_deleted to 2, which hides the record from both views.
    EXPECT_EQ(r.Object()["is_deleted"].n, 2);
    EXPECT_EQ(Headers({"list", "Home", "--trash"}), V{"Beta"});
    // A third delete of the same record fails.
    EXPECT_EQ(RunWithPassword({"delete", "Home", a}).nExit, 1);

    // Undelete brings back records from both states, trash (1) and deleted from trash (2), to 0.
    r = RunWithPassword({"undelete", "Home", a, b});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(Sorted(Headers({"list", "Home"})), Sorted({"Alpha", "Beta"}));
    EXPECT_EQ(Show("Home", a)["is_deleted"].n, 0);

    r = RunWithPassword({"undelete", "Home", a});
    EXPECT_EQ(r.nExit, 1);
    // A record that is not deleted is refused with this exact message.
    EXPECT_EQ(r.sErr, "varnholt-cli: record '" + a + "' is not deleted\n");
}

TEST_F(RecordCommands, CategoryChangesAreStoredWithTheirHistory)
{
    // Category changes are counted through the history of "categories".
    auto categoryEntries = [&] { return HistoryOf("categories").size(); };
    const size_t nBefore = categoryEntries();

    CliResult r = RunWithPassword({"category", "Home", "add", "Notes", "Travel  "});
    ASSERT_EQ(r.nExit, 0) << r;
    const std::string sKey = r.Object()["key"].s;
    // Trailing spaces are dropped from the new title.
    EXPECT_EQ(r.Object()["title"].s, "Travel");
    ASSERT_EQ(RunWithPassword({"category", "Home", "rename", sKey, "Trips"}).nExit, 0);

    const std::vector<Json> cats = RunWithPassword({"categories", "Home"}).Lines();
    ASSERT_FALSE(cats.empty());
    // The root key "0" comes first, at depth 0.
    EXPECT_EQ(cats[0]["key"].s, "0");
    EXPECT_EQ(cats[0]["depth"].n, 0);
    auto at =
        std::find_if(cats.begin(), cats.end(), [&](const Json& j) { return j["key"].s == sKey; });
    ASSERT_NE(at, cats.end());
    EXPECT_EQ((*at)["title"].s, "Trips");
    // Depth 2: root, then Notes, then the new category.
    EXPECT_EQ((*at)["depth"].n, 2);
    // Pre-order: it follows the other sub-categories of Notes.
    EXPECT_EQ((*(at - 1))["key"].s, "Notes-over");

    const std::string sGuid = AddRecord("Home", {"Note", "--header", "Rome", "--category", sKey});
    EXPECT_EQ(Show("Home", sGuid)["categories"].Strings(), std::vector<std::string>{sKey});

    ASSERT_EQ(RunWithPassword({"category", "Home", "delete", sKey}).nExit, 0);
    for (const Json& j : RunWithPassword({"categories", "Home"}).Lines())
        EXPECT_NE(j["key"].s, sKey);
    // Three entries: add, rename and delete; the record assigned in between adds none.
    EXPECT_EQ(categoryEntries(), nBefore + 3);
    // Its records stay.
    EXPECT_EQ(Headers({"list", "Home", "--search", "rome"}), std::vector<std::string>{"Rome"});

    // Refused: renaming the root, deleting the trash category, a blank title and an unknown
    // parent, each with exit 1.
    for (const auto& bad :
         std::vector<std::vector<std::string>>{{"category", "Home", "rename", "0", "X"},
                                               {"category", "Home", "delete", "0-deleted"},
                                               {"category", "Home", "add", "Notes", "   "},
                                               {"category", "Home", "add", "nope", "X"}}) {
        r = RunWithPassword(bad);
        EXPECT_EQ(r.nExit, 1) << bad[2] << " " << bad[3] << "\n" << r;
    }
    // The refused commands added no history entries.
    EXPECT_EQ(categoryEntries(), nBefore + 3);
}

TEST_F(RecordCommands, ATreeFileBringsTheCategoryTreeBack)
{
    auto keys = [&] {
        std::vector<std::string> v;
        for (const Json& j : RunWithPassword({"categories", "Home"}).Lines())
            v.push_back(j["key"].s);
        return v;
    };
    const std::vector<std::string> before = keys();
    const auto dir = m_home / "backups";
    const CliResult older =
        RunWithPassword({"backup-tree", "Home", "--out", (dir / "older.vhtree").string()});
    ASSERT_EQ(older.nExit, 0) << older;
    // A copy under another name and extension, to show that the next backup-tree does not remove
    // it.
    std::filesystem::copy_file(dir / "older.vhtree", dir / "mine.bin");

    // The same tree once more: the older tree file goes, the user's own copy stays.
    const std::string sFile = (dir / "tree.vhtree").string();
    const CliResult r = RunWithPassword({"backup-tree", "Home", "--out", sFile});
    ASSERT_EQ(r.nExit, 0) << r;
    EXPECT_EQ(r.Object()["file"].s, sFile);
    // The earlier tree file is gone after the second backup, but the user's copy is still there.
    EXPECT_FALSE(std::filesystem::exists(dir / "older.vhtree"));
    EXPECT_TRUE(std::filesystem::exists(dir / "mine.bin"));

    // Deleting Notes changes the key list, so the restore below can be checked to bring it back.
    ASSERT_EQ(RunWithPassword({"category", "Home", "delete", "Notes"}).nExit, 0);
    ASSERT_NE(keys(), before);
    const CliResult restored = RunWithPassword({"restore-tree", "Home", sFile});
    ASSERT_EQ(restored.nExit, 0) << restored;
    // The same keys in the same order as before the delete.
    EXPECT_EQ(keys(), before);

    // An empty file or one that is no tree file is refused and changes nothing.
    std::ofstream(m_dir / "empty.vhtree").close();
    std::ofstream(m_dir / "bad.vhtree") << "not a tree";
    // An empty file, text that is no tree and a missing path each give exit 1 and no standard
    // output.
    for (const char* szName : {"empty.vhtree", "bad.vhtree", "missing.vhtree"}) {
        const CliResult bad = RunWithPassword({"restore-tree", "Home", (m_dir / szName).string()});
        EXPECT_EQ(bad.nExit, 1) << szName << "\n" << bad;
        EXPECT_EQ(bad.sOut, "") << szName;
    }
    const CliResult empty =
        RunWithPassword({"restore-tree", "Home", (m_dir / "empty.vhtree").string()});
    EXPECT_NE(empty.sErr.find("Category tree file is empty"), std::string::npos) << empty;
    // The refused restores left the tree as it was.
    EXPECT_EQ(keys(), before);
}

TEST_F(RecordCommands, OutputIsValidJsonWhateverTheRecordHolds)
{
    // A quote, a backslash, the control byte 0x01, a tab and multi-byte text: the output must
    // escape them so that the strict reader accepts it.
    const std::string sHeader =
        "Quote \" back\\slash \x01 tab\t\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC";
    // Invalid bytes in a field value: an unpaired lead byte, an overlong pair and an encoded
    // surrogate.
    const std::string sGuid = AddRecord("Home", {"Url", "--header", sHeader, "--field",
                                                 "login=bad \xFF\xC0\x80 bytes\xED\xA0\x80"});
    const Json rec = Show("Home", sGuid);  // the strict reader refuses anything invalid
    EXPECT_EQ(rec["row_header"].s, sHeader);
    // Each invalid byte comes back as one EF BF BD sequence, so each run of three bytes gives
    // three of them.
    EXPECT_EQ(rec["fields"]["login"].s,
              "bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD bytes\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // The list shows the same header unchanged.
    EXPECT_EQ(Headers({"list", "Home"}), std::vector<std::string>{sHeader});
}

}  // namespace
}  // namespace vhtest
