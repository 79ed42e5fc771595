/*
 * Holds the four record types as static field tables and builds records in their in-memory tree
 * form. FindRowType and RowTypes read kTypes. MakeRowHeader and MakeNewRecord call RequireType
 * first, so an unknown name raises before anything is read or written. MakeNewRecord and
 * CloneRecord both stamp the "Row" table attributes, a fresh MakeGuid and an empty id.
 * SetRowHeader keeps the header in "Row" and in the field tree equal. MakeGuid serialises callers
 * on a mutex and never returns the same text twice in one run.
 */
#include "store/vhRecordTypes.h"

#include <mutex>
#include <set>

#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
// The text raised for a type name that is not in kTypes; the name itself is not appended.
const char* const kUnknownType = "Unknown Row Type ";

// A note's own fields: the header box first, then the note text.
const SvhRowField kNoteFields[] = {
    {"row_header", "lbl-row_header", nullptr, nullptr},
    {"note", "lbl-note", nullptr, nullptr},
};

// The address panels write their six fields after the other contact fields.
const SvhRowField kContactFields[] = {
    {"FirstName", "lbl-FirstName", nullptr, nullptr},
    {"MiddleName", "lbl-MiddleName", nullptr, nullptr},
    {"LastName", "lbl-LastName", nullptr, nullptr},
    {"NickName", "lbl-NickName", nullptr, nullptr},
    {"PhoneMobil", "lbl-PhoneMobil", nullptr, nullptr},
    {"Phone", "lbl-Phone", nullptr, nullptr},
    {"GoogleVoice", "lbl-GoogleVoice", nullptr, nullptr},
    {"Email", "lbl-Email", nullptr, nullptr},
    {"birthday", "lbl-Birthday", nullptr, nullptr},
    {"PhoneHome", "lbl-Phone", nullptr, nullptr},
    {"EmailHome", "lbl-Email", nullptr, nullptr},
    {"FaxHome", "lbl-Fax", nullptr, nullptr},
    {"WWWPageHome", "lbl-www", nullptr, nullptr},
    {"PhoneWork", "lbl-Phone", nullptr, nullptr},
    {"EmailWork", "lbl-Email", nullptr, nullptr},
    {"FaxWork", "lbl-Fax", nullptr, nullptr},
    {"WWWPageWork", "lbl-www", nullptr, nullptr},
    {"CompanyName", "lbl-CompanyName", nullptr, nullptr},
    {"JobTitle", "lbl-JobTitle", nullptr, nullptr},
    {"Department", "lbl-Department", nullptr, nullptr},
    {"AssistantName", "lbl-AssistantName", nullptr, nullptr},
    {"AssistantTelephoneNumber", "lbl-AssistantTelephoneNumber", nullptr, nullptr},
    {"AddressStreetHome", "lbl-Street", nullptr, nullptr},
    {"AddressCityHome", "lbl-City", nullptr, nullptr},
    {"AddressStateHome", "lbl-State", nullptr, nullptr},
    {"AddressPostalCodeHome", "lbl-PostalCode", nullptr, nullptr},
    {"AddressCountryHome", "lbl-Country", nullptr, nullptr},
    {"AddressPostOfficeBoxHome", "lbl-PostOfficeBox", nullptr, nullptr},
    {"AddressStreetWork", "lbl-Street", nullptr, nullptr},
    {"AddressCityWork", "lbl-City", nullptr, nullptr},
    {"AddressStateWork", "lbl-State", nullptr, nullptr},
    {"AddressPostalCodeWork", "lbl-PostalCode", nullptr, nullptr},
    {"AddressCountryWork", "lbl-Country", nullptr, nullptr},
    {"AddressPostOfficeBoxWork", "lbl-PostOfficeBox", nullptr, nullptr},
};

// "host" has no text key and is shown with the fixed caption "Host"; every other access field uses
// a key.
const SvhRowField kUrlFields[] = {
    {"protocol", "lbl-protocol", nullptr, nullptr},
    {"port", "lbl-port", nullptr, nullptr},
    {"host", nullptr, "Host", nullptr},
    {"login", "lbl-Login", nullptr, nullptr},
    {"passwd", "lbl-Passwd", nullptr, nullptr},
};

// Each "#" in a mask is one digit, so "####-####-####-####" takes sixteen digits in four groups
// and "##/####" two digits, then four.
const SvhRowField kCcardFields[] = {
    {"CardType", "lbl-CardType", nullptr, nullptr},
    {"CardNum", "lbl-CardNum", nullptr, "####-####-####-####"},
    {"Puk", "lbl-Puk", nullptr, "###"},
    {"OwnerName", "lbl-OwnerName", nullptr, nullptr},
    {"Valid", "lbl-Valid", nullptr, "##/####"},
    {"PinCod", "lbl-PinCod", nullptr, "####"},
};

// The element count of a fixed array, deduced at compile time, so that nFields in kTypes follows a
// table when a field is added or removed.
template <size_t N>
constexpr size_t Count(const SvhRowField (&)[N])
{
    return N;
}

// The order here is the order RowTypes hands out. A contact requires FirstName; the other three
// require the header box.
const SvhRowType kTypes[] = {
    {"Note", "NOTE", "mnu-new-note", "row_header", kNoteFields, Count(kNoteFields)},
    {"Contact", "CONTACT", "mnu-new-contact", "FirstName", kContactFields, Count(kContactFields)},
    {"Url", "INTERNET", "mnu-new-url", "row_header", kUrlFields, Count(kUrlFields)},
    {"Ccard", "VISA", "mnu-new-ccard", "row_header", kCcardFields, Count(kCcardFields)},
};

// FindRowType that raises kUnknownType instead of returning null.
const SvhRowType& RequireType(const std::string& sTypeName)
{
    const SvhRowType* p = FindRowType(sTypeName);
    if (!p)
        throw vhExStd(kUnknownType);
    return *p;
}

// The record's "Row", added empty when the record has none, so callers never get null.
CTcpDataTreeItem* RequireRow(CTcpDataTreeItem& oRecord)
{
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    return pRow ? pRow : oRecord.AddChild("Row");
}
}  // namespace

const SvhRowType* FindRowType(const std::string& sTypeName)
{
    // Exact, case-sensitive comparison: "note" matches no type.
    for (const SvhRowType& t : kTypes)
        if (sTypeName == t.szName)
            return &t;
    return nullptr;
}

const SvhRowType* RowTypes(size_t* pnCount)
{
    // pnCount may be null when only the array is wanted.
    if (pnCount)
        *pnCount = sizeof(kTypes) / sizeof(kTypes[0]);
    return kTypes;
}

std::string DefaultPort(const std::string& sProtocol)
{
    // The match is exact and case-sensitive, so "HTTP" gets an empty port. ssh and sftp share 22.
    static const struct {
        const char* szProtocol;
        const char* szPort;
    } kPorts[] = {{"http", "80"}, {"https", "443"}, {"ssh", "22"}, {"ftp", "21"}, {"sftp", "22"}};
    for (const auto& p : kPorts)
        if (sProtocol == p.szProtocol)
            return p.szPort;
    return std::string();
}

std::string MakeGuid()
{
    // Two identifiers of one millisecond differ only by the random number, which may
    // repeat; remembering the ones handed out in the current millisecond rules that out.
    static std::mutex s_mutex;
    static std::string s_sMillisecond;
    static std::set<std::string> s_issued;
    std::lock_guard<std::mutex> lock(s_mutex);
    for (;;) {
        std::string sId = Strata::UniqueId();
        // The millisecond part is everything before the last dot: "100.250.7" gives "100.250".
        const std::string sMs = sId.substr(0, sId.rfind('.'));
        // A new millisecond empties the set, so it only ever holds the identifiers of the current
        // millisecond.
        if (sMs != s_sMillisecond) {
            s_sMillisecond = sMs;
            s_issued.clear();
        }
        // insert fails for an identifier already handed out in this millisecond; the loop then
        // draws another.
        if (s_issued.insert(sId).second)
            return sId;
    }
}

std::string MakeRowHeader(const std::string& sTypeName, const CTcpDataTreeItem& oFields,
                          const std::string& sHeaderBox)
{
    // Called only to raise for an unknown type; the result is not used.
    RequireType(sTypeName);
    if (sTypeName == "Contact") {
        // Each part goes in as stored, untrimmed: "Ann", "" and "Lee" give "Ann  Lee".
        return oFields.GetChildText("FirstName") + " " + oFields.GetChildText("MiddleName") + " " +
               oFields.GetChildText("LastName");
    }
    if (sTypeName == "Note") {
        std::string s = sHeaderBox;
        Strata::Trim(s);
        return s;
    }
    // Url and Ccard keep the box exactly as typed, blanks included.
    return sHeaderBox;
}

void SetRowHeader(CTcpDataTreeItem& oRecord, const std::string& sHeader)
{
    // Written in both places so that the stored column and the field tree agree.
    CTcpDataTreeItem* pRow = RequireRow(oRecord);
    pRow->SetChildText("row_header", sHeader);
    pRow->GetChild("row_data_tree")->SetChildText("row_header", sHeader);
}

void MakeNewRecord(CTcpDataTreeItem& oRecord, const std::string& sTypeName,
                   const std::string& sCategoryKey)
{
    const SvhRowType& t = RequireType(sTypeName);
    // Everything oRecord held before is dropped, including any old fields.
    oRecord.Clear();
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    pRow->SetChildText("guid", MakeGuid());
    pRow->SetChildText("id", "");
    pRow->SetChildText("row_type_name", t.szName);
    CTcpDataTreeItem* pCats = pRow->AddChild("row_data_tree")->AddChild("categorys");
    // The root stands for all records and the trash is never a filing place.
    if (!sCategoryKey.empty() && sCategoryKey != "0" && sCategoryKey != "0-deleted")
        pCats->AddChild(sCategoryKey);
}

bool g_f_IsSyncLinkField(const std::string& sName)
{
    static const char* const kLinks[] = {"google-id", "outlook-id", "carddav-href", "carddav-etag",
                                         "carddav-synced"};
    for (const char* sz : kLinks)
        if (sName == sz)
            return true;
    return false;
}

void CloneRecord(const CTcpDataTreeItem& oStored, CTcpDataTreeItem& oClone)
{
    // Starts from a full copy; the lines below then overwrite or remove what must not carry over.
    oClone.CopyFrom(&oStored);
    CTcpDataTreeItem* pRow = RequireRow(oClone);
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    pRow->SetChildText("guid", MakeGuid());
    pRow->SetChildText("id", "");
    // The source's times, digest and packed fields are removed so that none of the source's values
    // stay in the copy.
    for (const char* szColumn : {"row_created", "last_update", "sha1", "row_data"})
        if (CTcpDataTreeItem* p = pRow->FindChild(szColumn))
            p->Remove();
    // A clone of a trashed or deleted record is live.
    pRow->SetChildText("is_deleted", "0");
    CTcpDataTreeItem* pFields = pRow->GetChild("row_data_tree");
    // pNext is read before Remove so that the walk can go on after p is taken out.
    for (CTcpDataTreeItem* p = pFields->GetFirstChild(); p;) {
        CTcpDataTreeItem* pNext = p->GetNext();
        if (g_f_IsSyncLinkField(p->GetName()))
            p->Remove();
        p = pNext;
    }
    // A new record's picture has never been sent anywhere.
    if (CTcpDataTreeItem* pPhoto = pFields->FindChild("photo"))
        pPhoto->SetAttr("google-etag", "");
    // The source's search entry is dropped along with the other stored parts.
    if (CTcpDataTreeItem* pKey = oClone.FindChild("SearchKey"))
        pKey->Remove();
    // The header is read from "Row" after the copy: "Bank" becomes the "lbl-clone" text, a blank,
    // then "Bank".
    SetRowHeader(oClone, g_f_TextUtf8("lbl-clone") + " " + pRow->GetChildText("row_header"));
}
