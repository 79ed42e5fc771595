/*
 * Converts between GData contact entries and the program's row trees. ReadFeed loads an answer
 * into a tree, and EntryToRow maps one entry's name, phones, e-mails, addresses, birthday and note
 * into a row's field tree using the relation tables, where the first value of a field wins. For
 * the other direction, BatchHead, any number of BatchEntry strings and BatchTail are joined into a
 * batch feed. Every text and attribute value written goes through g_f_Google_Escape, and Time
 * turns the feed's timestamps into the stored form.
 */
#include "sync/vhGoogleFeed.h"

#include <cstring>

#include "store/vhCategories.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
bool Contains(const std::string& s, const char* szPart)
{
    return s.find(szPart) != std::string::npos;
}

// The relations of phone numbers, tried in this order ("work_fax" before "work").
struct SPhoneRel {
    const char* szRel;
    const char* szField;
};
// The order matters because relations are matched by substring: "...#work_fax" also contains
// "work", so the fax relations have to be tried before "work" and "home".
const SPhoneRel kPhoneRels[] = {
    {"work_fax", "FaxWork"}, {"assistant", "AssistantTelephoneNumber"},
    {"home_fax", "FaxHome"}, {"mobile", "PhoneMobil"},
    {"work", "PhoneWork"},   {"home", "PhoneHome"},
    {"main", "Phone"},
};

// The fields sent as phone numbers and e-mails, with the relation each is sent under.
const SPhoneRel kSentPhones[] = {
    {"#main", "Phone"},
    {"#home", "PhoneHome"},
    {"#work", "PhoneWork"},
    {"#mobile", "PhoneMobil"},
    {"#home_fax", "FaxHome"},
    {"#work_fax", "FaxWork"},
    {"#assistant", "AssistantTelephoneNumber"},
};
// The plain Email field is sent under "#other", while reading takes only relations containing
// "work" or "home".
const SPhoneRel kSentEmails[] = {
    {"#other", "Email"}, {"#work", "EmailWork"}, {"#home", "EmailHome"}};

// The row field prefix of each address element; reading appends "Work" or "Home", as in
// "AddressCityWork".
const char* const kAddressParts[][2] = {
    {"gd:city", "AddressCity"},       {"gd:street", "AddressStreet"},
    {"gd:region", "AddressState"},    {"gd:postcode", "AddressPostalCode"},
    {"gd:country", "AddressCountry"}, {"gd:pobox", "AddressPostOfficeBox"},
};

// The first value of a field wins: a second number of one kind does not replace it.
CTcpDataTreeItem* AddField(CTcpDataTreeItem& oTree, const std::string& sName,
                           const std::string& sValue)
{
    // Returns the existing child unchanged, so the caller's CopyPrimary writes a later element's
    // primary flag onto that first field.
    if (CTcpDataTreeItem* p = oTree.FindChild(sName))
        return p;
    return oTree.AddChild(sName, sValue);
}

void CopyPrimary(const CTcpDataTreeItem& oFrom, CTcpDataTreeItem* pTo)
{
    if (oFrom.FindAttr("primary"))
        pTo->SetAttr("primary", oFrom.GetAttr("primary"));
}

// Only the text is escaped; element names are literals of this file.
void Element(std::string& s, const char* szName, const std::string& sText)
{
    s += '<';
    s += szName;
    s += '>';
    s += g_f_Google_Escape(sText);
    s += "</";
    s += szName;
    s += ">\n";
}

void Attr(std::string& s, const char* szName, const std::string& sValue)
{
    s += ' ';
    s += szName;
    s += "=\"";
    s += g_f_Google_Escape(sValue);
    s += '"';
}

// Gives " primary=\"...\"" when the field carries that attribute, else an empty string.
std::string PrimaryAttr(const CTcpDataTreeItem& oField)
{
    std::string s;
    if (oField.FindAttr("primary"))
        Attr(s, "primary", oField.GetAttr("primary"));
    return s;
}
}  // namespace

// The five XML specials become entities, and newline, CR and tab become numeric references so that
// they survive in attribute values, where XML normalizes literal whitespace to spaces. Other bytes
// below 0x20 are dropped, and bytes from 0x80 up pass, so "a<b\x01" gives "a&lt;b".
std::string g_f_Google_Escape(const std::string& sText)
{
    std::string s;
    s.reserve(sText.size() + 16);
    for (const char ch : sText) {
        // Compared as unsigned: with a signed char, UTF-8 bytes such as 0xC3 would test below 0x20
        // and be dropped.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&':
                s += "&amp;";
                break;
            case '<':
                s += "&lt;";
                break;
            case '>':
                s += "&gt;";
                break;
            case '"':
                s += "&quot;";
                break;
            case '\'':
                s += "&apos;";
                break;
            case '\n':
                s += "&#10;";
                break;
            case '\r':
                s += "&#13;";
                break;
            case '\t':
                s += "&#9;";
                break;
            default:
                // Other control characters have no form in XML 1.0 at all.
                if (c >= 0x20)
                    s += ch;
        }
    }
    return s;
}

void g_f_Google_ReadFeed(const std::string& sXml, CTcpDataTreeItem& oOut)
{
    oOut.Clear();
    oOut.SetName("GoogleRet");
    oOut.LoadXml(sXml);
}

std::string g_f_Google_Time(const std::string& sUpdated)
{
    // Shorter input is taken whole, and the "T" is replaced only past ten characters: "2013-02-08"
    // stays as it is, and "" gives "".
    std::string s = sUpdated.substr(0, 19);
    if (s.size() > 10 && s[10] == 'T')
        s[10] = ' ';
    return s;
}

const CTcpDataTreeItem* g_f_Google_PhotoLink(const CTcpDataTreeItem& oEntry)
{
    // Returns a pointer into oEntry for the first "link" sibling with the photo relation, valid
    // while the entry lives.
    for (const CTcpDataTreeItem* p = oEntry.FindChild("link"); p; p = p->FindNext("link"))
        if (p->GetAttr("rel") == vhGoogle::kPhotoRel)
            return p;
    return nullptr;
}

void g_f_Google_EntryToRow(const CTcpDataTreeItem& oEntry, CTcpDataTreeItem& oRow)
{
    oRow.Clear();
    oRow.SetName("Row");
    const std::string sTime = g_f_Google_Time(oEntry.GetChildText("updated"));
    oRow.SetChildText("row_type_name", "Contact");
    oRow.SetChildText("last_update", sTime);
    oRow.SetChildText("row_created", sTime);
    // Any gd:deleted element marks the row deleted, whatever it holds.
    oRow.SetChildText("is_deleted", oEntry.FindChild("gd:deleted") ? "1" : "0");
    oRow.SetChildText("sha1", "1");

    CTcpDataTreeItem* pTree = oRow.AddChild("row_data_tree");
    pTree->SetChildText("google-id", oEntry.GetChildText("id"));
    std::string sHeader;
    // gd:fullName becomes the header, and the parts become FirstName, LastName and MiddleName.
    if (const CTcpDataTreeItem* pName = oEntry.FindChild("gd:name")) {
        sHeader = pName->GetChildText("gd:fullName");
        const char* const kParts[][2] = {{"gd:givenName", "FirstName"},
                                         {"gd:familyName", "LastName"},
                                         {"gd:additionalName", "MiddleName"}};
        for (const auto& part : kParts)
            if (const CTcpDataTreeItem* p = pName->FindChild(part[0]))
                AddField(*pTree, part[1], p->GetText());
    }
    // A missing gd:name or an empty fullName both give "No Name", written to the row and to its
    // field tree.
    if (sHeader.empty())
        sHeader = "No Name";
    oRow.SetChildText("row_header", sHeader);
    pTree->SetChildText("row_header", sHeader);

    // The note starts from the entry's content, and labelled numbers and addresses are appended as
    // lines after it.
    std::string sNote = oEntry.GetChildText("content");
    for (const CTcpDataTreeItem* p = oEntry.FindChild("gd:phoneNumber"); p;
         p = p->FindNext("gd:phoneNumber")) {
        const std::string sRel = p->GetAttr("rel");
        // The absence of rel is told by FindAttr, not by empty text: rel="" goes to the table and
        // matches nothing, so that number is dropped.
        if (!p->FindAttr("rel")) {
            const std::string sLabel = p->GetAttr("label");
            // A label containing "grandcentral" fills GoogleVoice, and any other label adds
            // "\nTel. label: number" to the note. With neither a rel nor a label, the number is
            // dropped.
            if (Contains(sLabel, "grandcentral"))
                AddField(*pTree, "GoogleVoice", p->GetText());
            else if (!sLabel.empty())
                sNote += "\nTel. " + sLabel + ": " + p->GetText();
            continue;
        }
        // "...#work_fax" hits the first entry and gives FaxWork; "...#work_mobile" hits "mobile"
        // before "work" and gives PhoneMobil; "...#other" matches nothing and is dropped.
        for (const SPhoneRel& r : kPhoneRels) {
            if (Contains(sRel, r.szRel)) {
                CopyPrimary(*p, AddField(*pTree, r.szField, p->GetText()));
                break;
            }
        }
    }
    for (const CTcpDataTreeItem* p = oEntry.FindChild("gd:email"); p; p = p->FindNext("gd:email")) {
        const std::string sAddress = p->GetAttr("address");
        if (!p->FindAttr("rel")) {
            const std::string sLabel = p->GetAttr("label");
            if (!sLabel.empty())
                sNote += "\nEmail - " + sLabel + ": " + sAddress;
            continue;
        }
        const std::string sRel = p->GetAttr("rel");
        // Relations containing neither "work" nor "home", such as "#other", are dropped.
        const char* szField = Contains(sRel, "work")   ? "EmailWork"
                              : Contains(sRel, "home") ? "EmailHome"
                                                       : nullptr;
        if (szField)
            CopyPrimary(*p, AddField(*pTree, szField, sAddress));
    }
    for (const CTcpDataTreeItem* p = oEntry.FindChild("gd:structuredPostalAddress"); p;
         p = p->FindNext("gd:structuredPostalAddress")) {
        const std::string sRel = p->GetAttr("rel");
        // Only work and home addresses are read, and each part present becomes a suffixed field:
        // gd:city in a home address fills AddressCityHome.
        const char* szSuffix = Contains(sRel, "work")   ? "Work"
                               : Contains(sRel, "home") ? "Home"
                                                        : nullptr;
        if (!szSuffix)
            continue;
        for (const auto& part : kAddressParts)
            if (const CTcpDataTreeItem* pPart = p->FindChild(part[0]))
                AddField(*pTree, std::string(part[1]) + szSuffix, pPart->GetText());
    }
    // The "when" attribute is taken without checking its form.
    if (const CTcpDataTreeItem* p = oEntry.FindChild("gContact:birthday"))
        AddField(*pTree, "birthday", p->GetAttr("when"));
    if (!sNote.empty())
        pTree->SetChildText("note", sNote);

    // Both category keys are reached under "categorys", which files the row under the sync and
    // Google categories.
    CTcpDataTreeItem* pCats = pTree->GetChild("categorys");
    pCats->GetChild(g_szCategorySyncKey);
    pCats->GetChild(g_szCategoryGoogleKey);
}

std::string g_f_Google_BatchHead()
{
    // The namespace values pass through Attr and are escaped like any value; BatchTail closes this
    // element.
    std::string s = "<feed";
    Attr(s, "xmlns", vhGoogle::kAtomNs);
    Attr(s, "xmlns:gContact", vhGoogle::kContactNs);
    Attr(s, "xmlns:gd", vhGoogle::kGdNs);
    Attr(s, "xmlns:batch", vhGoogle::kBatchNs);
    s += ">\n";
    return s;
}

std::string g_f_Google_BatchTail()
{
    return "</feed>\n";
}

std::string g_f_Google_BatchEntry(const std::string& sOperation, const std::string& sId,
                                  const CTcpDataTreeItem& oFields, const std::string& sGuid,
                                  const std::string& sAccount, const std::string& sContactsUrl)
{
    // batch:id holds the operation name itself, so all entries of one operation carry the same
    // batch:id.
    std::string s = "<entry>\n";
    Element(s, "batch:id", sOperation);
    s += "<batch:operation";
    Attr(s, "type", sOperation);
    s += "/>\n";
    if (!sId.empty())
        Element(s, "id", sId);

    // gd:name is always written with all four elements, which are empty when a field is missing,
    // unlike e-mails and phones.
    s += "<gd:name>\n";
    Element(s, "gd:fullName", oFields.GetChildText("row_header"));
    const char* const kParts[][2] = {{"FirstName", "gd:givenName"},
                                     {"LastName", "gd:familyName"},
                                     {"MiddleName", "gd:additionalName"}};
    for (const auto& part : kParts)
        Element(s, part[1], oFields.GetChildText(part[0]));
    s += "</gd:name>\n";

    // E-mails are written before phones, and missing or empty fields are skipped.
    for (const SPhoneRel& r : kSentEmails) {
        const CTcpDataTreeItem* p = oFields.FindChild(r.szField);
        if (!p || p->GetText().empty())
            continue;
        s += "<gd:email";
        Attr(s, "rel", std::string(vhGoogle::kGdNs) + r.szRel);
        Attr(s, "address", p->GetText());
        s += PrimaryAttr(*p);
        s += "/>\n";
    }
    for (const SPhoneRel& r : kSentPhones) {
        const CTcpDataTreeItem* p = oFields.FindChild(r.szField);
        if (!p || p->GetText().empty())
            continue;
        s += "<gd:phoneNumber";
        Attr(s, "rel", std::string(vhGoogle::kGdNs) + r.szRel);
        s += PrimaryAttr(*p);
        s += '>';
        s += g_f_Google_Escape(p->GetText());
        s += "</gd:phoneNumber>\n";
    }
    const std::string sBirthday = oFields.GetChildText("birthday");
    if (!sBirthday.empty()) {
        s += "<gContact:birthday";
        Attr(s, "when", sBirthday);
        s += "/>\n";
    }
    // The content element is always written, and an empty note gives an empty element.
    s += "<content";
    Attr(s, "type", "text");
    s += '>';
    s += g_f_Google_Escape(oFields.GetChildText("note"));
    s += "</content>\n";
    s += "<category";
    Attr(s, "scheme", vhGoogle::kKindScheme);
    Attr(s, "term", vhGoogle::kContactKind);
    s += "/>\n";
    s += "<gContact:groupMembershipInfo";
    Attr(s, "deleted", "false");
    Attr(s, "href", sContactsUrl + "/m8/feeds/groups/" + sAccount + "/base/6");
    s += "/>\n";
    s += "<gd:extendedProperty";
    Attr(s, "name", vhGoogle::kGuidProperty);
    Attr(s, "value", sGuid);
    s += "/>\n";
    s += "</entry>\n";
    return s;
}
