// The record pages as HTML text: what each type shows, escaping, links, marking of the
// words searched for, line breaks, the picture and the page saved to a file.
#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <memory>
#include <string>

#include "UiFixture.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhHtmlContent.h"

using Strata::CTcpDataTreeItem;

namespace {

// Expected strings put this opening tag before each marked run of letters and close it with
// "</span>", so a case reads as kMark + "smi</span>".
const std::string kMark = "<span style='bgcolor:#ffff30'>";
// Every full page from MakePage is expected to begin with this prefix; MakeCardPart, MakeUrlPart
// and MakeContactPart return fragments without it and are compared without it.
const std::string kHead =
    "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";

// Each test builds a record tree in memory, renders it with a static CvhHtmlContent call and
// compares the result byte for byte, so any change in spacing, attribute order or quoting breaks
// these expectations.
class RecordPageHtmlTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before Init; all labels in the expected strings, such as
        // "Card number", "Trash" or "Home", are the English ones.
        UiTest::SetUp();
        Init();  // English texts
    }

    // A record tree of the type with fields given as name/value pairs.
    static void MakeRecord(CTcpDataTreeItem& rec, const std::string& sType,
                           const std::string& sHeader,
                           std::initializer_list<std::pair<const char*, const char*>> fields)
    {
        // Clearing first lets one tree be reused: the second MakeRecord call in the access record
        // test replaces all fields rather than adding to them.
        rec.Clear();
        rec.SetName("Record");
        // Layout expected by the page code: Record / Row holding guid, row_type_name and
        // row_header, plus row_data_tree holding one child per field; the tests expect different
        // output for "Note", "Ccard", "Url" and "Contact".
        CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetChildText("guid", "1.2.3");
        pRow->SetChildText("row_type_name", sType);
        pRow->SetChildText("row_header", sHeader);
        // Tests add further children here after the call, such as "categorys" or a binary "photo",
        // through Fields().
        CTcpDataTreeItem* pFields = pRow->AddChild("row_data_tree");
        for (const auto& f : fields)
            pFields->SetChildText(f.first, f.second);
    }
    // Precondition: rec was built by MakeRecord, so both Row and row_data_tree exist for the two
    // lookups.
    static CTcpDataTreeItem& Fields(CTcpDataTreeItem& rec)
    {
        return *rec.FindChild("Row")->FindChild("row_data_tree");
    }
    // Encodes a solid-colour image of the given size as JPEG bytes, ready to be stored as a binary
    // field; tests read back only the size, so lossy encoding does not matter.
    static std::string Jpeg(int nWidth, int nHeight)
    {
        wxImage img(nWidth, nHeight);
        img.SetRGB(wxRect(0, 0, nWidth, nHeight), 200, 20, 20);
        wxMemoryOutputStream out;
        // EXPECT rather than ASSERT: a failed save is reported and the test goes on with whatever
        // bytes were written.
        EXPECT_TRUE(img.SaveFile(out, wxBITMAP_TYPE_JPEG));
        // The string is sized to the stream first so CopyTo can fill exactly GetSize() bytes into
        // its buffer.
        std::string s(out.GetSize(), '\0');
        out.CopyTo(&s[0], s.size());
        return s;
    }
    // The picture stored under a name of the in-memory file system, or an empty image.
    static wxImage MemoryImage(const wxString& sName)
    {
        wxFileSystem fs;
        // The unique_ptr owns the wxFSFile that OpenFile returns; a name that was never written
        // gives null and the invalid image below (IsOk() false).
        std::unique_ptr<wxFSFile> p(fs.OpenFile("memory:" + sName));
        wxImage img;
        // wxBITMAP_TYPE_ANY lets the same helper read both the built-in "photo.bmp" and a stored
        // "photo.jpeg".
        if (p)
            img.LoadFile(*p->GetStream(), wxBITMAP_TYPE_ANY);
        return img;
    }
};

// Worked example of the note text: "first <b>\n   second" becomes "first
// &lt;b&gt;<br>\n\n&nbsp;&nbsp;&nbsp;second", one &nbsp; per leading space and a " <br>" after the
// note. Each listed category is a line of links, one per level, and lines are joined by <br>.
TEST_F(RecordPageHtmlTest, NotePageEscapesTheRecordAndListsItsCategoriesAsLinks)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Note", "Tom & Jerry", {{"note", "first <b>\n   second"}});
    // The categories are children of this node, each named by its category key.
    CTcpDataTreeItem* pCats = Fields(rec).AddChild("categorys");
    pCats->AddChild("0-1-sync-google");
    pCats->AddChild("no-such-category");  // a deleted category is left out
    // This key is expected as a single level, "Trash", while "0-1-sync-google" gives two levels,
    // "Synchronised contacts" and "Google".
    pCats->AddChild("0-deleted");

    // The colour argument lands verbatim in the body's bgcolor attribute.
    EXPECT_EQ(CvhHtmlContent::MakePage(rec, "#fafafa"),
              kHead +
                  "<title>Tom &amp; Jerry</title><body bgcolor='#fafafa'><font size=-1>"
                  "/ <a href=\"category-guid:0-sync-contacts\">Synchronised contacts</a> "
                  "/ <a href=\"category-guid:0-1-sync-google\">Google</a> <br>"
                  "/ <a href=\"category-guid:0-deleted\">Trash</a> </font><hr>"
                  "<b>Tom &amp; Jerry</b><br>"
                  "<br>first &lt;b&gt;<br>\n\n&nbsp;&nbsp;&nbsp;second <br></body></html>");
}

TEST_F(RecordPageHtmlTest, SearchedWordsAreMarkedAtTheStartOfWordsOnly)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Note", "John Smith", {{"note", "Osmium smile\n  smith's"}});
    // The key sits on the record root, not on Row. Matching ignores case: "SMI" marks "Smi" in the
    // header and "smi" in the note, each kept in its own case, while the "smi" inside "Osmium" is
    // left alone because it is not at a word start.
    rec.SetChildText("SearchKey", "SMI");
    EXPECT_EQ(CvhHtmlContent::MakePage(rec, "#ffffff"),
              kHead + "<title>John Smith</title><body bgcolor='#ffffff'><b>John " + kMark +
                  "Smi</span>th</b><br><br>Osmium " + kMark + "smi</span>le<br>\n\n&nbsp;&nbsp;" +
                  kMark + "smi</span>th&#39;s <br></body></html>");

    // MarkSearchWords is applied to HTML already made; the cases check tags, entities, the text
    // end and non-ASCII letters.
    const struct {
        const char* szPage;
        const char* szKey;
        std::string sMarked;
    } cases[] = {
        {"<a href='smith'>x</a>", "smi", "<a href='smith'>x</a>"},  // never inside a tag
        {"a smi", "smi", "a " + kMark + "smi</span>"},              // up to the very end
        {"a sm", "smi", "a sm"},                                    // runs past the end
        {"&amp;smith", "amp", "&amp;smith"},  // an entity is no word of the text
        {"&amp;smith", "smi", "&amp;" + kMark + "smi</span>th"},
        {"Иванов и Ива", "ива", kMark + "Ива</span>нов и " + kMark + "Ива</span>"},
        {"x smi", "", "x smi"},
        {"a\n b\n\tc", "", "a<br>\n\n&nbsp;b<br>\n\n\tc"},
    };
    // Page and key are streamed into the failure message so a broken case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(CvhHtmlContent::MarkSearchWords(c.szPage, c.szKey), c.sMarked)
            << c.szPage << " / " << c.szKey;
}

TEST_F(RecordPageHtmlTest, WebAndMailAddressesOfTheNoteBecomeLinks)
{
    const struct {
        const char* szNote;
        const char* szLinked;
    } cases[] = {
        {"see www.example.com now", "see <a href=\"www.example.com\">www.example.com</a> now"},
        {"write to ann@example.org.",
         "write to <a href=\"mailto:ann@example.org.\">ann@example.org.</a>"},
        {"https://h.example:8443/x?y=1 and http://b.org",
         "<a href=\"https://h.example:8443/x?y=1\">https://h.example:8443/x?y=1</a> and "
         "<a href=\"http://b.org\">http://b.org</a>"},
        {"no address here. really", "no address here. really"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CvhHtmlContent::LinkNote(c.szNote), c.szLinked) << c.szNote;
}

// Every row carries a "copy:" link with the escaped value. The number appears twice, as stored and
// with dashes removed ("1111-2222-3333-4444" gives "1111222233334444"), and the PIN shows "******"
// while its copy link holds the real digits.
TEST_F(RecordPageHtmlTest, CardShowsCopyLinksAndHidesThePin)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Ccard", "My card",
               {{"CardType", "Visa"},
                {"CardNum", "1111-2222-3333-4444"},
                {"Puk", ""},
                {"OwnerName", "Tom & Jerry"},
                {"Valid", "01/2030"},
                {"PinCod", "1234"}});
    // Common opening of each field row in the card and access tables.
    const std::string sRow = "<tr BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\">";
    EXPECT_EQ(CvhHtmlContent::MakeCardPart(Fields(rec)),
              "<table border=\"0\">" + sRow +
                  "Card type</th><td>Visa</td><td><a href=\"copy:Visa\">Copy</a></tr>" + sRow +
                  "Card number</th><td>1111-2222-3333-4444</td><td>"
                  "<a href=\"copy:1111-2222-3333-4444\">Copy</a></tr>" +
                  sRow +
                  "Card number</th><td>1111222233334444</td><td>"
                  "<a href=\"copy:1111222233334444\">Copy</a></tr>" +
                  sRow + "Security code (CVV)</th><td></td><td><a href=\"copy:\"></a></tr>" + sRow +
                  "Cardholder</th><td>Tom &amp; Jerry</td><td>"
                  "<a href=\"copy:Tom &amp; Jerry\">Copy</a></tr>" +
                  sRow +
                  "Valid thru</th><td>01/2030</td><td><a href=\"copy:01/2030\">Copy</a></tr>" +
                  sRow + "PIN</th><td>******</td><td><a href=\"copy:1234\">Copy</a></tr></table>");

    // With an empty PIN there are no stars: the row looks like the empty CVV row, with no "Copy"
    // text, and the page puts " <br>" after the table.
    Fields(rec).SetChildText("PinCod", "");
    const std::string sPage = CvhHtmlContent::MakePage(rec, "#ffffff");
    EXPECT_NE(sPage.find(sRow + "PIN</th><td></td><td><a href=\"copy:\"></a></tr></table> <br>"),
              std::string::npos);
    // Checked on the whole page, not only the row, so no other part shows the stars either.
    EXPECT_EQ(sPage.find("******"), std::string::npos);
}

TEST_F(RecordPageHtmlTest, AccessRecordLinksItsAddressAndHidesThePassword)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Url", "Server",
               {{"protocol", "https"},
                {"host", "h"},
                {"port", "8443"},
                {"login", "bob"},
                {"passwd", "s3cr'et"}});
    const std::string sRow = "<tr BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\">";
    EXPECT_EQ(CvhHtmlContent::MakeUrlPart(Fields(rec)),
              "<table border=\"0\"><tr  BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\" width=10%>URL</th>"
              "<td><a href=\"https://h:8443\">https://h:8443</a></td><td  width=10%>"
              "<a href=\"copy:https://h:8443\">Copy</a></td></tr>"
              "<tr  BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\" width=10%>Host</th><td>h</td>"
              "<td  width=10%><a href=\"copy:h\">Copy</a></td></tr>" +
                  sRow + "Port</th><td>8443</td><td><a href=\"copy:8443\">Copy</a></tr>" + sRow +
                  "Login</th><td>bob</td><td><a href=\"copy:bob\">Copy</a></tr>" + sRow +
                  "Password</th><td>******</td><td><a href=\"copy:s3cr&#39;et\">Copy</a></tr>"
                  "</table>");

    // Only a host: no scheme, no port, and an empty port row without copy text.
    MakeRecord(rec, "Url", "Bare", {{"host", "example.org"}});
    // With only a host the URL is the host alone, with no "://" and no ":" port suffix.
    const std::string sPart = CvhHtmlContent::MakeUrlPart(Fields(rec));
    EXPECT_NE(sPart.find("<a href=\"example.org\">example.org</a>"), std::string::npos);
    EXPECT_NE(sPart.find(sRow + "Port</th><td></td><td><a href=\"copy:\"></a></tr>"),
              std::string::npos);
}

// Expected: the built-in picture since there is no photo field, no row for the empty MiddleName or
// for GoogleVoice, phones as callto and mail as mailto links, and PhoneHome, WWWPageHome and
// CompanyName placed in the "Home" and "Work" sections.
TEST_F(RecordPageHtmlTest, ContactShowsItsFieldsInSectionsWithTheBuiltInPicture)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Contact", "Ann  O'Brien",
               {{"FirstName", "Ann"},
                {"MiddleName", ""},
                {"LastName", "O'Brien & Co"},
                {"PhoneMobil", "+1 555"},
                {"GoogleVoice", "+1 999"},
                {"Email", "ann@x.org"},
                {"PhoneHome", "123"},
                {"WWWPageHome", "http://a.b"},
                {"CompanyName", "ACME"}});
    EXPECT_EQ(CvhHtmlContent::MakeContactPart(Fields(rec)),
              "<table border=0 width=100%><tr><td width=1% valign=\"top\"><img border=\"1\" "
              "src=\"memory:photo.bmp\" ALIGN=\"left\" ></td><td valign=top>"
              "<table border=0 width=\"100%\">"
              "<tr><td width=\"1%\"><b>First name</b></td><td>Ann</td></tr>"
              "<tr><td><b>Last name</b></td><td>O&#39;Brien &amp; Co</td></tr>"
              "<tr><td width=\"1%\" nowrap><b>Mobile phone</b></td><td>"
              "<a target=_blank href='callto:+1 555'>+1 555</a></td></tr>"
              "<tr><td width=\"1%\"   ><b>Email</b></td><td>"
              "<a target=_blank href='mailto:ann@x.org'>ann@x.org</a></td></tr>"
              "</table></td></tr></table><br><br>"
              "<b> Home</b><table border=0  width=\"99%\">"
              "<tr BGCOLOR=\"#f2fef1\"><td width=\"20%\" BGCOLOR=\"#f3f3f3\"  nowrap>Phone</td>"
              "<td><a target=_blank href='callto:123'>123</a></td></tr>"
              "<tr BGCOLOR=\"#f2fef1\"><td width=\"20%\" BGCOLOR=\"#f3f3f3\"  nowrap>www</td>"
              "<td><a target=_blank href='http://a.b'>http://a.b</a></td></tr></table><br><br>"
              "<b> Work</b><table border=0  width=\"99%\">"
              "<tr BGCOLOR=\"#f2fef1\"><td width=\"20%\" BGCOLOR=\"#f3f3f3\"  nowrap>Company</td>"
              "<td>ACME</td></tr></table>");
    // Rendering places the built-in picture in the in-memory file system, so the name in the img
    // tag decodes.
    EXPECT_TRUE(MemoryImage("photo.bmp").IsOk());
}

// A stored JPEG is written under the one name "photo.jpeg", so each render overwrites the picture
// of the one before.
TEST_F(RecordPageHtmlTest, ContactPhotoIsShownFromMemoryAndTheLastShownPhotoWins)
{
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Contact", "A", {{"FirstName", "A"}});
    const std::string sFirst = Jpeg(8, 6);
    Fields(rec).SetChildBinary("photo", static_cast<int>(sFirst.size()), sFirst.data());
    EXPECT_NE(CvhHtmlContent::MakeContactPart(Fields(rec)).find("src=\"memory:photo.jpeg\""),
              std::string::npos);
    EXPECT_EQ(MemoryImage("photo.jpeg").GetSize(), wxSize(8, 6));

    const std::string sSecond = Jpeg(5, 9);
    Fields(rec).SetChildBinary("photo", static_cast<int>(sSecond.size()), sSecond.data());
    // The return value is ignored; the call is made only for its effect on the in-memory file.
    CvhHtmlContent::MakeContactPart(Fields(rec));
    EXPECT_EQ(MemoryImage("photo.jpeg").GetSize(), wxSize(5, 9));

    // A photo that does not decode shows the built-in picture.
    Fields(rec).SetChildBinary("photo", 4, "junk");
    // Four bytes that are no image fall back to the built-in "photo.bmp".
    EXPECT_NE(CvhHtmlContent::MakeContactPart(Fields(rec)).find("src=\"memory:photo.bmp\""),
              std::string::npos);
}

// The long form depends on the locale, so the test only checks that the year is kept and the text
// changed; a value not in "yyyy-mm-dd" form comes back unchanged apart from HTML escaping.
TEST_F(RecordPageHtmlTest, BirthdayIsShownInTheLongFormAndOddValuesAsTheyAre)
{
    const std::string sLong = CvhHtmlContent::LongDate("1980-05-17");
    EXPECT_NE(sLong.find("1980"), std::string::npos);
    EXPECT_NE(sLong, "1980-05-17");
    EXPECT_EQ(CvhHtmlContent::LongDate("17.05.1980"), "17.05.1980");
    EXPECT_EQ(CvhHtmlContent::LongDate("<b>1980-05-17"), "&lt;b&gt;1980-05-17");

    CTcpDataTreeItem rec;
    MakeRecord(rec, "Contact", "A", {{"FirstName", "A"}, {"birthday", "1980-05-17"}});
    // The birthday row belongs to the first table and holds the long form, not the stored value.
    EXPECT_NE(
        CvhHtmlContent::MakeContactPart(Fields(rec))
            .find("<tr><td width=\"1%\"  nowrap ><b>Birthday</b></td><td>" + sLong + "</td></tr>"),
        std::string::npos);
}

TEST_F(RecordPageHtmlTest, SavedPageCarriesThePhotoInlineOrNoPicture)
{
    // The exact tag that the contact part writes for a stored photo; only this form is expected to
    // be replaced.
    const std::string sImg = "<img border=\"1\" src=\"memory:photo.jpeg\" ALIGN=\"left\" >";
    const std::string sSource = "<html><body>" + sImg + "<p>x</p>" + sImg + "</body></html>";
    CTcpDataTreeItem rec;
    MakeRecord(rec, "Contact", "A", {{"FirstName", "A"}});
    // Without a photo field every such tag is removed, leaving the rest of the page untouched.
    EXPECT_EQ(CvhHtmlContent::HtmlForSave(sSource, rec), "<html><body><p>x</p></body></html>");

    Fields(rec).SetChildBinary("photo", 5,
                               "\xff\xd8"
                               "abc");
    // The five stored bytes are base64-encoded as they are ("/9hhYmM="), although they are no
    // decodable picture, and labelled image/jpeg.
    const std::string sInline = "<img src=\"data:image/jpeg;base64,/9hhYmM=\" />";
    EXPECT_EQ(CvhHtmlContent::HtmlForSave(sSource, rec),
              "<html><body>" + sInline + "<p>x</p>" + sInline + "</body></html>");
    // A page without the photo tag comes back as it was.
    EXPECT_EQ(CvhHtmlContent::HtmlForSave("<html>no picture</html>", rec),
              "<html>no picture</html>");
}

}  // namespace
