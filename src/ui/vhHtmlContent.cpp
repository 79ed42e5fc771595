/*
 * Renders a record as HTML for the view. MakePage reads the record's "Row" and its "row_data_tree"
 * fields and writes the title, the category paths, a part chosen by the row type (contact, URL or
 * card), and the note with its addresses linked. The finished page then goes through
 * MarkSearchWords, which highlights the record's SearchKey. Pictures are served from wxWidgets'
 * memory filesystem. HandleLink consumes "copy:" and "category-guid:" links, and GetHtmlForSave
 * swaps the memory picture for inline base64 data so the saved page stands alone.
 */
#include "ui/vhHtmlContent.h"

#include <wx/datetime.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/regex.h>
#include <wx/settings.h>

#include <unicode/uchar.h>

#include <memory>

#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhHtmlEscape.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"
#include "ui/vhPageEvents.h"
#include "ui/vhSecretClipboard.h"
#include "wxExt/src/wxExtResources.h"

using Strata::CTcpDataTreeItem;

namespace {

// Memory-filesystem names are process-wide, so every view showing a photo writes the same
// "photo.jpeg" entry.
const char* const kPhotoName = "photo.jpeg";
const char* const kNoPhotoName = "photo.bmp";
// The highlight span put around each match found by MarkSearchWords.
const char* const kMarkOpen = "<span style='bgcolor:#ffff30'>";
const char* const kMarkClose = "</span>";
// A note names at most this many addresses as links.
const int kMaxNoteLinks = 100;

std::string Text(const char* szKey)
{
    return g_f_TextUtf8(szKey);
}

std::string Field(const CTcpDataTreeItem& oFields, const char* szName)
{
    return oFields.GetChildText(szName);
}

const CTcpDataTreeItem* PhotoItem(const CTcpDataTreeItem& oRecord)
{
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    const CTcpDataTreeItem* pFields = pRow ? pRow->FindChild("row_data_tree") : nullptr;
    const CTcpDataTreeItem* pPhoto = pFields ? pFields->FindChild("photo") : nullptr;
    // A photo counts only when it has data and a positive length. An empty "photo" child is
    // treated as having no photo.
    return pPhoto && pPhoto->GetData() && pPhoto->GetDataLen() > 0 ? pPhoto : nullptr;
}

bool MemoryFileExists(const wxString& sName)
{
    wxFileSystem oFs;
    std::unique_ptr<wxFSFile> pFile(oFs.OpenFile("memory:" + sName));
    return pFile != nullptr;
}

void PutMemoryImage(const wxString& sName, const wxImage& oImage, wxBitmapType nType)
{
    // The old entry is removed first so the new image can be added under the same name.
    if (MemoryFileExists(sName))
        wxMemoryFSHandler::RemoveFile(sName);
    wxMemoryFSHandler::AddFile(sName, oImage, nType);
}

// The picture the contact part shows: the photo when it decodes, else the built-in one.
std::string StorePicture(const CTcpDataTreeItem& oFields)
{
    const CTcpDataTreeItem* pPhoto = oFields.FindChild("photo");
    if (pPhoto && pPhoto->GetData() && pPhoto->GetDataLen() > 0) {
        wxMemoryInputStream oIn(pPhoto->GetData(), static_cast<size_t>(pPhoto->GetDataLen()));
        wxImage oImage;
        bool bLoaded = false;
        {
            // Logging is silenced only while decoding, so a broken photo gives no log popup.
            wxLogNull oQuiet;  // a damaged photo shows the built-in picture instead
            bLoaded = oImage.LoadFile(oIn, wxBITMAP_TYPE_ANY) && oImage.IsOk();
        }
        if (bLoaded) {
            // The decoded image is re-encoded as JPEG, whatever format it was stored in.
            PutMemoryImage(kPhotoName, oImage, wxBITMAP_TYPE_JPEG);
            return kPhotoName;
        }
    }
    // The built-in picture is added once and then reused on later calls.
    if (!MemoryFileExists(kNoPhotoName))
        wxMemoryFSHandler::AddFile(kNoPhotoName, g_wxExt_GetImage("NoPicture"), wxBITMAP_TYPE_BMP);
    return kNoPhotoName;
}

std::string LinkTo(const char* szScheme, const std::string& sValue)
{
    // The value is expected to be escaped already, because it is inserted both in the
    // single-quoted href and in the link text.
    return std::string("<a target=_blank href='") + szScheme + sValue + "'>" + sValue + "</a>";
}

// --- contact --------------------------------------------------------------------------

enum EContent { kPlain, kCallto, kMailto, kWeb };

struct SSectionRow {
    const char* szField;
    const char* szCaptionKey;  // null: the literal caption
    const char* szCaption;
    EContent nContent;
};

// Each row is written only when its field is non-empty, in the order of this table.
const SSectionRow kHomeRows[] = {
    {"PhoneHome", "lbl-Phone", nullptr, kCallto},
    {"EmailHome", "lbl-Email", nullptr, kMailto},
    {"FaxHome", "lbl-Fax", nullptr, kCallto},
    {"WWWPageHome", nullptr, "www", kWeb},
    {"AddressStreetHome", "lbl-Street", nullptr, kPlain},
    {"AddressCityHome", "lbl-City", nullptr, kPlain},
    {"AddressStateHome", "lbl-State", nullptr, kPlain},
    {"AddressPostalCodeHome", "lbl-PostalCode", nullptr, kPlain},
    {"AddressCountryHome", "lbl-Country", nullptr, kPlain},
    {"AddressPostOfficeBoxHome", "lbl-PostOfficeBox", nullptr, kPlain},
};

const SSectionRow kWorkRows[] = {
    {"PhoneWork", "lbl-Phone", nullptr, kCallto},
    {"EmailWork", "lbl-Email", nullptr, kMailto},
    {"FaxWork", "lbl-Fax", nullptr, kCallto},
    {"WWWPageWork", nullptr, "www", kWeb},
    {"CompanyName", "lbl-CompanyName", nullptr, kPlain},
    {"JobTitle", "lbl-JobTitle", nullptr, kPlain},
    {"Department", "lbl-Department", nullptr, kPlain},
    {"AssistantName", "lbl-AssistantName", nullptr, kPlain},
    {"AssistantTelephoneNumber", "lbl-AssistantTelephoneNumber", nullptr, kPlain},
    {"AddressStreetWork", "lbl-Street", nullptr, kPlain},
    {"AddressCityWork", "lbl-City", nullptr, kPlain},
    {"AddressStateWork", "lbl-State", nullptr, kPlain},
    {"AddressPostalCodeWork", "lbl-PostalCode", nullptr, kPlain},
    {"AddressCountryWork", "lbl-Country", nullptr, kPlain},
    {"AddressPostOfficeBoxWork", "lbl-PostOfficeBox", nullptr, kPlain},
};

template <size_t N>
std::string SectionRows(const CTcpDataTreeItem& oFields, const SSectionRow (&rows)[N])
{
    std::string s;
    for (const SSectionRow& r : rows) {
        // Values are escaped before the emptiness test, so a field holding only characters that
        // escape to nothing would also be skipped.
        const std::string sValue = CvhHtmlContent::Escape(Field(oFields, r.szField));
        if (sValue.empty())
            continue;
        std::string sContent;
        switch (r.nContent) {
            case kPlain:
                sContent = sValue;
                break;
            case kCallto:
                sContent = LinkTo("callto:", sValue);
                break;
            case kMailto:
                sContent = LinkTo("mailto:", sValue);
                break;
            case kWeb:
                sContent = LinkTo("", sValue);
                break;
        }
        s += "<tr BGCOLOR=\"#f2fef1\"><td width=\"20%\" BGCOLOR=\"#f3f3f3\"  nowrap>";
        // A caption key is translated through g_f_TextUtf8. Otherwise the literal caption, here
        // "www", is used.
        s += r.szCaptionKey ? Text(r.szCaptionKey) : std::string(r.szCaption);
        s += "</td><td>" + sContent + "</td></tr>";
    }
    return s;
}

// --- cards and access records -------------------------------------------------------

std::string CopyRow(const std::string& sCaption, const std::string& sShown,
                    const std::string& sCopied)
{
    // The href carries the value to copy and HandleLink strips the "copy:" prefix. When the copied
    // value is empty, the link text is empty too, so no copy link is visible.
    return "<tr BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\">" + sCaption + "</th><td>" + sShown +
           "</td><td><a href=\"copy:" + sCopied + "\">" +
           (sCopied.empty() ? std::string() : Text("mnu-copy")) + "</a></tr>";
}

std::string Hidden(const std::string& sSecret)
{
    // Always six asterisks, whatever the secret's length. An empty secret shows nothing.
    return sSecret.empty() ? std::string() : std::string("******");
}

// Letters of every script count, whatever the locale of the process.
bool IsAlnum(wxUniChar c)
{
    // ICU classifies the code point, so for example Cyrillic or Greek letters count as word
    // characters in MarkSearchWords.
    return u_isalnum(static_cast<UChar32>(c.GetValue())) != 0;
}

UChar32 LowerChar(wxUniChar c)
{
    return u_tolower(static_cast<UChar32>(c.GetValue()));
}

}  // namespace

// --- the window -----------------------------------------------------------------------

CvhHtmlContent::CvhHtmlContent(wxWindow* pParent, const wxString& sName)
    : CqpHtml(pParent, wxID_ANY, sName)
{
}

void CvhHtmlContent::ShowRecord(const CTcpDataTreeItem* pRecord)
{
    // Only the pointer is kept. The record must outlive its use by GetHtmlForSave and
    // GetPageTitle, or be replaced through ShowRecord.
    m_pRecord = pRecord;
    if (!pRecord || !pRecord->FindChild("Row")) {
        SetPage("<html><body></body></html>");
        return;
    }
    // The page background follows the system window colour, passed as an HTML colour such as
    // "#ffffff".
    const wxColour oBack = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    SetPage(
        wxString::FromUTF8(MakePage(*pRecord, oBack.GetAsString(wxC2S_HTML_SYNTAX).ToStdString())));
}

wxString CvhHtmlContent::GetHtmlForSave() const
{
    // With no record shown, the source is saved as it is, without any picture inlining.
    if (!m_pRecord)
        return GetSource();
    return wxString::FromUTF8(HtmlForSave(GetSource().ToStdString(wxConvUTF8), *m_pRecord));
}

wxString CvhHtmlContent::GetPageTitle() const
{
    const CTcpDataTreeItem* pRow = m_pRecord ? m_pRecord->FindChild("Row") : nullptr;
    // The title comes from the record's row_header and falls back to the base title when no row is
    // shown.
    return pRow ? wxString::FromUTF8(pRow->GetChildText("row_header")) : CqpHtml::GetPageTitle();
}

bool CvhHtmlContent::HandleLink(const wxString& sLink)
{
    // The view hands over attribute values with their entities already decoded: decoding
    // again would change a value that itself reads like an entity ("a&amp;b").
    wxString sRest;
    // An empty value is a link to nothing: it never goes out to the desktop either.
    if (sLink.StartsWith("copy:", &sRest)) {
        if (!sRest.empty())
            vhCopySecret(sRest);
        return true;
    }
    if (sLink.StartsWith("category-guid:", &sRest)) {
        if (!sRest.empty()) {
            // The guid goes out as the event string and is processed synchronously by this
            // window's handler chain.
            wxCommandEvent evt(vhEVT_CATEGORY_SELECT, GetId());
            evt.SetEventObject(this);
            evt.SetString(sRest);
            GetEventHandler()->ProcessEvent(evt);
        }
        return true;
    }
    // False leaves every other link, such as the URL row's address, to the caller.
    return false;
}

// --- the page -------------------------------------------------------------------------

std::string CvhHtmlContent::Escape(const std::string& sText)
{
    // Values also stand in single-quoted link addresses; a saved page is opened in a
    // browser, where a quote would end the address and start an attribute.
    return g_f_EscapeHtml(sText, true);
}

std::string CvhHtmlContent::LongDate(const std::string& sDate)
{
    wxDateTime oDate;
    const wxString s = wxString::FromUTF8(sDate);
    wxString::const_iterator itEnd;
    // The whole text must be exactly "%Y-%m-%d". A value with anything after the date fails the
    // itEnd test and is shown escaped as stored.
    if (!oDate.ParseFormat(s, "%Y-%m-%d", wxDateTime(time_t(0)), &itEnd) || itEnd != s.end())
        return Escape(sDate);
    // The locale's long date format is used, or "%x" when the locale gives none.
    wxString sFormat = wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT);
    if (sFormat.empty())
        sFormat = "%x";
    return Escape(oDate.Format(sFormat).ToStdString(wxConvUTF8));
}

std::string CvhHtmlContent::MakeContactPart(const CTcpDataTreeItem& oFields)
{
    const std::string sPicture = StorePicture(oFields);
    std::string s = "<table border=0 width=100%>";
    s += "<tr><td width=1% valign=\"top\"><img border=\"1\" src=\"memory:";
    s += sPicture;
    s += "\" ALIGN=\"left\" ></td><td valign=top>";
    s += "<table border=0 width=\"100%\">";

    const auto value = [&](const char* szField) { return Escape(Field(oFields, szField)); };
    std::string v;
    // First name is written before the loop because its cell carries the 1% width that sizes the
    // caption column.
    if (!(v = value("FirstName")).empty())
        s +=
            "<tr><td width=\"1%\"><b>" + Text("lbl-FirstName") + "</b></td><td>" + v + "</td></tr>";
    for (const auto& f :
         {std::make_pair("MiddleName", "lbl-MiddleName"),
          std::make_pair("LastName", "lbl-LastName"), std::make_pair("NickName", "lbl-NickName")}) {
        if (!(v = value(f.first)).empty())
            s += "<tr><td><b>" + Text(f.second) + "</b></td><td>" + v + "</td></tr>";
    }
    if (!(v = value("PhoneMobil")).empty())
        s += "<tr><td width=\"1%\" nowrap><b>" + Text("lbl-PhoneMobil") + "</b></td><td>" +
             LinkTo("callto:", v) + "</td></tr>";
    if (!(v = value("Phone")).empty())
        s += "<tr><td width=\"1%\"  ><b>" + Text("lbl-Phone") + "</b></td><td>" +
             LinkTo("callto:", v) + "</td></tr>";
    if (!(v = value("Email")).empty())
        s += "<tr><td width=\"1%\"   ><b>Email</b></td><td>" + LinkTo("mailto:", v) + "</td></tr>";
    // The birthday is read unescaped because LongDate escapes whatever it returns.
    const std::string sBirthday = Field(oFields, "birthday");
    if (!sBirthday.empty())
        s += "<tr><td width=\"1%\"  nowrap ><b>" + Text("lbl-Birthday") + "</b></td><td>" +
             LongDate(sBirthday) + "</td></tr>";
    s += "</table>";
    s += "</td></tr></table><br><br>";

    const std::string sHome = SectionRows(oFields, kHomeRows);
    if (!sHome.empty())
        s += "<b> " + Text("lbl-ContactHome") + "</b><table border=0  width=\"99%\">" + sHome +
             "</table><br><br>";
    const std::string sWork = SectionRows(oFields, kWorkRows);
    if (!sWork.empty())
        s += "<b> " + Text("lbl-ContactWork") + "</b><table border=0  width=\"99%\">" + sWork +
             "</table>";
    return s;
}

std::string CvhHtmlContent::MakeCardPart(const CTcpDataTreeItem& oFields)
{
    const auto value = [&](const char* szField) { return Escape(Field(oFields, szField)); };
    // A second card-number row shows the digits with dashes removed, for example "1234-5678"
    // becomes "12345678", and copies them that way.
    std::string sDigits = Field(oFields, "CardNum");
    Strata::ReplaceAll(sDigits, "-", "");
    sDigits = Escape(sDigits);
    const std::string sPin = value("PinCod");

    std::string s = "<table border=\"0\">";
    s += CopyRow(Text("lbl-CardType"), value("CardType"), value("CardType"));
    s += CopyRow(Text("lbl-CardNum"), value("CardNum"), value("CardNum"));
    s += CopyRow(Text("lbl-CardNum"), sDigits, sDigits);
    s += CopyRow(Text("lbl-Puk"), value("Puk"), value("Puk"));
    s += CopyRow(Text("lbl-OwnerName"), value("OwnerName"), value("OwnerName"));
    s += CopyRow(Text("lbl-Valid"), value("Valid"), value("Valid"));
    // The PIN is shown masked, but its copy link still carries the real value.
    s += CopyRow(Text("lbl-PinCod"), Hidden(sPin), sPin);
    s += "</table>";
    return s;
}

std::string CvhHtmlContent::MakeUrlPart(const CTcpDataTreeItem& oFields)
{
    const auto value = [&](const char* szField) { return Escape(Field(oFields, szField)); };
    const std::string sProtocol = value("protocol");
    const std::string sHost = value("host");
    const std::string sPort = value("port");
    const std::string sPasswd = value("passwd");
    std::string sAddress;
    if (!sProtocol.empty())
        sAddress = sProtocol + "://";
    sAddress += sHost;
    if (!sPort.empty())
        sAddress += ":" + sPort;
    const auto linkText = [](const std::string& sValue) {
        return sValue.empty() ? std::string() : Text("mnu-copy");
    };

    std::string s = "<table border=\"0\">";
    // The URL row's link uses the address itself as its href, so HandleLink returns false for it
    // and leaves it to the base view.
    s += "<tr  BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\" width=10%>URL</th><td><a href=\"";
    s += sAddress + "\">" + sAddress + "</a>";
    s += "</td><td  width=10%><a href=\"copy:" + sAddress + "\">" + linkText(sAddress) +
         "</a></td></tr>";
    s += "<tr  BGCOLOR=#f2fef1><th BGCOLOR=\"#f3f3f3\" width=10%>Host</th><td>";
    s += sHost + "</td><td  width=10%><a href=\"copy:" + sHost + "\">" + linkText(sHost) +
         "</a></td></tr>";
    s += CopyRow(Text("lbl-port"), sPort, sPort);
    s += CopyRow(Text("lbl-Login"), value("login"), value("login"));
    s += CopyRow(Text("lbl-Passwd"), Hidden(sPasswd), sPasswd);
    s += "</table>";
    return s;
}

std::string CvhHtmlContent::LinkNote(const std::string& sEscapedNote)
{
    static const wxRegEx s_re("((https?://|www.)+|(\\S+@)+)+(\\S+\\.[a-z]{2,6})(\\S*)",
                              wxRE_EXTENDED);
    const wxString sNote = wxString::FromUTF8(sEscapedNote);
    wxString sOut;
    size_t nPos = 0;
    // At most kMaxNoteLinks addresses are linked. Any text after the last one is copied unlinked.
    for (int n = 0; n < kMaxNoteLinks && nPos < sNote.length(); ++n) {
        // Matching the rest of the text; a match never starts a line of its own.
        const wxString sRest = sNote.Mid(nPos);
        size_t nStart = 0, nLen = 0;
        // A zero-length match stops the loop, because nPos would not advance.
        if (!s_re.Matches(sRest, nPos ? wxRE_NOTBOL : 0) || !s_re.GetMatch(&nStart, &nLen) ||
            nLen == 0)
            break;
        const wxString m = sRest.Mid(nStart, nLen);
        sOut += sRest.Left(nStart);
        sOut += "<a href=\"";
        if (m.Find('@') != wxNOT_FOUND)
            sOut += "mailto:";
        sOut += m + "\">" + m + "</a>";
        // nPos moves past the match, so the next search starts in the text after this link.
        nPos += nStart + nLen;
    }
    sOut += sNote.Mid(nPos);
    return sOut.ToStdString(wxConvUTF8);
}

std::string CvhHtmlContent::MarkSearchWords(const std::string& sPage, const std::string& sSearchKey)
{
    const wxString sIn = wxString::FromUTF8(sPage);
    const wxString sKey = wxString::FromUTF8(sSearchKey);
    const size_t nKey = sKey.length();
    const size_t nLen = sIn.length();
    wxString sOut;
    sOut.reserve(nLen + nLen / 8);

    bool bInTag = false;
    bool bInEntity = false;
    bool bInTitle = false;  // the title is plain text wherever it is shown
    bool bLineStart = true;
    bool bMarkOpen = false;
    size_t nMarkEnd = 0;
    wxUniChar cPrev = ' ';
    // The loop walks the page character by character, tracking whether it is inside a tag, an
    // entity or the title. A match can start only outside all three and only after a
    // non-alphanumeric character. For example, with the key "ab", " ab" is marked but "cab" is
    // not, and "abc" gets its "ab" marked.
    for (size_t i = 0; i < nLen; ++i) {
        const wxUniChar c = sIn[i];
        if (c == '<') {
            bInTag = true;
            bInEntity = false;
            // Seven characters are enough to tell "<title" from "</title".
            const wxString sTag = sIn.Mid(i, 7).Lower();
            if (sTag.StartsWith("<title"))
                bInTitle = true;
            else if (sTag.StartsWith("</title"))
                bInTitle = false;
        }
        // The test `!bMarkOpen` stops marks from nesting or overlapping. A match is also looked
        // for only where the whole key fits before the end of the page.
        if (!bInTag && !bInEntity && !bInTitle && !bMarkOpen && nKey > 0 && !IsAlnum(cPrev) &&
            i + nKey <= nLen) {
            bool bMatch = true;
            for (size_t k = 0; k < nKey && bMatch; ++k) {
                const wxUniChar ck = sIn[i + k];
                // A mark never cuts a tag or an entity in two.
                bMatch = ck != '<' && ck != '>' && ck != '&' && LowerChar(ck) == LowerChar(sKey[k]);
            }
            if (bMatch) {
                sOut += kMarkOpen;
                bMarkOpen = true;
                // nMarkEnd is the index of the last matched character. The mark is closed right
                // after that character is copied.
                nMarkEnd = i + nKey - 1;
            }
        }
        // Outside tags a newline gets a "<br>" written before it, so line breaks in the text show
        // in the page.
        if (!bInTag && c == '\n')
            sOut += "<br>\n";
        // Spaces at the start of a line outside tags become non-breaking spaces, so indentation is
        // kept.
        if (!bInTag && bLineStart && c == ' ')
            sOut += "&nbsp;";
        else
            sOut += c;

        // A line start lasts until the first character that is not a space, tab or carriage
        // return.
        if (c == '\n')
            bLineStart = true;
        else if (c != ' ' && c != '\t' && c != '\r')
            bLineStart = false;
        if (bMarkOpen && i == nMarkEnd) {
            sOut += kMarkClose;
            bMarkOpen = false;
        }
        // An entity starts at '&'. It ends at ';' or at any character that is neither alphanumeric
        // nor '#'.
        if (!bInTag && c == '&')
            bInEntity = true;
        else if (bInEntity && (c == ';' || !(IsAlnum(c) || c == '#')))
            bInEntity = false;
        if (c == '>')
            bInTag = false;
        cPrev = c;
    }
    return sOut.ToStdString(wxConvUTF8);
}

std::string CvhHtmlContent::MakePage(const CTcpDataTreeItem& oRecord,
                                     const std::string& sBackground)
{
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        return "<html><body></body></html>";
    const CTcpDataTreeItem* pFields = pRow->FindChild("row_data_tree");
    CTcpDataTreeItem oNoFields;
    oNoFields.SetName("row_data_tree");
    const CTcpDataTreeItem& oFields = pFields ? *pFields : oNoFields;

    const std::string sHeader = Escape(pRow->GetChildText("row_header"));
    std::string s = "<html>";
    s += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    s += "<title>" + sHeader + "</title>";
    s += "<body bgcolor='" + sBackground + "'>";

    std::string sCategories;
    if (const CTcpDataTreeItem* pCats = oFields.FindChild("categorys")) {
        for (const CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext()) {
            // Each child's name is looked up as a category. Several paths are joined with "<br>"
            // in the order they appear.
            const std::string sPath = GetCategoryPath(p->GetName(), true);
            if (sPath.empty())
                continue;  // a deleted category
            if (!sCategories.empty())
                sCategories += "<br>";
            sCategories += sPath;
        }
    }
    if (!sCategories.empty())
        s += "<font size=-1>" + sCategories + "</font><hr>";

    s += "<b>" + sHeader + "</b><br>";
    const std::string sType = pRow->GetChildText("row_type_name");
    std::string sPart;
    if (sType == "Contact")
        sPart = MakeContactPart(oFields);
    else if (sType == "Url")
        sPart = MakeUrlPart(oFields);
    else if (sType == "Ccard")
        sPart = MakeCardPart(oFields);
    // Other row types get no type part, only the header, the categories and the note.
    if (sType == "Contact" || sType == "Url" || sType == "Ccard")
        s += "<br>" + sPart + " <br>";
    // The note is escaped before LinkNote adds its anchors, so only the anchors the code writes
    // are live markup.
    s += "<br>" + LinkNote(Escape(oFields.GetChildText("note"))) + " <br>";
    s += "</body></html>";
    // The highlight is applied to the finished page, using the record's own "SearchKey" child.
    return MarkSearchWords(s, oRecord.GetChildText("SearchKey"));
}

std::string CvhHtmlContent::HtmlForSave(const std::string& sSource, const CTcpDataTreeItem& oRecord)
{
    static const wxRegEx s_reImg("<img[^>]+>", wxRE_EXTENDED);
    const wxString sPage = wxString::FromUTF8(sSource);
    // A page without an <img> tag is returned unchanged.
    if (!s_reImg.Matches(sPage))
        return sSource;
    const std::string sTag = s_reImg.GetMatch(sPage).ToStdString(wxConvUTF8);
    std::string sInline;
    // With no usable photo the replacement is empty, so the memory picture is removed from the
    // saved page instead of being left broken.
    if (const CTcpDataTreeItem* pPhoto = PhotoItem(oRecord))
        sInline =
            "<img src=\"data:image/jpeg;base64," +
            Strata::Base64Encode(pPhoto->GetData(), static_cast<size_t>(pPhoto->GetDataLen())) +
            "\" />";
    std::string sOut = sSource;
    // Only the first <img> tag is taken as the pattern, but every exact copy of it in the page is
    // replaced.
    Strata::ReplaceAll(sOut, sTag, sInline);
    return sOut;
}
