// The editor's save as a verb: a new record, and an edit that reads the record inside the
// transaction that writes it, so that a refused edit changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "OpenSafeFixture.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhHeldMessages.h"
#include "store/vhRecordEdit.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

namespace {

using Strata::CTcpDataTreeItem;

class RecordEditTest : public vhtest::OpenSafeTest {
protected:
    // Fills vFields from the pairs, in the order given. The other members of the changes keep
    // their defaults.
    static SvhRecordChanges Fields(std::initializer_list<std::pair<const char*, const char*>> v)
    {
        SvhRecordChanges c;
        for (const auto& f : v)
            c.vFields.emplace_back(f.first, f.second);
        return c;
    }
    // The column name and guid are pasted into the SQL text, so both must be plain text without
    // quotes.
    static std::string Stored(const std::string& sGuid, const char* szColumn)
    {
        return One("select " + std::string(szColumn) + " from vh_row where guid='" + sGuid + "';",
                   szColumn);
    }
    // Counts vh_history entries. A refused edit must leave this number as it was.
    static int HistoryCount()
    {
        return std::stoi(One("select count(*) as n from vh_history;", "n"));
    }
};

TEST_F(RecordEditTest, AddStoresTheRecordAsTheEditorSavesIt)
{
    // The note's blanks are trimmed on save, while the header 'Server ' keeps its trailing blank,
    // as the checks below show.
    SvhRecordChanges c = Fields({{"host", "example.org"}, {"note", "  spaced  "}});
    c.bHeader = true;
    c.sHeader = "Server ";
    c.vFileUnder = {"Banks"};
    const std::string sGuid = g_f_AddRecord("Url", c);

    EXPECT_EQ(Stored(sGuid, "row_header"), "Server ");
    EXPECT_EQ(Stored(sGuid, "is_deleted"), "0");
    const auto pFields = StoredFields(sGuid);
    EXPECT_EQ(pFields->GetChildText("host"), "example.org");
    EXPECT_EQ(pFields->GetChildText("note"), "spaced");
    EXPECT_NE(pFields->FindChild("passwd"), nullptr);  // every box of the editor, empty
    EXPECT_NE(pFields->GetChild("categorys")->FindChild("Banks"), nullptr);
    // One search row is stored for the new record.
    EXPECT_EQ(One("select count(*) as n from vh_row_keys where parent_guid='" + sGuid + "';", "n"),
              "1");
}

TEST_F(RecordEditTest, EditReadsAndWritesInOneTransaction)
{
    SvhRecordChanges c = Fields({{"FirstName", "Ann"}, {"LastName", "Lee"}});
    c.vFileUnder = {"Contacts-work"};
    const std::string sGuid = g_f_AddRecord("Contact", c);

    int nDepthSeen = -1;
    // The callback gets the record's type and returns the changes. It runs inside the transaction,
    // so Depth reads 1 there and 0 once the edit has returned.
    g_f_EditRecord(sGuid, [&](const std::string& sType) {
        EXPECT_EQ(sType, "Contact");
        nDepthSeen = CvhTransaction::Depth();
        SvhRecordChanges e = Fields({{"LastName", "Smith"}});
        e.vUnfile = {"Contacts-work"};
        e.vFileUnder = {"Contacts-home"};
        return e;
    });
    // The record was read with the write lock held: no other writer could come between.
    EXPECT_EQ(nDepthSeen, 1);
    EXPECT_EQ(CvhTransaction::Depth(), 0);
    // The Contact header is rebuilt from the name boxes: FirstName kept, LastName changed, and the
    // empty middle name leaves two blanks between them.
    EXPECT_EQ(Stored(sGuid, "row_header"), "Ann  Smith");
    const auto pFields = StoredFields(sGuid);
    EXPECT_EQ(pFields->GetChildText("FirstName"), "Ann");
    const CTcpDataTreeItem* pCats = pFields->GetChild("categorys");
    EXPECT_EQ(pCats->FindChild("Contacts-work"), nullptr);
    EXPECT_NE(pCats->FindChild("Contacts-home"), nullptr);
    // One history entry after the add and the edit together.
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(RecordEditTest, AddFromKeepsTheGivenRecordAndThePhotoFollowsTheEditor)
{
    // A clone carries its guid and fields the editor has no box for.
    CTcpDataTreeItem oRecord;
    // MakeNewRecord gives a fresh guid, and g_f_AddRecordFrom must store under that guid and
    // return it.
    MakeNewRecord(oRecord, "Contact", "");
    const std::string sGuid = oRecord.FindChild("Row")->GetChildText("guid");
    CTcpDataTreeItem* pFields = oRecord.FindChild("Row")->FindChild("row_data_tree");
    pFields->SetChildText("custom", "kept");
    // The old photo carries data and an etag. The replacement below has a different item name, new
    // data and an empty etag. The stored record must hold it once, under the name photo, with the
    // new data and the empty etag.
    pFields->SetChildBinary("photo", 3, "old")->SetAttr("google-etag", "e1");

    CTcpDataTreeItem oPhoto;
    oPhoto.SetName("whatever");
    oPhoto.SetBinary(3, "new");
    oPhoto.SetAttr("google-etag", "");
    SvhRecordChanges c = Fields({{"FirstName", "Ann"}});
    c.bPhoto = true;
    c.pPhoto = &oPhoto;
    EXPECT_EQ(g_f_AddRecordFrom(oRecord, c), sGuid);

    auto pStored = StoredFields(sGuid);
    EXPECT_EQ(pStored->GetChildText("custom"), "kept");
    const CTcpDataTreeItem* pPhoto = pStored->FindChild("photo");
    ASSERT_NE(pPhoto, nullptr);
    EXPECT_EQ(std::string(pPhoto->GetData(), pPhoto->GetDataLen()), "new");
    EXPECT_EQ(pPhoto->GetAttr("google-etag"), "");
    EXPECT_EQ(pStored->CountChilds("photo"), 1);

    // Without bPhoto the photo stays; with it and no picture it goes.
    g_f_EditRecord(sGuid, [](const std::string&) { return Fields({{"LastName", "Lee"}}); });
    EXPECT_NE(StoredFields(sGuid)->FindChild("photo"), nullptr);
    // bPhoto set with no picture given removes the photo field.
    g_f_EditRecord(sGuid, [](const std::string&) {
        SvhRecordChanges e;
        e.bPhoto = true;
        return e;
    });
    EXPECT_EQ(StoredFields(sGuid)->FindChild("photo"), nullptr);
}

TEST_F(RecordEditTest, ARefusedEditChangesNothing)
{
    SvhRecordChanges c = Fields({{"note", "kept"}});
    c.bHeader = true;
    c.sHeader = "Note";
    const std::string sGuid = g_f_AddRecord("Note", c);
    const std::string sDigest = Stored(sGuid, "sha1");
    // Baselines: every refused edit must leave the digest and the history count as they are here.
    const int nEntries = HistoryCount();

    // Each case fails at a different step: the callback itself throws; the edit unfiles a category
    // the record is not under; it files under the trash key; or it blanks the required header.
    // Only e.what() is compared, whatever exception type carries it.
    struct Case {
        const char* szName;
        std::function<SvhRecordChanges(const std::string&)> fn;
        std::string sMessage;
    } cases[] = {
        {"the caller refuses",
         [](const std::string&) -> SvhRecordChanges { throw std::runtime_error("no"); }, "no"},
        {"not filed there",
         [](const std::string&) {
             SvhRecordChanges e = Fields({{"note", "changed"}});
             e.vUnfile = {"Notes"};
             return e;
         },
         "the record is not filed under category 'Notes'"},
        {"the trash is no category to file under",
         [](const std::string&) {
             SvhRecordChanges e;
             e.vFileUnder = {"0-deleted"};
             return e;
         },
         "unknown category '0-deleted'"},
        {"the required box emptied",
         [](const std::string&) {
             SvhRecordChanges e = Fields({{"note", "changed"}});
             e.bHeader = true;
             e.sHeader = "  ";
             return e;
         },
         g_f_TextWith("msg-Fill-field", g_f_TextUtf8("lbl-header"))},
    };
    for (const Case& k : cases) {
        try {
            g_f_EditRecord(sGuid, k.fn);
            ADD_FAILURE() << k.szName << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), k.sMessage) << k.szName;
        }
        // After the throw, the sha1 column is unchanged, no history entry was added and no
        // transaction is left open.
        EXPECT_EQ(Stored(sGuid, "sha1"), sDigest) << k.szName;
        EXPECT_EQ(HistoryCount(), nEntries) << k.szName;
        EXPECT_EQ(CvhTransaction::Depth(), 0) << k.szName;
    }
}

TEST_F(RecordEditTest, OnlyLiveRecordsAreEdited)
{
    // Immediately invoked lambdas build each set of changes in place.
    const std::string sTrashed = g_f_AddRecord("Note", [] {
        SvhRecordChanges c;
        c.bHeader = true;
        c.sHeader = "Trashed";
        return c;
    }());
    const std::string sGone = g_f_AddRecord("Note", [] {
        SvhRecordChanges c;
        c.bHeader = true;
        c.sHeader = "Gone";
        return c;
    }());
    // Trashing twice: the first call moves both records to the trash, and the second deletes sGone
    // from the trash, as its expected message states.
    g_f_TrashRecords({sTrashed, sGone});
    g_f_TrashRecords({sGone});

    bool bAsked = false;
    const auto fn = [&](const std::string&) {
        bAsked = true;
        return SvhRecordChanges();
    };
    const struct {
        std::string sGuid, sMessage;
    } cases[] = {
        {sTrashed, "record '" + sTrashed + "' is in the trash; restore it first"},
        {sGone, "unknown record '" + sGone + "' (it was deleted from the trash)"},
        {"1.2.3", "unknown record '1.2.3'"},
    };
    for (const auto& k : cases) {
        try {
            g_f_EditRecord(k.sGuid, fn);
            ADD_FAILURE() << k.sGuid;
        } catch (const vhExStd& e) {
            EXPECT_EQ(e.what(), k.sMessage);
        }
    }
    // The callback never ran, since each refusal comes before the record is read for editing. The
    // trashed record stays in the trash.
    EXPECT_FALSE(bAsked);
    EXPECT_EQ(Stored(sTrashed, "is_deleted"), "1");
}

// While a CvhHeldMessages lives, g_f_ShowMessage goes to the innermost holder. Text joins the held
// messages with "; ", or returns the fallback when there are none. Once every holder is gone,
// messages reach the recorder again, which gets only "shown".
TEST(HeldMessagesTest, HoldNestAndFallBack)
{
    vhtest::MessageRecorder oRecorder;
    {
        CvhHeldMessages oOuter;
        g_f_ShowMessage("first");
        {
            CvhHeldMessages oInner;
            EXPECT_TRUE(oInner.Empty());
            EXPECT_EQ(oInner.Text("nothing said"), "nothing said");
            g_f_ShowMessage("inner");
            g_f_ShowMessage("second inner");
            // The inner holder's messages never reach the outer one, which holds only what was
            // said around the inner scope.
            EXPECT_EQ(oInner.Text(), "inner; second inner");
        }
        g_f_ShowMessage("last");
        EXPECT_EQ(oOuter.Text(), "first; last");
    }
    g_f_ShowMessage("shown");
    EXPECT_EQ(vhtest::MessageRecorder::Messages(), std::vector<std::string>{"shown"});
}

}  // namespace
