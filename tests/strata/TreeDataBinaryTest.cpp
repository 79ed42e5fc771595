/*
 * Checks the binary form that CTcpDataTreeItem saves and loads. Saved bytes are compared with
 * forms built by hand from 4-byte Le fields, and each form is loaded back both from a CFileMem and
 * from CTrickleStream, which delivers a few bytes per call like a socket. Each item is written as
 * name length, name, value flag, value length, value bytes, attribute flag and child flag;
 * attributes and children are chains of items with a 1 before each one and a 0 at the end. The
 * tests also cover the digest, truncated and hostile input, the nesting limit, item files with
 * their magic prefix, and packing a child into a binary value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/Sha1.h"
#include "strata/Stream.h"
#include "strata/TcpDataTreeItem.h"
#include "tests/strata/BinaryForm.h"

using Strata::CException_tree;
using Strata::CFileMem;
using Strata::CStream;
using Strata::CTcpDataTreeItem;

namespace {

std::string SaveToString(const CTcpDataTreeItem& item) {
    CFileMem mem;
    // Fails the current test if Save reports false, and returns the saved bytes.
    EXPECT_TRUE(item.Save(mem, 30000));
    return Bytes(mem);
}

// A stream like a socket: delivers a few bytes per call and cannot tell how many remain.
class CTrickleStream : public CStream {
public:
    explicit CTrickleStream(std::string sData, size_t nPiece = 3) : m_sData(std::move(sData)), m_nPiece(nPiece) {}
    // Returns at most nPiece bytes per call and 0 once the data is used up, so any field may
    // arrive split over several calls.
    size_t Read(void* pBuffer, size_t nLen, int) override {
        const size_t n = std::min({nLen, m_nPiece, m_sData.size() - m_nPos});
        std::memcpy(pBuffer, m_sData.data() + m_nPos, n);
        m_nPos += n;
        return n;
    }
    size_t Write(const void* pBuffer, size_t nLen, int) override {
        m_sData.append(static_cast<const char*>(pBuffer), nLen);
        return nLen;
    }
    bool Wait(int, int) override { return true; }
    // Bytes handed out so far; it shows how far a load read before it stopped.
    size_t Position() const { return m_nPos; }

private:
    std::string m_sData;
    size_t m_nPiece;
    size_t m_nPos = 0;
};

// The worked example: Root (text, no value) with one child v whose text is 1.
const std::string kExample = Le(4) + "Root" + Le(2) + Le(0) + Le(0) + Le(1) +  // root, children follow
                             Le(1) + "v" + Le(2) + Le(1) + "1" + Le(0) + Le(0) +  // child v
                             Le(0);                                              // end of root's children

std::string LoadMessage(const std::string& sBytes, bool bMemory) {
    CTcpDataTreeItem item;
    try {
        if (bMemory) {
            CFileMem mem(sBytes.data(), sBytes.size());
            item.Load(mem, 0);
        } else {
            CTrickleStream stream(sBytes);
            item.Load(stream, 0);
        }
    } catch (const CException_tree& e) {
        return e.what();
    }
    return "(loaded)";
}

}  // namespace

TEST(TreeDataBinary, WorkedExampleHasItsFiftyBytes) {
    // The root takes 24 bytes (name length, "Root", value flag, value length, attribute flag,
    // child flag: 4+4+4+4+4+4), child v takes 22 (4+1+4+4+1+4+4), and the closing 0 takes 4,
    // giving 50.
    ASSERT_EQ(kExample.size(), 50u);
    CTcpDataTreeItem root;
    root.SetName("Root");
    root.AddChild("v", "1");
    EXPECT_EQ(SaveToString(root), kExample);
    EXPECT_EQ(root.GetDigest(), "6c38b401fa0ed2a58ec48fcd7219e2b42700d24c");

    for (bool bMemory : {true, false}) {
        CTcpDataTreeItem loaded;
        // The stale child shows that Load replaces the item's earlier content.
        loaded.AddChild("stale");
        if (bMemory) {
            CFileMem mem(kExample.data(), kExample.size());
            EXPECT_TRUE(loaded.Load(mem, 0));
            // A load from memory consumes exactly the 50 bytes.
            EXPECT_EQ(mem.GetRemaining(), 0);
        } else {
            CTrickleStream stream(kExample);
            EXPECT_TRUE(loaded.Load(stream, 0));
        }
        EXPECT_STREQ(loaded.GetName(), "Root");
        EXPECT_EQ(loaded.CountChilds(nullptr), 1);
        EXPECT_EQ(loaded.GetChildText("v"), "1");
        EXPECT_EQ(SaveToString(loaded), kExample);
        EXPECT_EQ(loaded.GetDigest(), root.GetDigest());
    }
}

TEST(TreeDataBinary, AttributesComeBeforeChildrenWithNextFlags) {
    CTcpDataTreeItem r;
    r.SetName("r");
    r.AddAttr("a", "1");
    r.AddAttr("b");
    r.AddChild("x", "p");
    r.AddChild("y")->SetInt(5);
    r.AddChild("z")->SetBinary(2, "\x00\xFF");
    // Attributes are written before children; each list starts with 1, has 1 between items and
    // ends with 0. The value flag is 2 for text, 3 for SetInt with a 4-byte value, and 1 for
    // SetBinary.
    const std::string sExpected = Le(1) + "r" + Le(2) + Le(0) +                          //
                                  Le(1) +                                                 // attributes follow
                                  Le(1) + "a" + Le(2) + Le(1) + "1" + Le(0) + Le(0) +     //
                                  Le(1) +                                                 // another attribute
                                  Le(1) + "b" + Le(2) + Le(0) + Le(0) + Le(0) +           //
                                  Le(0) +                                                 // last attribute
                                  Le(1) +                                                 // children follow
                                  Le(1) + "x" + Le(2) + Le(1) + "p" + Le(0) + Le(0) +     //
                                  Le(1) +                                                 //
                                  Le(1) + "y" + Le(3) + Le(4) + Le(5) + Le(0) + Le(0) +   //
                                  Le(1) +                                                 //
                                  Le(1) + "z" + Le(1) + Le(2) + std::string("\x00\xFF", 2) + Le(0) + Le(0) +
                                  Le(0);  // last child
    EXPECT_EQ(SaveToString(r), sExpected);

    CFileMem mem(sExpected.data(), sExpected.size());
    CTcpDataTreeItem back;
    back.Load(mem, 0);
    EXPECT_EQ(back.GetAttr("a"), "1");
    // Loaded attributes get their parent set.
    EXPECT_EQ(back.FindAttr("b")->GetParent(), &back);
    EXPECT_EQ(back.GetChildInt("y"), 5);
    EXPECT_EQ(back.GetLastChild()->GetDataLen(), 2);
    // Tail links of a loaded tree are in place for later appends.
    back.AddAttr("c", "3");
    back.AddChild("w", "4");
    EXPECT_EQ(back.GetLastAttr()->GetText(), "3");
    EXPECT_EQ(back.GetLastChild()->GetPrev()->GetName(), std::string("z"));
}

TEST(TreeDataBinary, ValuesKeepZeroBytesAndAnySize) {
    const std::string sZeros("a\0b\0\0c", 6);
    const std::string sBig(200000, '\0');
    std::string sMixed;
    // 70000 bytes of i*7 run through all 256 byte values and pass the 65536 mark.
    for (int i = 0; i < 70000; ++i) sMixed += static_cast<char>(i * 7);

    CTcpDataTreeItem root;
    root.SetName("n");
    root.AddChild("zeros")->SetBinary(static_cast<int>(sZeros.size()), sZeros.data());
    root.AddChild("big")->SetBinary(static_cast<int>(sBig.size()), sBig.data());
    root.AddChild("mixed")->SetBinary(static_cast<int>(sMixed.size()), sMixed.data());
    root.AddChild("empty");
    const std::string sForm = SaveToString(root);

    // A text whose stored bytes hold a zero (as a peer may send) keeps its length too.
    const std::string sText = Le(1) + "t" + Le(2) + Le(3) + std::string("x\0y", 3) + Le(0) + Le(0);

    for (bool bMemory : {true, false}) {
        CTcpDataTreeItem back;
        if (bMemory) {
            CFileMem mem(sForm.data(), sForm.size());
            back.Load(mem, 0);
        } else {
            // Pieces of 5000 bytes make the 200000-byte value arrive over 40 reads.
            CTrickleStream stream(sForm, 5000);
            back.Load(stream, 0);
        }
        EXPECT_EQ(std::string(back.FindChild("zeros")->GetData(), back.FindChild("zeros")->GetDataLen()), sZeros);
        EXPECT_EQ(std::string(back.FindChild("big")->GetData(), back.FindChild("big")->GetDataLen()), sBig);
        EXPECT_EQ(std::string(back.FindChild("mixed")->GetData(), back.FindChild("mixed")->GetDataLen()), sMixed);
        // An item with no value has a null data pointer, not an empty one.
        EXPECT_EQ(back.FindChild("empty")->GetData(), nullptr);
        EXPECT_EQ(back.GetDigest(), root.GetDigest());

        CFileMem mem(sText.data(), sText.size());
        back.Load(mem, 0);
        EXPECT_EQ(back.GetDataLen(), 3);
        // The stored length stays 3, while GetText, read as a C string, stops at the zero.
        EXPECT_EQ(back.GetText(), "x");
    }
}

TEST(TreeDataBinary, DigestIsTheSha1OfTheSavedBytes) {
    CTcpDataTreeItem root;
    root.SetName("Row");
    for (int i = 0; i < 3000; ++i) root.AddChild("f" + std::to_string(i), std::string(i % 50, 'v'));
    root.AddChild("blob")->SetBinary(40000, std::string(40000, 'b').data());
    // GetDigest equals the SHA-1 of the bytes Save writes, here for a tree of 3001 children, one
    // of them holding a 40000-byte value.
    EXPECT_EQ(root.GetDigest(), Strata::CSha1::Digest(SaveToString(root)));
}

TEST(TreeDataBinary, TruncatedFormsNameTheFieldThatIsShort) {
    struct Case {
        size_t nCut;
        const char* szMessage;
    } const aCases[] = {
        {0, "Cannot load 'Name Len'"},     {3, "Cannot load 'Name Len'"},     {6, "Cannot load 'Name Len'"},
        {8, "Cannot load 'binary flag'"},  {12, "Cannot load 'Data Len'"},    {16, "Cannot load 'Attr flag'"},
        {20, "Cannot load 'Child flag'"},  {24, "Cannot load 'Name Len'"},    {28, "Cannot load 'Name Len'"},
        {29, "Cannot load 'binary flag'"}, {33, "Cannot load 'Data Len'"},    {37, "Cannot load 'Data Len'"},
        {38, "Cannot load 'Attr flag'"},   {42, "Cannot load 'Child flag'"},  {46, "Cannot load 'Child flag'"},
        {50, "(loaded)"},
    };
    // The cuts trace the 50 bytes: below 8 the root's name length or name is short, 8 stops at its
    // value flag, 12 at its value length, 16 and 20 at its flags; 24 to 46 repeat this for v,
    // where a cut at 37 leaves the value byte unread and still names 'Data Len'; 46 lacks the
    // root's closing 0.
    for (const Case& c : aCases) {
        for (bool bMemory : {true, false}) {
            EXPECT_EQ(LoadMessage(kExample.substr(0, c.nCut), bMemory), c.szMessage)
                << "cut at " << c.nCut << (bMemory ? " in memory" : " from a stream");
        }
    }

    // What was read before the break stays in the item.
    CTcpDataTreeItem item;
    // 40 bytes end inside v's attribute flag, which runs from byte 38 to byte 42.
    CFileMem mem(kExample.data(), 40);
    EXPECT_THROW(item.Load(mem, 0), CException_tree);
    // The name and child read before the failure remain, and the memory position is at the end.
    EXPECT_STREQ(item.GetName(), "Root");
    EXPECT_EQ(item.GetChildText("v"), "1");
    EXPECT_EQ(mem.GetRemaining(), 0);
}

TEST(TreeDataBinary, HostileLengthsAreRefusedBeforeAllocation) {
    const std::string sHugeName = Le(0x7FFFFFF0) + "abc";
    // 0x80000000 would be negative as a signed 32-bit length, and it is refused like the huge one.
    const std::string sNegativeName = Le(0x80000000) + "abc";
    const std::string sHugeValue = Le(1) + "n" + Le(1) + Le(0xFFFFFFFF) + "abc";
    // One more than kMaxUnknownStreamField, so the length alone is enough to refuse it.
    const std::string sOverCap = Le(1) + "n" + Le(1) + Le(CTcpDataTreeItem::kMaxUnknownStreamField + 1) + "abc";
    // Under the cap but far more than a short stream delivers: refused once it ends.
    const std::string sUnderCap = Le(1) + "n" + Le(1) + Le(100u << 20) + std::string(5000, 'x');

    // sUnderCap claims 100 MiB but only 5000 bytes follow; the load fails with the same message
    // once the input runs out.
    for (bool bMemory : {true, false}) {
        EXPECT_EQ(LoadMessage(sHugeName, bMemory), "Cannot load 'Name Len'");
        EXPECT_EQ(LoadMessage(sNegativeName, bMemory), "Cannot load 'Name Len'");
        EXPECT_EQ(LoadMessage(sHugeValue, bMemory), "Cannot load 'Data Len'");
        EXPECT_EQ(LoadMessage(sOverCap, bMemory), "Cannot load 'Data Len'");
        EXPECT_EQ(LoadMessage(sUnderCap, bMemory), "Cannot load 'Data Len'");
    }

    // The over-cap length is refused without reading a byte of it.
    CTrickleStream stream(sOverCap);
    CTcpDataTreeItem item;
    EXPECT_THROW(item.Load(stream, 0), CException_tree);
    // 13 bytes is the header up to and including the value length (4 + 1 + 4 + 4), so no value
    // byte was read.
    EXPECT_EQ(stream.Position(), 13u);
}

TEST(TreeDataBinary, NestingIsBoundedSoNoInputExhaustsTheStack) {
    // Each level: name "e", no value, no attributes, children follow with one child.
    auto Nested = [](int nLevels, bool bAttr) {
        std::string s;
        const std::string sOpen = Le(1) + "e" + Le(2) + Le(0);
        // Each level is the 13-byte opening of "e" followed either by attribute flag 1, which
        // makes the next item an attribute, or by attribute flag 0 and child flag 1, which make it
        // a child.
        for (int i = 0; i < nLevels; ++i) s += sOpen + (bAttr ? Le(1) : Le(0) + Le(1));
        s += sOpen + Le(0) + Le(0);
        // Each level closes with the 0 that ends its attribute list and a child flag 0 when
        // attributes are used, and otherwise with the 0 that ends its child list.
        for (int i = 0; i < nLevels; ++i) s += bAttr ? Le(0) + Le(0) : Le(0);
        return s;
    };
    // Nested(n) wraps n levels around the innermost item: kMaxDepth levels load and one more is
    // refused, with the message naming the flag that would open the level. Even 200000 levels are
    // refused at that limit, so loading never goes that deep.
    EXPECT_EQ(LoadMessage(Nested(CTcpDataTreeItem::kMaxDepth, false), true), "(loaded)");
    EXPECT_EQ(LoadMessage(Nested(CTcpDataTreeItem::kMaxDepth + 1, false), true),
              "Cannot load 'Child flag': nested too deeply");
    EXPECT_EQ(LoadMessage(Nested(CTcpDataTreeItem::kMaxDepth + 1, true), false),
              "Cannot load 'Attr flag': nested too deeply");
    // Far deeper than any stack: refused at the limit, long before the end.
    EXPECT_EQ(LoadMessage(Nested(200000, false), true), "Cannot load 'Child flag': nested too deeply");
}

TEST(TreeDataBinary, NonZeroFlagsCountAsOneAndLoadingMovesTheMemoryPosition) {
    // The child flag 7 counts as 1.
    const std::string sFirst = Le(1) + "a" + Le(2) + Le(0) + Le(0) + Le(7) +  // children follow (7)
                               Le(1) + "b" + Le(2) + Le(0) + Le(0) + Le(0) + Le(0);
    const std::string sSecond = Le(1) + "c" + Le(2) + Le(0) + Le(0) + Le(0);
    CFileMem mem;
    mem.Write(sFirst.data(), sFirst.size());
    mem.Write(sSecond.data(), sSecond.size());
    mem.Seek(0, CFileMem::SEEK_FROM_START);
    CTcpDataTreeItem a, c;
    a.Load(mem, 0);
    // Load stops right after its item, so the position lands on the start of the second form.
    EXPECT_EQ(mem.GetPosition(), sFirst.size());
    c.Load(mem, 0);
    EXPECT_STREQ(a.GetFirstChild()->GetName(), "b");
    EXPECT_STREQ(c.GetName(), "c");
    EXPECT_EQ(mem.GetRemaining(), 0);

    // A zero-length name loads as an item without a name.
    const std::string sNameless = Le(0) + Le(2) + Le(0) + Le(0) + Le(0);
    EXPECT_EQ(LoadMessage(sNameless, true), "(loaded)");
    CFileMem nameless(sNameless.data(), sNameless.size());
    a.Load(nameless, 0);
    // A name length of 0 gives a null name, and saving writes the same 20 bytes back.
    EXPECT_EQ(a.GetName(), nullptr);
    EXPECT_EQ(SaveToString(a), sNameless);
}

TEST(TreeDataBinary, ItemFilesStartWithTheirMagic) {
    CTcpDataTreeItem root;
    root.SetName("Root");
    root.AddChild("v", "1");
    CFileMem mem;
    root.SaveFile(mem, 30000);
    // SaveFile writes the magic text in front of the form, and LoadFile accepts it back.
    EXPECT_EQ(Bytes(mem), "tcpitemdatatreeobj" + kExample);

    mem.Seek(0, CFileMem::SEEK_FROM_START);
    CTcpDataTreeItem back;
    EXPECT_TRUE(back.LoadFile(mem, 0));
    EXPECT_EQ(back.GetChildText("v"), "1");

    // A wrong last magic character, a cut-off magic and a magic without "item" all raise the same
    // Bad Format message.
    for (const std::string& sBad : {std::string("tcpitemdatatreeobX") + kExample, std::string("tcpitem"),
                                    std::string("tcpdatatreeobj") + kExample}) {
        CFileMem bad(sBad.data(), sBad.size());
        try {
            back.LoadFile(bad, 0);
            ADD_FAILURE() << "loaded " << sBad;
        } catch (const CException_tree& e) {
            EXPECT_STREQ(e.what(), "TcpDataTreeItem can't load from file: Bad Format");
        }
    }
}

TEST(TreeDataBinary, PackAndUnpackAChild) {
    CTcpDataTreeItem row;
    row.SetName("Row");
    CTcpDataTreeItem* pTree = row.AddChild("row_data_tree");
    pTree->AddChild("name", "Anna");
    pTree->AddChild("phone", "123");
    const std::string sForm = SaveToString(*pTree);

    // PackChild with a missing source returns false and adds nothing.
    EXPECT_FALSE(row.PackChild("missing", "row_data"));
    EXPECT_EQ(row.FindChild("row_data"), nullptr);
    EXPECT_TRUE(row.PackChild("row_data_tree", "row_data"));
    const CTcpDataTreeItem* pPacked = row.FindChild("row_data");
    ASSERT_NE(pPacked, nullptr);
    EXPECT_TRUE(pPacked->IsBinary());
    // The packed child is a binary value holding exactly the saved form of the source.
    EXPECT_EQ(std::string(pPacked->GetData(), pPacked->GetDataLen()), sForm);
    EXPECT_NE(row.FindChild("row_data_tree"), nullptr);  // the source stays

    row.FindChild("row_data_tree")->Remove();
    // UnpackChild replaces the packed child with the loaded tree under the new name.
    EXPECT_TRUE(row.UnpackChild("row_data", "row_data_tree"));
    EXPECT_EQ(row.FindChild("row_data"), nullptr);
    EXPECT_EQ(row.FindChild("row_data_tree")->GetChildText("name"), "Anna");
    EXPECT_EQ(SaveToString(*row.FindChild("row_data_tree")), sForm);

    // Refusals: missing, not binary, empty, broken bytes. The packed child stays.
    EXPECT_FALSE(row.UnpackChild("row_data", "t"));
    row.SetChildText("text", "abc");
    EXPECT_FALSE(row.UnpackChild("text", "t"));
    row.SetChildBinary("empty", 0, nullptr);
    EXPECT_FALSE(row.UnpackChild("empty", "t"));
    // The first 10 bytes of the form end inside the name "row_data_tree", so the unpack fails and
    // the broken child is kept.
    row.SetChildBinary("broken", 10, sForm.data());
    EXPECT_FALSE(row.UnpackChild("broken", "t"));
    EXPECT_NE(row.FindChild("broken"), nullptr);
}
