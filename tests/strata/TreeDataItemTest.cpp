/*
 * Exercises CTcpDataTreeItem, a tree node that holds a name, a typed value, a chain of attributes
 * and a chain of children, using only its public methods. The helpers at the top turn the child
 * and attribute chains into comma-joined strings and turn a thrown CException into its message, so
 * each test compares plain strings. Childs also checks every link as it walks, so each test that
 * calls it after a move or removal also verifies that the next, prev, parent and tail links still
 * agree. The tests cover value kinds and number parsing, naming rules, lookups, sibling chains,
 * moves, deep copy, merging, and XML output and loading with their limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CException;
using Strata::CException_tree;
using Strata::CTcpDataTreeItem;

namespace {

// Names of the children in order, walked forwards; also checks that the backward
// links, parent links and the tail link agree with the forward walk.
std::string Childs(const CTcpDataTreeItem& item) {
    std::string s;
    // pPrev stays one step behind p, so each child's GetPrev must equal the child visited just
    // before it, and the first child's must be null.
    const CTcpDataTreeItem* pPrev = nullptr;
    for (const CTcpDataTreeItem* p = item.GetFirstChild(); p; p = p->GetNext()) {
        EXPECT_EQ(p->GetPrev(), pPrev) << "at " << p->GetName();
        EXPECT_EQ(p->GetParent(), &item) << "at " << p->GetName();
        if (!s.empty()) s += ',';
        // A child whose name was cleared prints as (null), so the string append never receives a
        // null pointer.
        s += p->GetName() ? p->GetName() : "(null)";
        pPrev = p;
    }
    // After the walk pPrev is the last child reached, so the tail link must point at it; with no
    // children both are null.
    EXPECT_EQ(item.GetLastChild(), pPrev);
    return s;
}

// Attributes are items in their own chain, which starts at GetFirstAttr and is linked by GetNext
// just like children; each one prints as name=text. Unlike Childs, this helper checks no links.
std::string Attrs(const CTcpDataTreeItem& item) {
    std::string s;
    for (const CTcpDataTreeItem* p = item.GetFirstAttr(); p; p = p->GetNext()) {
        if (!s.empty()) s += ',';
        s += std::string(p->GetName()) + "=" + p->GetText();
    }
    return s;
}

// Only CException is caught, which includes the tree errors whose messages the tests below
// compare. Any other exception type passes through to gtest.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CException& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

// A default item carries the placeholder name NoName (length 6) and data kind 2. Kind 2 is also
// the kind written for text values in the binary form. With no text stored, GetData is null.
TEST(TreeDataItem, FreshItemIsNamedNoNameWithEmptyText) {
    CTcpDataTreeItem item;
    EXPECT_STREQ(item.GetName(), "NoName");
    EXPECT_EQ(item.GetNameLen(), 6);
    EXPECT_EQ(item.GetDataKind(), 2u);
    EXPECT_EQ(item.GetData(), nullptr);
    EXPECT_EQ(item.GetFirstChild(), nullptr);
    EXPECT_EQ(item.GetParent(), nullptr);
}

// SetChildText reuses the existing child a instead of adding a second one, and setting empty text
// frees the value rather than keeping a zero-length string.
TEST(TreeDataItem, EmptyTextIsStoredAsNoValue) {
    CTcpDataTreeItem root;
    root.SetChildText("a", "x");
    CTcpDataTreeItem* a = root.SetChildText("a", "");
    EXPECT_EQ(a->GetData(), nullptr);
    EXPECT_EQ(a->GetDataLen(), 0);
    EXPECT_EQ(root.CountChilds("a"), 1);

    // Long and short values both live behind GetData with a terminating zero.
    const std::string sLong(100, 'q');
    // A 100-character value is checked as well as short ones, so both sizes of value are covered.
    a->SetText(sLong);
    EXPECT_EQ(a->GetDataLen(), 100);
    EXPECT_EQ(a->GetData()[100], '\0');
    // A string object is cut at its first zero byte like a C text.
    a->SetText(std::string("ab\0cd", 5));
    // Of the five bytes only ab is kept, so the length is 2.
    EXPECT_EQ(a->GetDataLen(), 2);
}

// SetName and SetText must give the right result even when their argument points into the very
// storage the call replaces. Both a 5-character and a 300-character string are tried, so short and
// long storage are both covered.
TEST(TreeDataItem, NamesAndValuesMayComeFromTheItemItself) {
    CTcpDataTreeItem root;
    const std::string sLong(300, 'n');
    for (const std::string& s : {std::string("short"), sLong}) {
        CTcpDataTreeItem* p = root.AddChild(s, s);
        // GetName() + 1 drops the first character, so short becomes hort.
        p->SetName(p->GetName() + 1);
        // GetData() + 2 skips two characters of the value, so short gives ort.
        p->SetText(p->GetData() + 2);
        EXPECT_EQ(std::string(p->GetName()), s.substr(1));
        EXPECT_EQ(p->GetText(), s.substr(2));
        // Name and value share the item's own storage; changing one keeps the other.
        p->SetText(p->GetName());
        p->SetName("x");
        EXPECT_EQ(p->GetText(), s.substr(1));
        // Storing binary bytes into the shared storage must still leave the name x intact.
        p->SetBinary(4, "abcd");
        EXPECT_STREQ(p->GetName(), "x");
    }
}

// GetChildText gives an empty string for a missing child, for a binary child and for an empty one.
// IsBinary confirms that the binary child was stored all the same; its bytes are just not exposed
// as text.
TEST(TreeDataItem, ChildTextIsEmptyForMissingBinaryAndEmptyChilds) {
    CTcpDataTreeItem root;
    root.SetChildBinary("bin", 3, "xyz");
    root.AddChild("empty", "");
    EXPECT_EQ(root.GetChildText("missing"), "");
    EXPECT_EQ(root.GetChildText("bin"), "");
    EXPECT_EQ(root.GetChildText("empty"), "");
    EXPECT_TRUE(root.FindChild("bin")->IsBinary());
    EXPECT_EQ(root.GetChildInt("missing"), 0);
}

TEST(TreeDataItem, NumbersReadFromEachKind) {
    // Text is parsed from its first character. A leading blank gives 0, trailing junk after the
    // digits is ignored (-7abc gives -7) and a + sign is accepted. The integer read cuts off any
    // fraction (2.75 gives 2), and a value beyond int32 clamps to INT32_MAX while GetDouble keeps
    // it whole.
    struct Case {
        const char* szText;
        int32_t nInt;
        double dDouble;
    } const aCases[] = {
        {"42", 42, 42.0},   {" 42", 0, 0.0},  {"x", 0, 0.0},      {"-7abc", -7, -7.0},
        {"2.75", 2, 2.75},  {"", 0, 0.0},     {"+5", 5, 5.0},     {"99999999999", INT32_MAX, 99999999999.0},
    };
    CTcpDataTreeItem item;
    for (const Case& c : aCases) {
        item.SetText(c.szText);
        EXPECT_EQ(item.GetInt(), c.nInt) << c.szText;
        EXPECT_DOUBLE_EQ(item.GetDouble(), c.dDouble) << c.szText;
    }

    // SetInt switches the kind to 3 and stores four bytes, and GetText formats the integer as
    // decimal when asked.
    item.SetInt(-7);
    EXPECT_EQ(item.GetDataKind(), 3u);
    EXPECT_EQ(item.GetDataLen(), 4);
    EXPECT_EQ(item.GetInt(), -7);
    EXPECT_EQ(item.GetText(), "-7");
    EXPECT_EQ(std::string(item.GetData(), 4), std::string("\xF9\xFF\xFF\xFF", 4));  // little-endian

    // A double converts to int by truncation, and its text is hexadecimal floating point with
    // fifteen fraction digits: -2.5 is written as -0x1.4 times 2 to the power 1.
    item.SetDouble(-2.5);
    EXPECT_EQ(item.GetInt(), -2);  // toward zero
    EXPECT_EQ(item.GetText(), "-0x1.400000000000000p+1");
    // A float keeps four bytes but is written as text in the same hexadecimal form, 1.5 giving
    // 0x1.8p+0.
    item.SetFloat(1.5f);
    EXPECT_EQ(item.GetDataLen(), 4);
    EXPECT_EQ(item.GetText(), "0x1.800000000000000p+0");
    EXPECT_FLOAT_EQ(item.GetFloat(), 1.5f);
    // A double beyond int32 range clamps to INT32_MAX, and NaN reads as 0.
    item.SetDouble(1e300);
    EXPECT_EQ(item.GetInt(), INT32_MAX);
    item.SetDouble(std::nan(""));
    EXPECT_EQ(item.GetInt(), 0);

    // A binary value is never read as a number or as text, even when its four bytes could form
    // one.
    item.SetBinary(4, "\x01\x00\x00\x00");
    EXPECT_EQ(item.GetInt(), 0);
    EXPECT_EQ(item.GetText(), "");
}

// An empty or null name is refused with CException_tree. The message names the parent and the next
// sibling so that the bad item can be located. The old name is already released when the throw
// happens, which is why GetName returns null afterwards.
TEST(TreeDataItem, SetNameRefusesEmptyNamesAndNamesTheNeighbours) {
    CTcpDataTreeItem root;
    root.SetName("Root");
    CTcpDataTreeItem* a = root.AddChild("a", "1");
    root.AddChild("b", "2");
    EXPECT_EQ(MessageOf([&] { a->SetName(""); }), "SetName(): Name is not be empty Parent = 'RootNext = 'b");
    EXPECT_EQ(a->GetName(), nullptr);  // the old name is gone
    EXPECT_THROW(a->SetName(nullptr), CException_tree);

    // For the last child, which has no next sibling, the message names the previous one instead.
    CTcpDataTreeItem* c = root.AddChild("c");
    EXPECT_EQ(MessageOf([&] { c->SetName(std::string()); }), "SetName(): Name is not be empty Parent = 'RootPrev = 'b");

    // An item with no parent and no neighbours gets only the fixed part of the message.
    CTcpDataTreeItem lone;
    EXPECT_EQ(MessageOf([&] { lone.SetName(""); }), "SetName(): Name is not be empty ");
}

// The message names a as the previous item, so the refused child was already placed after a when
// naming failed. It is taken out again, because Childs afterwards shows only a.
TEST(TreeDataItem, AddingWithAnEmptyNameLeavesNoItemBehind) {
    CTcpDataTreeItem root;
    root.SetName("Root");
    root.AddChild("a");
    EXPECT_EQ(MessageOf([&] { root.AddChild(""); }), "SetName(): Name is not be empty Parent = 'RootPrev = 'a");
    // GetChild with an empty name throws instead of creating a nameless child, and AddAttr refuses
    // a null name in the same way.
    EXPECT_THROW(root.GetChild(""), CException_tree);
    EXPECT_THROW(root.AddAttr(nullptr, "v"), CException_tree);
    EXPECT_EQ(Childs(root), "a");
    EXPECT_EQ(root.GetFirstAttr(), nullptr);
    // Adding b after the failures checks that the tail link still points at a and not at a
    // discarded item.
    root.AddChild("b");
    EXPECT_EQ(Childs(root), "a,b");
}

// FindChild and FindNext stop at the first child whose name matches exactly, with case counted and
// no prefix matching. A null name matches every child, so the loop below visits all three children
// in order.
TEST(TreeDataItem, LookupsReturnTheFirstMatchAndNullNameMatchesAny) {
    CTcpDataTreeItem root;
    root.AddChild("a", "1");
    root.AddChild("b", "2");
    root.AddChild("a", "3");
    EXPECT_EQ(root.FindChild("a")->GetText(), "1");
    EXPECT_EQ(root.FindChild("a")->FindNext("a")->GetText(), "3");
    EXPECT_EQ(root.FindChild(std::string("b"))->GetText(), "2");
    EXPECT_EQ(root.FindChild("A"), nullptr);  // case-sensitive
    EXPECT_EQ(root.FindChild("ab"), nullptr);
    EXPECT_EQ(root.CountChilds("a"), 2);
    EXPECT_EQ(root.CountChilds(nullptr), 3);

    std::string sAll;
    for (CTcpDataTreeItem* p = root.FindChild(nullptr); p; p = p->FindNext(nullptr)) sAll += p->GetText();
    EXPECT_EQ(sAll, "123");

    // GetChild finds before it adds; SetChildText changes the first match only.
    EXPECT_EQ(root.GetChild("b")->GetText(), "2");
    // Of the two children named a, only the first one, holding 1, becomes x. SetChildInt adds n at
    // the end because no child n exists yet.
    root.SetChildText("a", "x");
    root.SetChildInt("n", 5);
    EXPECT_EQ(Childs(root), "a,b,a,n");
    EXPECT_EQ(root.JoinChildsText("|"), "x|2|3");  // n is an integer, not text
    EXPECT_EQ(root.GetChildInt("n"), 5);
}

// Empty texts are skipped and the separator that follows the last text is cut off: the values a,
// (empty) and b give "a, b". With no children the result is an empty string.
TEST(TreeDataItem, JoinChildsTextCutsTheLastSeparator) {
    CTcpDataTreeItem root;
    root.AddChild("x", "a");
    root.AddChild("x", "");
    root.AddChild("x", "b");
    EXPECT_EQ(root.JoinChildsText(", "), "a, b");
    CTcpDataTreeItem none;
    EXPECT_EQ(none.JoinChildsText(", "), "");
}

// SetAttr on an existing name replaces its value in place, so table keeps its first position but
// takes the new value, while AddAttr always appends. FindChildByAttr returns the first child whose
// named attribute has exactly the given value. No child has an empty id, and a null attribute name
// finds nothing.
TEST(TreeDataItem, AttributesKeepOrderAndAreFoundByValue) {
    CTcpDataTreeItem root;
    CTcpDataTreeItem* r1 = root.AddChild("Row");
    r1->SetAttr("table", "vh_row");
    r1->SetAttr("id", "1");
    r1->SetAttr("table", "vh_attach");
    CTcpDataTreeItem* r2 = root.AddChild("Row");
    r2->AddAttr("id", "2");
    EXPECT_EQ(Attrs(*r1), "table=vh_attach,id=1");
    EXPECT_EQ(r1->GetAttr("id"), "1");
    EXPECT_EQ(r1->GetAttr("missing"), "");
    EXPECT_EQ(root.FindChildByAttr("id", "2"), r2);
    EXPECT_EQ(root.FindChildByAttr("id", "3"), nullptr);
    EXPECT_EQ(root.FindChildByAttr("id", ""), nullptr);
    EXPECT_EQ(root.FindChildByAttr(nullptr, "1"), nullptr);

    // GetAttr gives the raw bytes whatever the kind.
    r2->FindAttr("id")->SetBinary(3, "a\0b");
    // The stored bytes are a, a zero byte and b, so reading them as text stops after a.
    EXPECT_EQ(r2->GetAttr("id"), "a");
    // An attribute's sibling goes to the attribute list, not to the children.
    r2->FindAttr("id")->AddSibling("x", "y");
    // Attrs shows id= because GetText of a binary value is empty, even though GetAttr returned a.
    EXPECT_EQ(Attrs(*r2), "id=,x=y");
    EXPECT_EQ(r2->GetFirstChild(), nullptr);
}

// AddSibling appends after the last item of the chain, not directly after the item it is called
// on, so c lands after b.
TEST(TreeDataItem, SiblingsAppendAtTheEndOfTheChain) {
    CTcpDataTreeItem root;
    CTcpDataTreeItem* a = root.AddChild("a");
    root.AddChild("b");
    a->AddSibling("c", "3");
    EXPECT_EQ(Childs(root), "a,b,c");

    // With no parent, the chain hangs off top itself: d and e get no parent, and each Remove takes
    // one of them out of top's chain.
    CTcpDataTreeItem top;  // a chain without a parent
    CTcpDataTreeItem* d = top.AddSibling("d");
    top.AddSibling("e");
    EXPECT_EQ(d->GetNext()->GetName(), std::string("e"));
    EXPECT_EQ(d->GetParent(), nullptr);
    d->Remove();
    top.GetNext()->Remove();
    EXPECT_EQ(top.GetNext(), nullptr);
}

// Removing the first and the last child must move the head and tail links. Childs checks both
// links after each step. Adding again after the list was emptied checks that the tail went back to
// null.
TEST(TreeDataItem, RemoveAndUnlinkKeepHeadAndTailLinks) {
    CTcpDataTreeItem root;
    for (const char* s : {"a", "b", "c", "d"}) root.AddChild(s);
    root.FindChild("a")->Remove();
    root.FindChild("d")->Remove();
    EXPECT_EQ(Childs(root), "b,c");
    CTcpDataTreeItem* c = root.FindChild("c");
    // Unlink only detaches c and leaves it existing. The test keeps the pointer and deletes c
    // itself further down.
    c->Unlink();
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(Childs(root), "b");
    root.AddChild("e");
    EXPECT_EQ(Childs(root), "b,e");
    root.FindChild("b")->Remove();
    root.FindChild("e")->Remove();
    EXPECT_EQ(Childs(root), "");
    root.AddChild("f");
    EXPECT_EQ(Childs(root), "f");
    delete c;

    // Removing attributes keeps the attribute list whole as well.
    CTcpDataTreeItem x;
    x.AddAttr("p", "1");
    x.AddAttr("q", "2");
    x.FindAttr("q")->Remove();
    x.AddAttr("r", "3");
    x.FindAttr("p")->Remove();
    EXPECT_EQ(Attrs(x), "r=3");
    EXPECT_EQ(x.GetLastAttr(), x.FindAttr("r"));
}

TEST(TreeDataItem, MovesRefuseWhatWouldBreakTheTree) {
    // root: a(a1, a2), b, c
    CTcpDataTreeItem root;
    root.SetName("root");
    CTcpDataTreeItem* a = root.AddChild("a");
    CTcpDataTreeItem* a1 = a->AddChild("a1");
    CTcpDataTreeItem* a2 = a->AddChild("a2");
    CTcpDataTreeItem* b = root.AddChild("b");
    CTcpDataTreeItem* c = root.AddChild("c");

    // IsAncestor(x) asks whether x lies above the item: root lies above a1, but an item is never
    // its own ancestor.
    EXPECT_TRUE(a1->IsAncestor(&root));
    EXPECT_FALSE(a1->IsAncestor(a1));
    EXPECT_FALSE(a->IsAncestor(a1));

    // MoveBefore moves the item it is called on, while MoveToChilds, AppendChild and InsertAfter
    // move their argument relative to the item they are called on. Each refused move returns false
    // and leaves both child lists as they were.
    EXPECT_FALSE(a->MoveBefore(b));   // already directly before it
    EXPECT_FALSE(a->MoveBefore(a));
    EXPECT_FALSE(a->MoveBefore(a2));  // into its own subtree
    EXPECT_FALSE(a1->MoveToChilds(a));  // under its own descendant
    EXPECT_FALSE(a->MoveToChilds(a1));  // already a child
    EXPECT_FALSE(a->AppendChild(a));
    EXPECT_FALSE(a->InsertAfter(a));
    EXPECT_FALSE(a1->InsertAfter(a2));  // already directly after
    EXPECT_FALSE(a1->InsertAfter(&root));
    EXPECT_EQ(Childs(root), "a,b,c");
    EXPECT_EQ(Childs(*a), "a1,a2");

    // After each accepted move, both the old parent and the new one are checked, so links must be
    // repaired on both sides.
    EXPECT_TRUE(c->MoveBefore(a));  // becomes the first child
    EXPECT_EQ(Childs(root), "c,a,b");
    EXPECT_TRUE(a2->MoveBefore(b));  // across parents
    EXPECT_EQ(Childs(root), "c,a,a2,b");
    EXPECT_EQ(Childs(*a), "a1");
    EXPECT_TRUE(a->MoveToChilds(c));
    EXPECT_EQ(Childs(root), "a,a2,b");
    EXPECT_EQ(Childs(*a), "a1,c");
    EXPECT_TRUE(b->InsertAfter(a1));  // taken out of a, now last of root
    EXPECT_EQ(Childs(root), "a,a2,b,a1");
    EXPECT_EQ(Childs(*a), "c");
    EXPECT_TRUE(a2->AppendChild(a));
    EXPECT_EQ(Childs(root), "a2,b,a1");
    EXPECT_EQ(Childs(*a2), "a");

    // Tail links follow every move: new children land at the real end.
    root.AddChild("z");
    a->AddChild("y");
    EXPECT_EQ(Childs(root), "a2,b,a1,z");
    EXPECT_EQ(Childs(*a), "c,y");

    // A detached item can be placed anywhere.
    CTcpDataTreeItem* d = root.NewItem();
    d->SetName("d");
    EXPECT_EQ(d->GetParent(), nullptr);
    EXPECT_TRUE(root.AppendChild(d));
    EXPECT_EQ(Childs(root), "a2,b,a1,z,d");
}

// CopyFrom first drops dst's own children (old disappears). It then copies the name, the value,
// the attributes and the whole subtree as new items whose parent links point into dst.
TEST(TreeDataItem, CopyFromIsDeepAndOrdered) {
    CTcpDataTreeItem src;
    src.SetName("src");
    src.SetInt(9);
    src.AddAttr("k", "v");
    CTcpDataTreeItem* a = src.AddChild("a", "1");
    a->AddChild("deep", "2");
    src.AddChild("b", "3");

    CTcpDataTreeItem dst;
    dst.AddChild("old");
    dst.CopyFrom(&src);
    EXPECT_STREQ(dst.GetName(), "src");
    EXPECT_EQ(dst.GetInt(), 9);
    EXPECT_EQ(Attrs(dst), "k=v");
    EXPECT_EQ(Childs(dst), "a,b");
    EXPECT_EQ(dst.FindChild("a")->GetChildText("deep"), "2");
    EXPECT_NE(dst.FindChild("a"), a);
    EXPECT_EQ(dst.FindAttr("k")->GetParent(), &dst);

    // Copying a part of itself into itself must not read freed items.
    dst.CopyFrom(dst.FindChild("a"));
    // dst now holds a's name, its value and its single child deep, while a's former subtree inside
    // dst is gone.
    EXPECT_STREQ(dst.GetName(), "a");
    EXPECT_EQ(dst.GetText(), "1");
    EXPECT_EQ(Childs(dst), "deep");
}

// PlusChilds copies in each child of other whose name mine lacks, together with its attributes.
// For a name both sides have, mine keeps its own value and the children are merged one level down
// by the same rule. So p keeps keep and x keeps 1, while y is added.
TEST(TreeDataItem, PlusChildsMergesByName) {
    CTcpDataTreeItem mine;
    CTcpDataTreeItem* p = mine.AddChild("p", "keep");
    p->AddChild("x", "1");
    mine.AddChild("q", "q");

    CTcpDataTreeItem other;
    CTcpDataTreeItem* op = other.AddChild("p", "ignored");
    op->AddChild("x", "ignored too");
    op->AddChild("y", "2");
    CTcpDataTreeItem* on = other.AddChild("n", "3");
    on->AddAttr("a", "b");

    mine.PlusChilds(&other);
    EXPECT_EQ(Childs(mine), "p,q,n");
    EXPECT_EQ(mine.GetChildText("p"), "keep");
    EXPECT_EQ(Childs(*p), "x,y");
    EXPECT_EQ(p->GetChildText("x"), "1");
    EXPECT_EQ(p->GetChildText("y"), "2");
    EXPECT_EQ(mine.FindChild("n")->GetAttr("a"), "b");

    // A nameless child stops the merge; what came before it stays merged.
    CTcpDataTreeItem bad;
    bad.AddChild("m", "1");
    // Clear also removes the name. PlusChilds meets the nameless t after copying m and throws
    // there, so after is never reached.
    bad.AddChild("t")->Clear();
    bad.AddChild("after");
    EXPECT_EQ(MessageOf([&] { mine.PlusChilds(&bad); }), "GetName is null. In CTcpDataTreeItem::PlusChilds");
    EXPECT_EQ(Childs(mine), "p,q,n,m");
}

// ToXml(true) leaves out a, which has no value, no attributes and no children, while ToXml(false)
// writes every item. Each level is indented by two more spaces than its parent.
TEST(TreeDataItem, ToXmlWritesTheTreeAsStored) {
    CTcpDataTreeItem root;
    root.SetName("Root");
    root.AddChild("a");
    root.AddChild("b", "x");
    EXPECT_EQ(root.ToXml(true), "<Root>\n  <b>x</b>\n</Root>\n");
    EXPECT_EQ(root.ToXml(false), "<Root>\n  <a></a>\n  <b>x</b>\n</Root>\n");

    CTcpDataTreeItem doc;
    doc.SetName("doc");
    CTcpDataTreeItem* e = doc.AddChild("e", "a<b");  // no entities: written as stored
    e->AddAttr("k", "1");
    e->AddAttr("empty");
    e->AddChild("in", "t");
    CTcpDataTreeItem* f = doc.AddChild("f");
    f->AddAttr("only", "attr");
    f->AddChild("g")->AddChild("h", "deep");
    // An integer value is written as its decimal text.
    doc.AddChild("n")->SetInt(7);
    EXPECT_EQ(doc.ToXml(true),
              "<doc>\n"
              "  <e k='1' empty=''>a<b    <in>t</in>\n"
              "</e>\n"
              "  <f only='attr'>\n"
              "    <g>\n"
              "      <h>deep</h>\n"
              "    </g>\n"
              "  </f>\n"
              "  <n>7</n>\n"
              "</doc>\n");

    // After Clear, a nameless item is written under the NoName placeholder. A fresh item has
    // nothing to write under ToXml(true), so that call gives an empty string.
    CTcpDataTreeItem nameless;
    nameless.Clear();
    EXPECT_EQ(nameless.ToXml(), "<NoName></NoName>\n");
    EXPECT_EQ(CTcpDataTreeItem().ToXml(true), "");
}

TEST(TreeDataItem, LoadXmlJoinsTextAroundChildElements) {
    CTcpDataTreeItem root;
    // The text runs on both sides of b end up as one value, hello world with its trailing blank,
    // while b becomes a child of a.
    ASSERT_TRUE(root.LoadXml("<a x=\"1\"> hello <b>t</b> world </a>"));
    CTcpDataTreeItem* a = root.FindChild("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAttr("x"), "1");
    EXPECT_EQ(a->GetText(), "hello world ");
    EXPECT_EQ(a->GetChildText("b"), "t");
    EXPECT_EQ(Childs(*a), "b");
}

// LoadXml adds the document element after the children already present instead of replacing them.
// The declaration and the DOCTYPE with its internal subset are skipped, yet the entity declared
// there is still expanded inside title.
TEST(TreeDataItem, LoadXmlAppendsElementsAndIgnoresDeclarations) {
    CTcpDataTreeItem root;
    root.AddChild("before");
    const char* szXml =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE feed SYSTEM \"http://example.invalid/feed.dtd\" [\n"
        "  <!ELEMENT feed ANY>\n"
        "  <!ATTLIST feed v CDATA #IMPLIED>\n"
        "  <!ENTITY who \"Anna\">\n"
        "]>\n"
        "<feed v='2'>\n"
        "  <entry><title>  &who; &amp; Co  </title><empty/></entry>\n"
        "  <entry>line one\n    line two</entry>\n"
        "  <entry>AT&amp;T<b/>x<c/>  y</entry>\n"
        "</feed>";
    ASSERT_TRUE(root.LoadXml(std::string(szXml)));
    EXPECT_EQ(Childs(root), "before,feed");
    CTcpDataTreeItem* feed = root.FindChild("feed");
    EXPECT_EQ(feed->GetAttr("v"), "2");
    EXPECT_EQ(feed->GetData(), nullptr);  // only white space between elements
    EXPECT_EQ(Childs(*feed), "entry,entry,entry");
    CTcpDataTreeItem* e1 = feed->FindChild("entry");
    EXPECT_EQ(Childs(*e1), "title,empty");
    EXPECT_EQ(e1->GetData(), nullptr);
    // The rule applies to each run of text between tags as a whole, however the parser
    // splits it (entities, line feeds): runs are joined by one space.
    EXPECT_EQ(e1->GetChildText("title"), "Anna & Co  ");
    CTcpDataTreeItem* e2 = e1->FindNext("entry");
    // A run that starts with text keeps its inner line feed and indentation unchanged.
    EXPECT_EQ(e2->GetText(), "line one\n    line two");
    // The runs around the empty elements b and c are joined, and the two blanks before y are
    // dropped.
    EXPECT_EQ(e2->FindNext("entry")->GetText(), "AT&T x y");
}

TEST(TreeDataItem, LoadXmlDecodesUnknownEncodingsAsWindows1251) {
    CTcpDataTreeItem root;
    // "Привет" and the euro sign in Windows-1251, under a name expat does not know.
    ASSERT_TRUE(root.LoadXml("<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>\xCF\xF0\xE8\xE2\xE5\xF2 \x88</t>"));
    EXPECT_EQ(root.GetChildText("t"), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC");

    CTcpDataTreeItem other;
    // The same fallback is used for the unknown name x-any. There the byte in the text cannot be
    // converted, so LoadXml throws CException.
    EXPECT_THROW(other.LoadXml("<?xml version=\"1.0\" encoding=\"x-any\"?><t>\x98</t>"), CException);
}

// Parser errors come out as a plain CException carrying the parser's message plus the line and the
// column. Elements opened before the error stay in the tree.
TEST(TreeDataItem, LoadXmlErrorsNameLineAndColumn) {
    CTcpDataTreeItem root;
    try {
        root.LoadXml("<a>\n  <b>text</c>\n</a>");
        FAIL() << "no exception";
    } catch (const CException_tree&) {
        FAIL() << "XML errors are plain CException";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "mismatched tag\nat line 2 char 11");
    }
    // Elements made before the error stay.
    EXPECT_EQ(Childs(root), "a");
    EXPECT_EQ(Childs(*root.FindChild("a")), "b");

    EXPECT_EQ(MessageOf([] { CTcpDataTreeItem().LoadXml(""); }), "no element found\nat line 1 char 0");
}

TEST(TreeDataItem, LoadXmlRefusesNestingDeeperThanTheLimit) {
    std::string sOk, sDeep;
    // Exactly kMaxDepth nested levels still load.
    for (int i = 0; i < CTcpDataTreeItem::kMaxDepth; ++i) sOk += "<e>";
    for (int i = 0; i < CTcpDataTreeItem::kMaxDepth; ++i) sOk += "</e>";
    CTcpDataTreeItem ok;
    EXPECT_TRUE(ok.LoadXml(sOk));

    for (int i = 0; i < 100000; ++i) sDeep += "<e>";
    CTcpDataTreeItem deep;
    const std::string sMessage = MessageOf([&] { deep.LoadXml(sDeep); });
    // Only the start of the message is compared, because the reported column depends on where the
    // limit is reached.
    EXPECT_EQ(sMessage.rfind("elements nested too deeply\nat line 1 char ", 0), 0u) << sMessage;
}
