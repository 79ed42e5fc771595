/*
 * Tests CTcpDataTreeObj, a document made of a tree root plus a sorted string header map, and its
 * binary form. That form is a 14-byte magic word, key=value header lines closed by an empty line,
 * and then the root item. Expected bytes are assembled by hand, so each field of the format is
 * spelled out in the tests. Further tests cover the header reader's limits and time-outs, the
 * check text that verifies a key, XOR scrambling, and compressing the root into a CompressedRoot
 * child. They also cover how bad keys and corrupt compressed data are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/Stream.h"
#include "strata/TcpDataTreeObj.h"
#include "tests/strata/BinaryForm.h"

using Strata::CException;
using Strata::CException_tree;
using Strata::CFileMem;
using Strata::CStream;
using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;

namespace {

// The binary form of an item with a text value and no attributes or children.
std::string Leaf(const std::string& sName, const std::string& sText) {
    // The fields come in this order: the name with its length, kind 2 for text, the value with its
    // length, then the attribute count and the child count, both zero.
    return Le(static_cast<uint32_t>(sName.size())) + sName + Le(2) + Le(static_cast<uint32_t>(sText.size())) + sText +
           Le(0) + Le(0);
}

// An empty root named Root: the form of a fresh document's tree.
const std::string kEmptyRoot = Leaf("Root", "");

// A document with a header fixed for byte comparisons.
void FixHeader(CTcpDataTreeObj& doc) {
    // Fixed values replace the generated GmTime and Uid, so that saved bytes can be compared
    // exactly.
    doc.SetHead("GmTime", "1700000000");
    doc.SetHead("Uid", "1700000000.123.42");
}

// Serves bytes one at a time and notes the time-out of every read.
class CRecordingStream : public CStream {
public:
    explicit CRecordingStream(std::string s) : m_sData(std::move(s)) {}
    // Returns at most one byte per call, so each byte the loader reads costs one Read, and
    // recorded time-out i belongs to byte i. At the end of the data it returns 0.
    size_t Read(void* pBuffer, size_t nLen, int nTimeout) override {
        m_vTimeouts.push_back(nTimeout);
        const size_t n = std::min<size_t>(nLen ? 1 : 0, m_sData.size() - m_nPos);
        std::memcpy(pBuffer, m_sData.data() + m_nPos, n);
        m_nPos += n;
        return n;
    }
    // Writes are accepted and dropped, because these tests only read from the stream.
    size_t Write(const void*, size_t nLen, int) override { return nLen; }
    bool Wait(int, int) override { return true; }
    std::vector<int> m_vTimeouts;

private:
    std::string m_sData;
    size_t m_nPos = 0;
};

// Loads from a memory file with time-out 0 and returns the exception message, or a marker when
// loading succeeds.
std::string LoadMessage(const std::string& sBytes) {
    CTcpDataTreeObj doc;
    CFileMem mem(sBytes.data(), sBytes.size());
    try {
        doc.Load(mem, 0);
    } catch (const CException& e) {
        return e.what();
    }
    return "(loaded)";
}

// Writes two upper-case hex digits per byte, so a byte mismatch shows up as readable text in the
// failure output.
std::string Hex(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        r += kHex[c >> 4];
        r += kHex[c & 15];
    }
    return r;
}

}  // namespace

// A new document is a root named Root with no value and three header entries. Passing true to the
// constructor sets Event to 1 instead of 0.
TEST(TreeDataObj, NewDocumentHasRootAndHeader) {
    CTcpDataTreeObj doc;
    EXPECT_STREQ(doc.GetName(), "Root");
    EXPECT_EQ(doc.GetData(), nullptr);
    EXPECT_EQ(doc.GetHeader().size(), 3u);
    EXPECT_EQ(doc.GetHead("Event"), "0");
    EXPECT_TRUE(std::regex_match(doc.GetHead("GmTime"), std::regex("-?[0-9]+")));
    EXPECT_TRUE(std::regex_match(doc.GetHead("Uid"), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    EXPECT_EQ(doc.GetKey(), "");
    EXPECT_EQ(CTcpDataTreeObj(true).GetHead(CTcpDataTreeObj::HN_Event), "1");
}

// FGetHeadName maps the indexes 0 to 12 to fixed names. Any index outside that range, above or
// below, throws CException_tree naming the number.
TEST(TreeDataObj, HeadNamesByNumber) {
    const char* const aNames[] = {"Event", "GmTime", "Uid",  "Error",      "ErrorString", "ModuleName", "Razdel",
                                  "Action", "Gzip",  "Ssl", "FromUserId", "ToUserId",    "LocalPort"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(CTcpDataTreeObj::FGetHeadName(i), aNames[i]);
    for (int n : {13, -1}) {
        try {
            CTcpDataTreeObj::FGetHeadName(n);
            ADD_FAILURE() << n;
        } catch (const CException_tree& e) {
            EXPECT_EQ(std::string(e.what()), "FGetHeadName unknown HeadName " + std::to_string(n));
        }
    }
}

// Save writes the magic, then each header entry as key=value and a line feed in the map's key
// order, then an empty line, then the root in its binary form.
TEST(TreeDataObj, SavesMagicHeaderInKeyOrderAndRoot) {
    CTcpDataTreeObj doc;
    FixHeader(doc);
    CFileMem mem;
    doc.Save(mem, 30000);
    EXPECT_EQ(Bytes(mem), "tcpdatatreeobj" "Event=0\nGmTime=1700000000\nUid=1700000000.123.42\n\n" + kEmptyRoot);

    // A key that sorts before the others comes back first after loading, because the header is a
    // sorted map.
    doc.SetHead("A", "first");
    doc.AddChild("v", "1");
    CFileMem mem2;
    doc.Save(mem2, 30000);
    mem2.Seek(0, CFileMem::SEEK_FROM_START);
    CTcpDataTreeObj back;
    EXPECT_TRUE(back.Load(mem2, 0));
    EXPECT_EQ(back.GetHeader(), doc.GetHeader());
    EXPECT_EQ(back.GetHeader().begin()->first, "A");
    EXPECT_EQ(back.GetChildText("v"), "1");

    // An empty header is one line feed, which is exactly where the reader stops.
    back.GetHeader().clear();
    CFileMem mem3;
    back.Save(mem3, 30000);
    // The 16 bytes are the magic, the single line feed that ends the empty header, and the first
    // byte of the root.
    EXPECT_EQ(Bytes(mem3).substr(0, 16), std::string("tcpdatatreeobj\n") + '\x04');
    mem3.Seek(0, CFileMem::SEEK_FROM_START);
    doc.Load(mem3, 0);
    EXPECT_TRUE(doc.GetHeader().empty());
    EXPECT_EQ(doc.GetChildText("v"), "1");
}

// Each line is split at its first '=', and later '=' signs are dropped from the value, so a=b=c
// gives a with value bc. A line without '=' gets an empty value, a repeated key keeps its last
// value, and an empty key is allowed.
TEST(TreeDataObj, HeaderReaderRules) {
    const std::string sRoot = kEmptyRoot;
    CTcpDataTreeObj doc;
    std::string s = "tcpdatatreeobj" "a=b=c\nnovalue\nk=1\nk=2\n=v\n\n" + sRoot;
    CFileMem mem(s.data(), s.size());
    doc.Load(mem, 0);
    const std::map<std::string, std::string> mExpected = {{"a", "bc"}, {"novalue", ""}, {"k", "2"}, {"", "v"}};
    EXPECT_EQ(doc.GetHeader(), mExpected);

    // Any mismatch or shortfall in the 14 magic bytes is Bad Format. A header that ends before its
    // empty line is cut short, one longer than kMaxHeaderLen is too long, and a root cut off
    // inside its value length fails with the root reader's own message.
    EXPECT_EQ(LoadMessage("tcpdatatreeoXj\n" + sRoot), "TcpDataTreeObj can't load from file: Bad Format");
    EXPECT_EQ(LoadMessage("tcpdata"), "TcpDataTreeObj can't load from file: Bad Format");
    EXPECT_EQ(LoadMessage("tcpdatatreeobj"), "TcpDataTreeObj can't load from file: header is cut short");
    EXPECT_EQ(LoadMessage("tcpdatatreeobjEvent=0\n"), "TcpDataTreeObj can't load from file: header is cut short");
    EXPECT_EQ(LoadMessage("tcpdatatreeobj" + std::string(CTcpDataTreeObj::kMaxHeaderLen + 10, 'x')),
              "TcpDataTreeObj can't load from file: header is too long");
    EXPECT_EQ(LoadMessage("tcpdatatreeobjEvent=0\n\n" + sRoot.substr(0, 14)), "Cannot load 'Data Len'");

    // The magic is read without waiting, the first header byte with the caller's
    // time-out, the rest of a header with 10 s when the caller gave 0.
    for (int nTimeout : {0, 500}) {
        CRecordingStream stream("tcpdatatreeobjE=1\n\n" + sRoot);
        CTcpDataTreeObj d;
        d.Load(stream, nTimeout);
        // Positions 0 to 13 are the magic, 14 is E, 15 to 18 are the rest of =1 and the two line
        // feeds, and 19 is the first root byte.
        ASSERT_GE(stream.m_vTimeouts.size(), 20u);
        for (size_t i = 0; i < 14; ++i) EXPECT_EQ(stream.m_vTimeouts[i], 0);
        EXPECT_EQ(stream.m_vTimeouts[14], nTimeout);
        for (size_t i = 15; i < 19; ++i) EXPECT_EQ(stream.m_vTimeouts[i], nTimeout ? nTimeout : 10000);
        EXPECT_EQ(stream.m_vTimeouts[19], nTimeout);  // the root: the caller's own
    }
}

// EncodeCheckText XORs the 15-character kCheckPhrase with the key and writes four hex digits per
// character, 60 in all. DecodeCheckText reverses this and accepts lower case. It returns an empty
// string for a non-hex digit or for a length that is not a multiple of four. A wrong key still
// decodes, but only to different text.
TEST(TreeDataObj, CheckTextScramblesTheFixedPhrase) {
    EXPECT_EQ(std::strlen(CTcpDataTreeObj::kCheckPhrase), 15u);
    const std::string sKey("k\xE9y", 3);
    const std::string sText = CTcpDataTreeObj::EncodeCheckText(sKey);
    // Written out from the rule: 00 or 01 for the top bits, then the XOR itself.
    EXPECT_EQ(sText, "003F019B001C000E01AD0018001F0188003A0003018C001A0000018C001D");
    EXPECT_EQ(CTcpDataTreeObj::DecodeCheckText(sText, sKey), CTcpDataTreeObj::kCheckPhrase);
    std::string sLower = sText;
    for (char& c : sLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(CTcpDataTreeObj::DecodeCheckText(sLower, sKey), CTcpDataTreeObj::kCheckPhrase);
    EXPECT_NE(CTcpDataTreeObj::DecodeCheckText(sText, "other"), CTcpDataTreeObj::kCheckPhrase);
    EXPECT_EQ(CTcpDataTreeObj::DecodeCheckText("00G1", sKey), "");
    EXPECT_EQ(CTcpDataTreeObj::DecodeCheckText("001", sKey), "");
}

// Scramble XORs byte i in place with key byte i modulo the key length. Applying it twice restores
// the data, and an empty key changes nothing. Using 10007 bytes against a 4-byte key checks the
// wrap far past the end of the key.
TEST(TreeDataObj, ScrambleIsXorWithTheRepeatedKey) {
    const std::string sKey = "k3y!";
    std::string sData;
    for (int i = 0; i < 10007; ++i) sData += static_cast<char>(i * 31 + 7);
    std::string s = sData;
    CTcpDataTreeObj::Scramble(&s[0], s.size(), sKey);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], static_cast<char>(sData[i] ^ sKey[i % 4])) << i;
    CTcpDataTreeObj::Scramble(&s[0], s.size(), sKey);
    EXPECT_EQ(s, sData);
    CTcpDataTreeObj::Scramble(&s[0], s.size(), "");
    EXPECT_EQ(s, sData);
    // A key longer than the data and one of odd length.
    for (const std::string& sOdd : {std::string(20000, 'q'), std::string("abcdefg")}) {
        std::string t = sData.substr(0, 9000);
        CTcpDataTreeObj::Scramble(&t[0], t.size(), sOdd);
        for (size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t[i], static_cast<char>(sData[i] ^ sOdd[i % sOdd.size()]));
    }
}

TEST(TreeDataObj, CompressedScrambledDocumentBytes) {
    // 24 distinct key bytes: the scrambled root has no repeats, so LZO1X-1 writes
    // it as one literal run (17 + length, the bytes, end marker 11 00 00).
    const std::string sKey = "ABCDEFGHIJKLMNOPQRSTUVWX";
    CTcpDataTreeObj doc;
    FixHeader(doc);
    EXPECT_TRUE(doc.SetKeyAndCompress(sKey));

    // The empty root is 24 bytes long, as long as the key, so each byte is XORed with the key byte
    // at the same index.
    std::string sScrambled = kEmptyRoot;
    for (size_t i = 0; i < sScrambled.size(); ++i) sScrambled[i] = static_cast<char>(sScrambled[i] ^ sKey[i]);
    EXPECT_EQ(Hex(sScrambled), "454243441729283C4B4A4B4C4D4E4F505152535455565758");
    // 41 is 17 plus 24 for the literal run, followed by the 24 bytes and the three-byte end
    // marker: 28 bytes in all, the DATA length given below.
    const std::string sLzo = std::string(1, static_cast<char>(17 + 24)) + sScrambled + std::string("\x11\x00\x00", 3);
    // The check text stored as the TestStr attribute for this key.
    const std::string sTestStr = "00150030002600210001002700330029000A0022002E002F0026002B002B";

    // The saved root keeps its name and gets one child, CompressedRoot. That child carries the
    // attributes Crypt=1 and TestStr, and has two children: DATA, a binary value holding the
    // compressed bytes, and OrigLen, the uncompressed length 24.
    const std::string sExpected = std::string("tcpdatatreeobj") + "Event=0\nGmTime=1700000000\nUid=1700000000.123.42\n\n" +
                                  Le(4) + "Root" + Le(2) + Le(0) + Le(0) + Le(1) +               // Root
                                  Le(14) + "CompressedRoot" + Le(2) + Le(0) + Le(1) +            //
                                  Leaf("Crypt", "1") + Le(1) + Leaf("TestStr", sTestStr) + Le(0) +  // attributes
                                  Le(1) +                                                        // children
                                  Le(4) + "DATA" + Le(1) + Le(28) + sLzo + Le(0) + Le(0) + Le(1) +  //
                                  Leaf("OrigLen", "24") + Le(0) +                                //
                                  Le(0);                                                         // end of Root
    CFileMem mem;
    doc.Save(mem, 30000);
    EXPECT_EQ(Hex(Bytes(mem)), Hex(sExpected));

    // And back: load the document and unscramble it with the same key.
    mem.Seek(0, CFileMem::SEEK_FROM_START);
    CTcpDataTreeObj back;
    back.Load(mem, 0);
    // The base-class Save writes the root alone, without magic or header, so after unscrambling it
    // must equal the original empty root.
    EXPECT_TRUE(back.SetKeyAndUncompress(sKey));
    CFileMem root;
    back.CTcpDataTreeItem::Save(root, 30000);
    EXPECT_EQ(Bytes(root), kEmptyRoot);
}

// Compress replaces all children with the single CompressedRoot. A second Compress, or an
// Uncompress of a plain document, returns false and changes nothing, as the digests show. The
// digest taken before Compress must match after Uncompress, across 500 text fields and a binary
// value containing zero bytes.
TEST(TreeDataObj, CompressRoundTripsAndRefusesTwice) {
    for (bool bScramble : {true, false}) {
        CTcpDataTreeObj doc;
        doc.SetKey("key");
        CTcpDataTreeItem* pRow = doc.AddChild("Row");
        pRow->SetAttr("table", "vh_row");
        for (int i = 0; i < 500; ++i) pRow->AddChild("f" + std::to_string(i), "value " + std::to_string(i * i));
        pRow->AddChild("bin")->SetBinary(5, "\0\1\2\0\3");
        const std::string sDigest = doc.GetDigest();

        EXPECT_TRUE(doc.Compress(bScramble));
        CTcpDataTreeItem* pCompressed = doc.FindChild("CompressedRoot");
        ASSERT_NE(pCompressed, nullptr);
        EXPECT_EQ(doc.CountChilds(nullptr), 1);
        EXPECT_EQ(pCompressed->GetAttr("Crypt"), bScramble ? "1" : "0");
        EXPECT_EQ(pCompressed->FindAttr("TestStr") != nullptr, bScramble);
        EXPECT_TRUE(pCompressed->FindChild("DATA")->IsBinary());
        EXPECT_EQ(pCompressed->FindChild("DATA")->GetNext(), pCompressed->FindChild("OrigLen"));

        const std::string sCompressed = doc.GetDigest();
        EXPECT_FALSE(doc.Compress(bScramble));
        EXPECT_EQ(doc.GetDigest(), sCompressed);

        EXPECT_TRUE(doc.Uncompress());
        EXPECT_EQ(doc.GetDigest(), sDigest);
        EXPECT_FALSE(doc.Uncompress());
        EXPECT_EQ(doc.GetDigest(), sDigest);
    }
}

TEST(TreeDataObj, WrongKeyIsRefusedBeforeAnythingChanges) {
    // The key is checked against the stored check text before the tree is touched. A wrong key
    // therefore throws and leaves the digest unchanged, and the right key still works afterwards.
    CTcpDataTreeObj doc;
    doc.AddChild("secret", "s");
    doc.SetKeyAndCompress("right");
    const std::string sBefore = doc.GetDigest();
    try {
        doc.SetKeyAndUncompress("wrong");
        FAIL() << "no exception";
    } catch (const CException_tree& e) {
        EXPECT_STREQ(e.what(), "Can not decrypt data: incorrect password");
    }
    EXPECT_EQ(doc.GetDigest(), sBefore);
    EXPECT_TRUE(doc.SetKeyAndUncompress("right"));
    EXPECT_EQ(doc.GetChildText("secret"), "s");
}

TEST(TreeDataObj, ErrorDocumentsTravelAsTheirTextOnly) {
    // With the Error header set, SetKeyAndCompress returns false and strips the root down to its
    // ErrorString child, which stays readable without the key.
    CTcpDataTreeObj doc;
    doc.SetHead(CTcpDataTreeObj::HN_Error, "1");
    doc.AddChild("payload", "dropped");
    doc.AddChild("ErrorString", "Bad login");
    EXPECT_FALSE(doc.SetKeyAndCompress("k"));
    EXPECT_STREQ(doc.GetName(), "Root");
    EXPECT_EQ(doc.CountChilds(nullptr), 1);
    EXPECT_EQ(doc.GetChildText("ErrorString"), "Bad login");
}

TEST(TreeDataObj, HostileCompressedRootsFailCleanly) {
    // Builds a compressed, unscrambled document, then overwrites OrigLen and, if asked, removes
    // DATA to corrupt it.
    auto Make = [](const std::string& sOrigLen, bool bData) {
        auto doc = std::make_unique<CTcpDataTreeObj>();
        doc->AddChild("x", "y");
        doc->Compress(false);
        CTcpDataTreeItem* pCompressed = doc->FindChild("CompressedRoot");
        pCompressed->SetChildText("OrigLen", sOrigLen);
        if (!bData) pCompressed->FindChild("DATA")->Remove();
        return doc;
    };
    auto Message = [](CTcpDataTreeObj& doc) -> std::string {
        try {
            doc.Uncompress();
        } catch (const CException& e) {
            return e.what();
        }
        return "(uncompressed)";
    };
    // nForm is the exact size of the binary root holding x=y, the only OrigLen that decompresses.
    const size_t nForm = (Le(4) + "Root" + Le(2) + Le(0) + Le(0) + Le(1) + Leaf("x", "y") + Le(0)).size();
    const std::string sOk = std::to_string(nForm);
    EXPECT_EQ(Message(*Make(sOk, true)), "(uncompressed)");
    const size_t nData = static_cast<size_t>(Make(sOk, true)->FindChild("CompressedRoot")->FindChild("DATA")->GetDataLen());
    const std::string sData = std::to_string(nData);

    // A length no stream of that size can reach is refused before allocating it.
    EXPECT_EQ(Message(*Make("99999999999999", true)), "Not decompressed " + sData + " bytes back into 99999999999999 bytes\n");
    // One byte more fails too, so the output must fill OrigLen exactly. Non-numeric text reads as
    // 0, and a missing DATA counts as 0 input bytes.
    EXPECT_EQ(Message(*Make(std::to_string(nForm + 1), true)),
              "Not decompressed " + sData + " bytes back into " + std::to_string(nForm + 1) + " bytes\n");
    EXPECT_EQ(Message(*Make("junk", true)), "Not decompressed " + sData + " bytes back into 0 bytes\n");
    EXPECT_EQ(Message(*Make(sOk, false)), "Not decompressed 0 bytes back into " + sOk + " bytes\n");
}
