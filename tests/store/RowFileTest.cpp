// Row files: the form written without a password, the sealed form with one, the older
// form that keeps a password inside, and taking a file's records into the open safe.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstdio>
#include <regex>

#include "OpenSafeFixture.h"
#include "store/vhCategories.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "store/vhRowFile.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhSafeKeys.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeObj.h"

using Strata::CTcpDataTreeItem;

namespace {

// The safe-info key used to scramble row files written without a password. The tests rebuild such
// files with it and search sealed files for anything it would reveal.
const std::string kInfoKey = "9D05C7A1F36B2E84D0A95C17";

// --- the binary form, written out by hand ---------------------------------------------

std::string Le(uint32_t n)
{
    // Little-endian: for example Le(258) gives the bytes 02 01 00 00.
    const char a[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
    return std::string(a, 4);
}

// A list is a flag of 1 when it has items, then each item followed by 1 if another item comes
// after it or 0 after the last. An empty list is a single 0. For example {a, b} gives Le(1) a
// Le(1) b Le(0).
std::string List(const std::vector<std::string>& items)
{
    if (items.empty())
        return Le(0);
    std::string s = Le(1);
    for (size_t i = 0; i < items.size(); ++i)
        s += items[i] + Le(i + 1 < items.size() ? 1 : 0);
    return s;
}

std::string Item(const std::string& sName, uint32_t nKind, const std::string& sValue,
                 const std::vector<std::string>& attrs = {},
                 const std::vector<std::string>& children = {})
{
    // Layout of one node: name length, name, kind, value length, value, then the attribute list
    // and the child list. The binary values in these tests use kind 1, and text uses kind 2.
    return Le(sName.size()) + sName + Le(nKind) + Le(sValue.size()) + sValue + List(attrs) +
           List(children);
}
std::string Text(const std::string& sName, const std::string& sValue = "",
                 const std::vector<std::string>& children = {})
{
    return Item(sName, 2, sValue, {}, children);
}

// A document whose root is compressed and scrambled with the safe-info key, from its
// inner root's bytes: the check text and the scrambling as the format describes them.
std::string ScrambledDocument(const std::string& sHeader, const std::string& sInner)
{
    // The check text: each character of the check phrase is XORed with the key character at the
    // same position and written as two two-digit hex numbers, the top bit and then the whole byte.
    // For example, an XOR result of 0xC3 gives "01C3".
    std::string sTestStr;
    const std::string sPhrase = Strata::CTcpDataTreeObj::kCheckPhrase;
    for (size_t i = 0; i < sPhrase.size(); ++i) {
        const unsigned char ch = sPhrase[i], c = kInfoKey[i % kInfoKey.size()];
        char hex[5];
        std::snprintf(hex, sizeof hex, "%02X%02X", ((ch ^ c) >> 7) & 1, (ch ^ c) & 0xFF);
        sTestStr += hex;
    }
    // The inner bytes are XORed with the repeating key before they are compressed, not after.
    std::string sPlain = sInner;
    for (size_t i = 0; i < sPlain.size(); ++i)
        sPlain[i] = static_cast<char>(sPlain[i] ^ kInfoKey[i % kInfoKey.size()]);
    // The output buffer is more than twice the input's size, so even data that does not shrink
    // fits.
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS), out(sPlain.size() * 2 + 67);
    lzo_uint nOut = 0;
    // lzo_init must succeed before any compression call.
    EXPECT_EQ(lzo_init(), LZO_E_OK);
    EXPECT_EQ(lzo1x_1_compress(reinterpret_cast<const unsigned char*>(sPlain.data()), sPlain.size(),
                               out.data(), &nOut, work.data()),
              LZO_E_OK);
    // Only the first nOut bytes are output. OrigLen below records the length before compression,
    // which reading back needs.
    const std::string sData(reinterpret_cast<const char*>(out.data()), nOut);
    // The file is the literal tag "tcpdatatreeobj", the text header ending in a blank line, then
    // the Root node. Root wraps a CompressedRoot whose attributes mark it as scrambled and carry
    // the check text, and whose children hold the data and the original length.
    return "tcpdatatreeobj" + sHeader +
           Text("Root", "",
                {Item("CompressedRoot", 2, "", {Text("Crypt", "1"), Text("TestStr", sTestStr)},
                      {Item("DATA", 1, sData), Text("OrigLen", std::to_string(sInner.size()))})});
}

// A row file of another installation that keeps its password inside: record p1 with one
// attachment, from the safe "other.safe".
std::string FileWithPasswd(const std::string& sPasswd)
{
    // The password sits as a plain attribute of the inner root, so it is protected only by the key
    // scrambling. Record id 7 and attachment id 3 are row numbers of the other safe.
    const std::string sInner =
        Item("Root", 2, "", {Text("dbguid", "other.safe"), Text("passwd", sPasswd)},
             {Text("vh_row", "",
                   {Text("Row", "",
                         {Text("id", "7"), Text("guid", "p1"), Text("row_type_name", "Note"),
                          Text("row_header", "From afar"),
                          Text("row_data_tree", "",
                               {Text("row_header", "From afar"), Text("note", "hello"),
                                Text("categorys")})})}),
              Text("vh_attach", "",
                   {Text("Row", "",
                         {Text("id", "3"), Text("guid", "pa1"), Text("parent_guid", "p1"),
                          Text("attach_header", "scan"), Text("attach_ext", "pdf"),
                          Item("attach_data", 1, "PDF")})})});
    // A fixed header, so the bytes are the same on every call.
    return ScrambledDocument("Event=0\nGmTime=1700000000\nUid=1700000000.5.42\n\n", sInner);
}

// A password question that answers with the text (or cancels) and counts its calls.
struct Asker {
    std::string sAnswer;
    bool bCancel = false;
    int nCalls = 0;
    FvhRowFilePassword Fn()
    {
        return [this](std::string& s) {
            ++nCalls;
            s = sAnswer;
            // Returning false is a cancel. The text is set on either return.
            return !bCancel;
        };
    }
};

// Each test has the category Travel (its key kept in m_sTravel), record n1 with a note and a kept
// field, record n2 with a login and a password field, and a three-byte attachment a1 on n1. The
// secret values are what the sealing test searches for.
class RowFileTest : public vhtest::OpenSafeTest {
protected:
    void SetUp() override
    {
        OpenSafeTest::SetUp();
        m_sTravel = CategoryKey(*CreateCategory(g_f_GetCategoryTree(), "Travel"));
        CTcpDataTreeItem rec;
        MakeRecord(rec, "n1", "Note", "Loan", {{"note", "Tuesday-secret"}, {"kept", "mine"}}, {});
        MakeRecord(rec, "n2", "Url", "Mail", {{"login", "ann"}, {"passwd", "Hunter-2-value"}}, {});
        AddAttachment("a1", "n1", "scan");
    }

    static void AddAttachment(const std::string& sGuid, const std::string& sParent,
                              const std::string& sHeader, size_t nBytes = 3)
    {
        CTcpDataTreeItem rec;
        rec.SetName("Record");
        CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetAttr("table", "vh_attach");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("parent_guid", sParent);
        pRow->SetChildText("attach_header", sHeader);
        const std::string data(nBytes, 'x');
        pRow->SetChildBinary("attach_data", static_cast<int>(data.size()), data.data());
        FzelGetSqlSave(rec, false, nullptr);
    }
    static int Count(const std::string& sSql) { return std::stoi(One(sSql, "n")); }
    // Builds a container of the given records with their attachments and writes it with the given
    // password, which may be empty.
    static std::string Export(const std::vector<std::string>& guids, const std::string& sPassword)
    {
        CTcpDataTreeItem container;
        g_f_MakeRowContainer(guids, container);
        return g_f_RowFileBytes(container, sPassword);
    }

    std::string m_sTravel;
};

}  // namespace

// A password of only blanks counts as none. The file is then exactly the scrambled document of the
// rows, with an empty passwd attribute.
TEST_F(RowFileTest, WithoutPasswordTheFileIsTheScrambledDocumentOfTheRecordsByteForByte)
{
    CTcpDataTreeItem container;
    container.SetName("RowsContainer");
    container.SetAttr("dbguid", "d1");
    CTcpDataTreeItem* pRow = container.AddChild("vh_row")->AddChild("Row");
    // Attributes of the record tree in memory do not go into the file.
    pRow->SetAttr("table", "vh_row");
    pRow->SetChildText("guid", "g1");
    pRow->AddChild("row_data_tree")->SetChildText("note", "first");
    container.AddChild("vh_attach")->AddChild("Row")->SetChildBinary("attach_data", 3, "pdf");

    // A blank and a tab, so a password that is only white space is tested.
    const std::string bytes = g_f_RowFileBytes(container, " \t");
    const size_t nHeaderEnd = bytes.find("\n\n");
    ASSERT_NE(nHeaderEnd, std::string::npos);
    // 14 is the length of "tcpdatatreeobj". The header runs from there through the blank line. Its
    // time and uid change on every write, so they are matched by pattern and then reused for the
    // expected bytes.
    const std::string sHeader = bytes.substr(14, nHeaderEnd + 2 - 14);
    EXPECT_TRUE(std::regex_match(sHeader, std::regex("Event=0\nGmTime=[0-9]+\nUid=[0-9.]+\n\n")))
        << sHeader;
    // The Row has no table attribute here, so attributes of the tree in memory must be left out of
    // the file.
    const std::string sInner = Item(
        "Root", 2, "", {Text("dbguid", "d1"), Text("passwd", "")},
        {Text("vh_row", "",
              {Text("Row", "",
                    {Text("guid", "g1"), Text("row_data_tree", "", {Text("note", "first")})})}),
         Text("vh_attach", "", {Text("Row", "", {Item("attach_data", 1, "pdf")})})});
    // An equal result means the writer uses the same key, the same node layout and the same
    // compression.
    EXPECT_EQ(bytes, ScrambledDocument(sHeader, sInner));
}

// The password kept inside the file is asked for once. A cancel returns false. A wrong answer
// raises the incorrect-password message and fills nothing. Blanks and a line end around the right
// answer are ignored.
TEST_F(RowFileTest, AFileThatKeepsItsPasswordInsideImportsOnlyAfterTheRightAnswer)
{
    const std::string bytes = FileWithPasswd("s3cret");
    CTcpDataTreeItem container;

    Asker cancel{"", true};
    EXPECT_FALSE(g_f_RowFileFromBytes(bytes, cancel.Fn(), container));
    EXPECT_EQ(cancel.nCalls, 1);
    Asker wrong{"secret"};
    try {
        g_f_RowFileFromBytes(bytes, wrong.Fn(), container);
        ADD_FAILURE() << "a wrong password was taken";
    } catch (const vhExStd& e) {
        EXPECT_EQ(e.what(), g_f_TextUtf8("msg-Incorrect-password"));
    }
    EXPECT_FALSE(container.FindChild("vh_row"));

    Asker right{" s3cret\n"};  // typed with a blank and a line end
    ASSERT_TRUE(g_f_RowFileFromBytes(bytes, right.Fn(), container));
    EXPECT_EQ(right.nCalls, 1);
    EXPECT_TRUE(g_f_IsForeignContainer(container));
    // Importing returns the number of records taken in and files them under Travel. The foreign
    // row id 7 is not kept.
    EXPECT_EQ(g_f_ImportRowContainer(container, m_sTravel, true), 1);
    EXPECT_EQ(StoredFields("p1")->GetChildText("note"), "hello");
    EXPECT_EQ(StoredFields("p1")->FindChild("categorys")->GetChildText(m_sTravel), "Travel");
    // Row numbers of the other safe mean nothing here.
    EXPECT_NE(One("select id from vh_row where guid='p1';", "id"), "7");
    EXPECT_EQ(One("select attach_header from vh_attach where guid='pa1';", "attach_header"),
              "scan");
}

// With a password the file's header names the cipher and the key derivation. Neither the program
// key nor a search of the bytes reveals the fields or the password, and the salt and nonce are new
// on every export.
TEST_F(RowFileTest, APasswordSealsTheRecordsSoTheProgramKeyAloneReadsNothing)
{
    const std::string sPassword = "correct horse";
    const std::string bytes = Export({"n1", "n2"}, sPassword);

    // Neither the values nor the password are in the bytes, as they stand or unscrambled
    // with the key at any offset.
    for (size_t nOffset = 0; nOffset <= kInfoKey.size(); ++nOffset) {
        std::string s = bytes;
        if (nOffset < kInfoKey.size())
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = static_cast<char>(s[i] ^ kInfoKey[(i + nOffset) % kInfoKey.size()]);
        for (const char* szSecret : {"Tuesday-secret", "Hunter-2-value", "correct horse"})
            EXPECT_EQ(s.find(szSecret), std::string::npos) << szSecret << " at " << nOffset;
    }
    Strata::CFileMem oMem(bytes.data(), bytes.size());
    Strata::CTcpDataTreeObj oDoc;
    oDoc.Load(oMem, 0);
    // The key alone fails to open the sealed document, and it has no passwd attribute to read.
    EXPECT_FALSE(oDoc.SetKeyAndUncompress(kInfoKey));
    EXPECT_FALSE(oDoc.FindAttr("passwd"));
    EXPECT_EQ(oDoc.GetHead("Cipher"), "AES-256-GCM");
    EXPECT_EQ(oDoc.GetHead("Kdf"), "PBKDF2-HMAC-SHA256");
    EXPECT_GE(std::stol(oDoc.GetHead("KdfIterations")), 600000);
    // The lengths are counted in characters of the header text.
    EXPECT_EQ(oDoc.GetHead("KdfSalt").size(), 32u);
    EXPECT_EQ(oDoc.GetHead("Nonce").size(), 24u);
    // A new salt and nonce every time.
    const std::string again = Export({"n1", "n2"}, sPassword);
    // Finding the first salt nowhere in the second export shows a fresh salt was drawn.
    EXPECT_EQ(again.find(oDoc.GetHead("KdfSalt")), std::string::npos);

    CTcpDataTreeItem container;
    Asker right{sPassword};
    ASSERT_TRUE(g_f_RowFileFromBytes(bytes, right.Fn(), container));
    EXPECT_EQ(container.FindChild("vh_row")->CountChilds("Row"), 2);
    EXPECT_EQ(container.FindChild("vh_attach")->CountChilds("Row"), 1);
    // Only n1 has an attachment, so there is one. The file keeps the dbguid of the safe it came
    // from, here the open one.
    EXPECT_EQ(container.GetAttr("dbguid"), m_sDbguid);
}

// The Uid and iteration count lie outside the cipher text, yet changing either of them, like a
// changed sealed byte or a wrong password, must make the read raise and leave the container
// without records.
TEST_F(RowFileTest, AWrongPasswordOrAnyChangedByteOfASealedFileImportsNothing)
{
    const std::string bytes = Export({"n1"}, "pw-one");
    std::string sealedByte = bytes;
    // Flips the low bit of one byte near the end of the sealed data.
    sealedByte[sealedByte.size() - 30] ^= 1;
    std::string headerByte = bytes;
    headerByte[headerByte.find("KdfIterations=6") + 15] = '7';  // 700000: still in range
    std::string uidByte = bytes;
    uidByte[uidByte.find("Uid=") + 4] ^= 1;
    const struct {
        const char* szWhat;
        std::string bytes;
        std::string sPassword;
    } cases[] = {{"wrong password", bytes, "pw-two"},
                 {"changed cipher text", sealedByte, "pw-one"},
                 {"changed iteration count", headerByte, "pw-one"},
                 {"changed header field", uidByte, "pw-one"}};
    for (const auto& c : cases) {
        CTcpDataTreeItem container;
        Asker ask{c.sPassword};
        EXPECT_THROW(g_f_RowFileFromBytes(c.bytes, ask.Fn(), container), vhExStd) << c.szWhat;
        EXPECT_FALSE(container.FindChild("vh_row")) << c.szWhat;
    }
}

// A file of this safe's own records updates them in place: the file's values win, fields only the
// safe has survive, and the records are filed under the chosen category.
TEST_F(RowFileTest, AFileFromTheSameSafeUpdatesItsRecordsAndFilesThemUnderTheCategory)
{
    const wxString sPath = wxString::FromUTF8((m_dir / "out/two.vhrows").string());
    std::filesystem::create_directories(m_dir / "out");
    {
        CTcpDataTreeItem container;
        g_f_MakeRowContainer({"n1", "n2"}, container);
        // An empty password writes the unsealed form, so reading it back asks no question.
        g_f_WriteRowFile(sPath, container, "");
    }
    // Changed since the export: the file's values win, a field only the safe has stays.
    CTcpDataTreeItem rec;
    // n1 changes its note and gains the field added after the export.
    MakeRecord(rec, "n1", "Note", "Loan", {{"note", "newer"}, {"added", "later"}}, {}, false);
    rec.FindChild("Row")->SetChildText("id", One("select id from vh_row where guid='n1';", "id"));
    ASSERT_TRUE(StoreRecord(rec, true));

    CTcpDataTreeItem container;
    Asker never;
    ASSERT_TRUE(g_f_ReadRowFile(sPath, never.Fn(), container));
    EXPECT_EQ(never.nCalls, 0);  // no password, no question
    EXPECT_EQ(g_f_ImportRowContainer(container, m_sTravel, true), 2);

    EXPECT_EQ(Count("select count(*) as n from vh_row;"), 2);
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 1);
    const auto pFields = StoredFields("n1");
    // The note comes back from the file, while kept and added, which the file does not carry or
    // only the safe has, stay as stored.
    EXPECT_EQ(pFields->GetChildText("note"), "Tuesday-secret");
    EXPECT_EQ(pFields->GetChildText("kept"), "mine");
    EXPECT_EQ(pFields->GetChildText("added"), "later");
    for (const char* szGuid : {"n1", "n2"})
        EXPECT_EQ(StoredFields(szGuid)->FindChild("categorys")->GetChildText(m_sTravel), "Travel")
            << szGuid;
    // The key column shows the category key with a blank before it.
    EXPECT_EQ(One("select vh_categorys from vh_row_keys where parent_guid='n2';", "vh_categorys"),
              " " + m_sTravel);

    // The root, the trash and unknown keys file under nothing.
    for (const char* szKey : {"0", "0-deleted", "no-such-key"}) {
        // The import still counts both records for each of these keys. It only files them under
        // nothing.
        EXPECT_EQ(g_f_ImportRowContainer(container, szKey, true), 2);
        EXPECT_FALSE(StoredFields("n2")->FindChild("categorys")->FindChild(szKey)) << szKey;
    }
    EXPECT_TRUE(m_oMessages.Messages().empty());
}

// With AttachMaxSize set to 1, an attachment of 1000000 bytes fits and one of 1000001 bytes does
// not. One oversized attachment refuses the whole import when attachments are taken.
TEST_F(RowFileTest, AttachmentsOverTheSizeLimitRefuseTheWholeFile)
{
    g_pGlobals->SetOption("AttachMaxSize", 1L);
    AddAttachment("fits", "n2", "photo", 1000000);
    AddAttachment("big", "n2", "film", 1000001);
    CTcpDataTreeItem container;
    g_f_MakeRowContainer({"n1", "n2"}, container);
    // The changed dbguid makes the container foreign, so its attachments are meant to be stored.
    container.SetAttr("dbguid", "another.safe");
    // The table is emptied so that the count afterwards shows only what the import stored.
    g_oDbh.Do("delete from vh_attach;");

    try {
        g_f_ImportRowContainer(container, m_sTravel, true);
        ADD_FAILURE() << "a large attachment was taken";
    } catch (const vhExStd& e) {
        EXPECT_EQ(e.what(), g_f_TextWith("msg-attach-max-size", "1"));
    }
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 0);
    // n1 was not filed, so the records were refused together with the attachments.
    EXPECT_FALSE(StoredFields("n1")->FindChild("categorys")->FindChild(m_sTravel));

    // Without their attachments (a paste from the same safe) the records come in.
    EXPECT_EQ(g_f_ImportRowContainer(container, m_sTravel, false), 2);
    EXPECT_TRUE(StoredFields("n1")->FindChild("categorys")->FindChild(m_sTravel));
    EXPECT_EQ(Count("select count(*) as n from vh_attach;"), 0);
}

// Each input that is no row file raises with its own reason, and the password is never asked for.
TEST_F(RowFileTest, WhatIsNoRowFileIsRefusedWithItsReason)
{
    CTcpDataTreeItem container;
    Asker ask{"x"};
    const struct {
        const char* szWhat;
        std::string bytes;
        const char* szMessage;
    } cases[] = {
        {"empty", "", "Varnholt rows file is empty"},
        {"text", "just some text", "Not a Varnholt rows file"},
        {"truncated", FileWithPasswd("").substr(0, 60), "Not a Varnholt rows file"},
        {"plain document", "tcpdatatreeobj\n" + Text("Root"), "Not a Varnholt rows file"},
    };
    for (const auto& c : cases) {
        try {
            g_f_RowFileFromBytes(c.bytes, ask.Fn(), container);
            ADD_FAILURE() << c.szWhat;
        } catch (const vhExStd& e) {
            EXPECT_STREQ(e.what(), c.szMessage) << c.szWhat;
        }
    }
    // A missing file raises as well.
    EXPECT_THROW(g_f_ReadRowFile(wxString::FromUTF8((m_dir / "missing.vhrows").string()), ask.Fn(),
                                 container),
                 vhExStd);
    EXPECT_EQ(ask.nCalls, 0);
}
