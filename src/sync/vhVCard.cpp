/*
 * Converts between vCard text and the field tree of a card. When reading, Unfold joins physical
 * lines into logical ones, and ParseLine splits each one into a name, parameters, types and a
 * decoded value. CCardReader then maps each property onto the "row_data_tree" child of a "Card"
 * item. It keeps the first property of each kind and collects unmapped or repeated lines,
 * verbatim, in the vcard-extra field. When writing, g_f_VCard_Write builds 3.0 or 4.0 text from
 * the same field names, folds lines at 75 octets and appends the extra lines after the mapped
 * ones, so properties the tree cannot hold survive a read and write. The kTextFields and kPhones
 * tables fix the field names both directions share.
 */
#include "sync/vhVCard.h"

#include <wx/strconv.h>
#include <wx/string.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

// The name of the field, under row_data_tree, that holds the unmapped property lines, each ended
// by CR LF.
const char* const g_szVCardExtraField = "vcard-extra";

namespace {

// The text fields a card maps, in the order they are written. The photo is binary and
// handled on its own.
const char* const kTextFields[] = {
    "FirstName",
    "MiddleName",
    "LastName",
    "NickName",
    "PhoneMobil",
    "Phone",
    "GoogleVoice",
    "Email",
    "birthday",
    "PhoneHome",
    "EmailHome",
    "FaxHome",
    "WWWPageHome",
    "PhoneWork",
    "EmailWork",
    "FaxWork",
    "WWWPageWork",
    "CompanyName",
    "JobTitle",
    "Department",
    "AssistantName",
    "AssistantTelephoneNumber",
    "AddressStreetHome",
    "AddressCityHome",
    "AddressStateHome",
    "AddressPostalCodeHome",
    "AddressCountryHome",
    "AddressPostOfficeBoxHome",
    "AddressStreetWork",
    "AddressCityWork",
    "AddressStateWork",
    "AddressPostalCodeWork",
    "AddressCountryWork",
    "AddressPostOfficeBoxWork",
    "note",
};

// The phone fields with the TYPE values that name them on output.
struct SPhone {
    // The field name under row_data_tree.
    const char* szField;
    // The comma-separated TYPE list written for that field.
    const char* szTypes;
};
// The order of this table is the order of the TEL lines on output. Reading does not use it:
// MapPhone picks the field from the types itself.
const SPhone kPhones[] = {
    {"PhoneMobil", "cell"},
    {"Phone", "voice"},
    {"PhoneHome", "home,voice"},
    {"PhoneWork", "work,voice"},
    {"FaxHome", "home,fax"},
    {"FaxWork", "work,fax"},
    {"GoogleVoice", "x-google-voice"},
    {"AssistantTelephoneNumber", "x-assistant"},
};

// Each char goes through unsigned char, because std::tolower with a negative char value (a UTF-8
// byte above 127) is undefined.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// One parsed logical line. The case of names and types is fixed here, so lookups must pass
// upper-case parameter names and lower-case types.
struct SProp {
    std::string sLine;                                         // unfolded, as received
    std::string sName;                                         // upper case, without its group
    std::vector<std::pair<std::string, std::string>> aParams;  // names upper case
    std::set<std::string> oTypes;                              // lower case
    std::string sValue;                                        // decoded, still escaped
    bool bBinary = false;                                      // sValue holds base64 bytes

    // Gives the first parameter of that name, or empty when there is none. The ENCODING that a
    // bare parameter adds is found this way too.
    std::string Param(const std::string& sParam) const
    {
        for (const auto& p : aParams)
            if (p.first == sParam)
                return p.second;
        return std::string();
    }
    bool Is(const char* szType) const { return oTypes.count(szType) != 0; }
};

// Physical lines into logical ones (CR LF, LF or CR end a line): a line that starts with a blank or
// tab continues the one before; a quoted-printable line that ends with "=" continues on the next.
std::vector<std::string> Unfold(const std::string& sRaw)
{
    // CR LF, LF and a lone CR all end a line.
    std::string sText = sRaw;
    // CR LF becomes a single break before the lone CRs are turned into breaks, so each line ending
    // counts once.
    Strata::ReplaceAll(sText, "\r\n", "\n");
    Strata::ReplaceChar(sText, '\r', '\n');
    // NUL has no place in a text format, and field texts end at it.
    sText.erase(std::remove(sText.begin(), sText.end(), '\0'), sText.end());
    std::vector<std::string> aLines;
    bool bSoftBreak = false;
    size_t nPos = 0;
    while (nPos < sText.size()) {
        size_t nEnd = sText.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = sText.size();
        std::string s = sText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        // A skipped blank line leaves bSoftBreak as it was, so a soft break still joins across it.
        if (s.empty())
            continue;  // blank lines mean nothing, not even the end of a folded line
        // Exactly one leading blank or tab is dropped. On the very first line there is nothing to
        // continue, so the line stands on its own.
        if ((s[0] == ' ' || s[0] == '\t') && !aLines.empty()) {
            aLines.back().append(s, 1, std::string::npos);
        } else if (bSoftBreak) {
            // The soft break's "=" is removed and the next physical line is joined on without a
            // blank.
            aLines.back().pop_back();  // the "="
            aLines.back() += s;
        } else {
            aLines.push_back(s);
        }
        // This is recomputed after every line. "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" followed by
        // "cd" becomes "NOTE;ENCODING=QUOTED-PRINTABLE:abcd". The test looks for QUOTED-PRINTABLE
        // only in the text before the first colon.
        const std::string& sLast = aLines.back();
        const size_t nColon = sLast.find(':');
        bSoftBreak = !sLast.empty() && sLast.back() == '=' && nColon != std::string::npos &&
                     Upper(sLast.substr(0, nColon)).find("QUOTED-PRINTABLE") != std::string::npos;
    }
    return aLines;
}

// Each "=" followed by two hex digits becomes one byte: "=C3=A9" gives two bytes. An "=" without
// two hex digits after it is kept as it is.
std::string DecodeQuotedPrintable(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '=' && i + 2 < s.size() && Strata::HexDigitValue(s[i + 1]) >= 0 &&
            Strata::HexDigitValue(s[i + 2]) >= 0) {
            sOut += static_cast<char>(Strata::HexDigitValue(s[i + 1]) * 16 +
                                      Strata::HexDigitValue(s[i + 2]));
            i += 2;
        } else {
            sOut += s[i];
        }
    }
    return sOut;
}

// Accepts the standard and the URL-safe alphabet and skips everything else, padding and line
// breaks included. Every 8 bits collected give one byte, and a trailing remainder below 8 bits is
// dropped: "TWE=" gives "Ma".
std::string DecodeBase64(const std::string& s)
{
    std::string sOut;
    unsigned nBits = 0;
    int nCount = 0;
    for (char c : s) {
        int n;
        if (c >= 'A' && c <= 'Z')
            n = c - 'A';
        else if (c >= 'a' && c <= 'z')
            n = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            n = c - '0' + 52;
        else if (c == '+' || c == '-')
            n = 62;
        else if (c == '/' || c == '_')
            n = 63;
        else
            continue;  // padding, blanks and anything else
        // Only the low 14 bits of nBits are ever read, so old bits shifted out of the unsigned
        // value do no harm.
        nBits = (nBits << 6) | static_cast<unsigned>(n);
        nCount += 6;
        if (nCount >= 8) {
            nCount -= 8;
            sOut += static_cast<char>((nBits >> nCount) & 0xFF);
        }
    }
    return sOut;
}

// Text in another character set into UTF-8; the bytes as they are when the set is
// unknown or the text does not convert.
std::string ToUtf8(const std::string& s, const std::string& sCharset)
{
    const std::string sSet = Lower(sCharset);
    // The comparison ignores case, but wxCSConv gets the name as written.
    if (sSet.empty() || sSet == "utf-8" || sSet == "utf8" || s.empty())
        return s;
    wxCSConv oConv(wxString::FromAscii(sCharset.c_str()));
    if (!oConv.IsOk())
        return s;
    const wxString w(s.data(), oConv, s.size());
    // For non-empty input, an empty result is taken as a failed conversion, and the raw bytes are
    // kept.
    if (w.empty())
        return s;
    const wxScopedCharBuffer b = w.utf8_str();
    return std::string(b.data(), b.length());
}

// The position of the first c outside double quotes, or npos.
size_t FindUnquoted(const std::string& s, char c, size_t nFrom = 0)
{
    // Each double quote toggles the state, so after an unclosed quote no later c is found.
    bool bQuoted = false;
    for (size_t i = nFrom; i < s.size(); ++i) {
        if (s[i] == '"')
            bQuoted = !bQuoted;
        else if (s[i] == c && !bQuoted)
            return i;
    }
    return std::string::npos;
}

// "HOME,\"VOICE\"" adds "home" and "voice". Blanks and quotes are trimmed from each item, and
// empty items are skipped.
void AddTypes(SProp& oProp, const std::string& sList)
{
    std::vector<std::string> aTypes;
    Strata::Split(sList, ',', aTypes);
    for (std::string& s : aTypes) {
        Strata::Trim(s, " \"");
        if (!s.empty())
            oProp.oTypes.insert(Lower(s));
    }
}

// One logical line; false when it has no name and colon.
bool ParseLine(const std::string& sLine, SProp& oProp)
{
    // sLine is stored before any check, so a line rejected here still reaches the extras through
    // Take and Map.
    oProp.sLine = sLine;
    // The colon must lie outside quotes, so a quoted parameter value holding a colon does not end
    // the head. A colon at 0 means there is no name.
    const size_t nColon = FindUnquoted(sLine, ':');
    if (nColon == std::string::npos || nColon == 0)
        return false;
    const std::string sHead = sLine.substr(0, nColon);
    std::vector<std::string> aParts;
    size_t nStart = 0;
    // The head is split at unquoted semicolons. A head without one gives a single part, the name.
    for (;;) {
        const size_t nSemi = FindUnquoted(sHead, ';', nStart);
        aParts.push_back(sHead.substr(nStart, nSemi - nStart));
        if (nSemi == std::string::npos)
            break;
        nStart = nSemi + 1;
    }
    std::string sName = aParts[0];
    // A group prefix is cut off: "item1.EMAIL" gives "EMAIL".
    const size_t nDot = sName.rfind('.');
    if (nDot != std::string::npos)
        sName.erase(0, nDot + 1);
    oProp.sName = Upper(sName);
    if (oProp.sName.empty())
        return false;
    for (size_t i = 1; i < aParts.size(); ++i) {
        const size_t nEq = aParts[i].find('=');
        if (nEq == std::string::npos) {
            // A bare parameter, as 2.1 writes "TEL;CELL;HOME:"; QUOTED-PRINTABLE and BASE64
            // alone name the encoding.
            const std::string sBare = Upper(aParts[i]);
            if (sBare == "QUOTED-PRINTABLE" || sBare == "BASE64" || sBare == "B")
                oProp.aParams.emplace_back("ENCODING", sBare);
            else
                AddTypes(oProp, aParts[i]);
            continue;
        }
        std::string sValue = aParts[i].substr(nEq + 1);
        const std::string sParam = Upper(aParts[i].substr(0, nEq));
        // Every TYPE parameter merges into oTypes rather than aParams, so "TYPE=work;TYPE=voice"
        // gives both types.
        if (sParam == "TYPE") {
            AddTypes(oProp, sValue);
            continue;
        }
        Strata::Trim(sValue, "\"");
        oProp.aParams.emplace_back(sParam, sValue);
    }
    std::string sValue = sLine.substr(nColon + 1);
    const std::string sEncoding = Upper(oProp.Param("ENCODING"));
    // Quoted-printable is decoded before the charset conversion, so the decoded bytes are what get
    // converted.
    if (sEncoding == "QUOTED-PRINTABLE")
        sValue = DecodeQuotedPrintable(sValue);
    // A base64 value skips the charset conversion and is kept as text for DecodeBase64.
    oProp.bBinary = sEncoding == "B" || sEncoding == "BASE64";
    if (!oProp.bBinary)
        sValue = ToUtf8(sValue, oProp.Param("CHARSET"));
    oProp.sValue = sValue;
    return true;
}

// One escaped text value: "\n" and "\N" are line breaks, a backslash takes the next
// character as it is.
std::string Unescape(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i) {
        // A lone trailing backslash is kept.
        if (s[i] != '\\' || i + 1 == s.size()) {
            sOut += s[i];
            continue;
        }
        const char c = s[++i];
        // Any other escaped character stands for itself: "\," gives "," and "\\" gives "\".
        sOut += (c == 'n' || c == 'N') ? '\n' : c;
    }
    return sOut;
}

// The components of a structured value (N, ADR, ORG), split at unescaped semicolons and
// unescaped; always at least nMin of them.
std::vector<std::string> Components(const std::string& s, size_t nMin)
{
    std::vector<std::string> aOut;
    std::string sPart;
    // An escaped pair is copied whole, so "\;" does not split and is unescaped with its part:
    // "A\;B;C" gives "A;B" and "C".
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            sPart += s[i];
            sPart += s[++i];
        } else if (s[i] == ';') {
            aOut.push_back(Unescape(sPart));
            sPart.clear();
        } else {
            sPart += s[i];
        }
    }
    aOut.push_back(Unescape(sPart));
    // Short lists are padded with empty parts but never cut. More than nMin parts reach the
    // caller, which can then refuse the property.
    if (aOut.size() < nMin)
        aOut.resize(nMin);
    return aOut;
}

// CR is dropped, so a CR LF in field text becomes one "\n". Commas and semicolons are escaped in
// every value, and structured values escape each part before joining them.
std::string Escape(const std::string& s)
{
    std::string sOut;
    for (char c : s) {
        switch (c) {
            case '\\':
                sOut += "\\\\";
                break;
            case '\n':
                sOut += "\\n";
                break;
            case '\r':
                break;
            case ',':
                sOut += "\\,";
                break;
            case ';':
                sOut += "\\;";
                break;
            default:
                sOut += c;
        }
    }
    return sOut;
}

bool IsDigits(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "1970-05-17" or "19700517", with or without a time after "T"; empty for anything else
// (a date without a year, a text).
std::string BirthdayOf(std::string s)
{
    Strata::Trim(s);
    // Any time part is cut before the date is checked.
    const size_t nT = s.find('T');
    if (nT != std::string::npos)
        s.erase(nT);
    std::string sDigits = s;
    // The dashed form is reduced to its eight digits, so both accepted shapes meet in one check.
    if (s.size() == 10 && s[4] == '-' && s[7] == '-')
        sDigits = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
    if (sDigits.size() != 8 || !IsDigits(sDigits))
        return std::string();
    const int nMonth = std::stoi(sDigits.substr(4, 2));
    const int nDay = std::stoi(sDigits.substr(6, 2));
    // Only the month (1 to 12) and day (1 to 31) ranges are checked. Any four digits pass as the
    // year.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31)
        return std::string();
    // The result is always the dashed form, whichever form came in.
    return sDigits.substr(0, 4) + "-" + sDigits.substr(4, 2) + "-" + sDigits.substr(6, 2);
}

// The photo bytes of a PHOTO property: base64 by ENCODING=b (3.0) or a data URI (4.0).
// False for a photo given by address.
bool PhotoOf(const SProp& oProp, std::string& sBytes)
{
    if (oProp.bBinary) {
        sBytes = DecodeBase64(oProp.sValue);
        return true;
    }
    // A data URI must start with "data:" and have ";base64" somewhere before its first comma. The
    // bytes after that comma are decoded.
    const std::string sHead = Lower(oProp.sValue.substr(0, 5));
    const size_t nComma = oProp.sValue.find(',');
    if (sHead != "data:" || nComma == std::string::npos ||
        Lower(oProp.sValue.substr(0, nComma)).find(";base64") == std::string::npos)
        return false;
    sBytes = DecodeBase64(oProp.sValue.substr(nComma + 1));
    return true;
}

// Fills one card. The constructor creates every text field empty and an empty photo, so every card
// read has the full set of fields. Take is called once per property and Finish once at END.
class CCardReader {
public:
    explicit CCardReader(CTcpDataTreeItem& oCard) : m_oCard(oCard)
    {
        m_pFields = oCard.AddChild("row_data_tree");
        for (const char* sz : kTextFields)
            m_pFields->SetChildText(sz, "");
        m_pFields->SetChildBinary("photo", 0, "");
    }

    void Take(const SProp& oProp)
    {
        // An unmapped line is kept verbatim, ended by CR LF, for g_f_VCard_Write to write back.
        if (!Map(oProp))
            m_sExtra += oProp.sLine + "\r\n";
    }

    void Finish()
    {
        // A card without N (a company's, or a sloppy writer's) still names someone.
        if (!m_oTaken.count("N") && !m_sFullName.empty())
            m_pFields->SetChildText("FirstName", m_sFullName);
        m_pFields->SetChildText(g_szVCardExtraField, m_sExtra);
        // uid, version and rev go on the card item itself, not among its fields.
        m_oCard.SetChildText("uid", m_sUid);
        m_oCard.SetChildText("version", m_sVersion);
        m_oCard.SetChildText("rev", m_sRev);
    }

private:
    // Sets a field that no earlier property of the card set; false when one did. An empty
    // value is dropped without taking the field: we never write one, and a later property of
    // the same kind must not move into the extras because of it.
    bool Fill(const char* szField, const std::string& sValue)
    {
        if (sValue.empty())
            return true;
        // A repeated field makes insert fail, and the caller then moves the line to the extras.
        if (!m_oTaken.insert(szField).second)
            return false;
        m_pFields->SetChildText(szField, sValue);
        return true;
    }

    bool Map(const SProp& oProp)
    {
        const std::string& n = oProp.sName;
        // VERSION, UID, REV, FN and PRODID are consumed and return true, so they never reach the
        // extras. Any name not listed returns false and is kept as an extra line.
        if (n == "VERSION")
            m_sVersion = oProp.sValue;
        else if (n == "UID")
            m_sUid = Unescape(oProp.sValue);
        else if (n == "REV")
            m_sRev = oProp.sValue;
        else if (n == "PRODID")
            ;  // the writer of the next copy names itself
        else if (n == "FN")
            m_sFullName = Unescape(oProp.sValue);
        else if (n == "N")
            return MapName(oProp);
        else if (n == "NICKNAME")
            return Fill("NickName", Unescape(oProp.sValue));
        else if (n == "TEL")
            return MapPhone(oProp);
        else if (n == "EMAIL")
            return Fill(oProp.Is("work")   ? "EmailWork"
                        : oProp.Is("home") ? "EmailHome"
                                           : "Email",
                        Unescape(oProp.sValue));
        else if (n == "URL")
            return Fill(oProp.Is("work") ? "WWWPageWork" : "WWWPageHome", Unescape(oProp.sValue));
        else if (n == "ADR")
            return MapAddress(oProp);
        else if (n == "ORG")
            return MapCompany(oProp);
        else if (n == "TITLE")
            return Fill("JobTitle", Unescape(oProp.sValue));
        else if (n == "X-ASSISTANT" || n == "X-EVOLUTION-ASSISTANT")
            return Fill("AssistantName", Unescape(oProp.sValue));
        else if (n == "BDAY")
            return MapBirthday(oProp);
        else if (n == "NOTE")
            return Fill("note", Unescape(oProp.sValue));
        else if (n == "PHOTO")
            return MapPhoto(oProp);
        else
            return false;
        return true;
    }

    bool MapName(const SProp& oProp)
    {
        if (m_oTaken.count("N"))
            return false;
        // N has five parts: last, first, middle, prefix, suffix. "A;B;C;Mr;Jr" fills the three
        // name fields and puts "Mr" and "Jr" on LastName as attributes. A sixth part sends the
        // line to the extras.
        const std::vector<std::string> a = Components(oProp.sValue, 5);
        if (a.size() > 5)
            return false;
        m_oTaken.insert("N");
        m_pFields->SetChildText("LastName", a[0]);
        m_pFields->SetChildText("FirstName", a[1]);
        m_pFields->SetChildText("MiddleName", a[2]);
        CTcpDataTreeItem* pLast = m_pFields->GetChild("LastName");
        if (!a[3].empty())
            pLast->SetAttr("prefix", a[3]);
        if (!a[4].empty())
            pLast->SetAttr("suffix", a[4]);
        return true;
    }

    bool MapPhone(const SProp& oProp)
    {
        std::string sNumber = Unescape(oProp.sValue);
        // A 4.0 "tel:" URI prefix is removed and the number kept.
        if (Lower(sNumber.substr(0, 4)) == "tel:")
            sNumber.erase(0, 4);
        // The type tests run in order: "work,fax" gives FaxWork, "work,cell" gives PhoneMobil, and
        // no known type gives Phone.
        const char* szField = "Phone";
        if (oProp.Is("fax"))
            szField = oProp.Is("work") ? "FaxWork" : "FaxHome";
        else if (oProp.Is("cell"))
            szField = "PhoneMobil";
        else if (oProp.Is("x-google-voice"))
            szField = "GoogleVoice";
        else if (oProp.Is("x-assistant") || oProp.Is("x-evolution-assistant"))
            szField = "AssistantTelephoneNumber";
        else if (oProp.Is("work"))
            szField = "PhoneWork";
        else if (oProp.Is("home"))
            szField = "PhoneHome";
        return Fill(szField, sNumber);
    }

    bool MapAddress(const SProp& oProp)
    {
        // Any ADR not typed work counts as home.
        const std::string sSuffix = oProp.Is("work") ? "Work" : "Home";
        const std::string sStreet = "AddressStreet" + sSuffix;
        const std::vector<std::string> a = Components(oProp.sValue, 7);
        // Only the street field is tested, because all six fields of an address are taken together
        // below.
        if (m_oTaken.count(sStreet) || a.size() > 7)
            return false;
        if (std::all_of(a.begin(), a.end(), [](const std::string& x) { return x.empty(); }))
            return true;  // an empty address, never written, takes no place
        // Index i matches the ADR part order: post office box, extended, street, city, state,
        // postal code, country. The extended part has no field and is stored as the "extended"
        // attribute of the street field.
        static const char* const kParts[] = {
            "AddressPostOfficeBox", nullptr,         "AddressStreet", "AddressCity", "AddressState",
            "AddressPostalCode",    "AddressCountry"};
        // Empty parts still take their field, so a second address of the same kind goes to the
        // extras.
        for (size_t i = 0; i < 7; ++i) {
            if (kParts[i]) {
                const std::string sField = kParts[i] + sSuffix;
                m_oTaken.insert(sField);
                m_pFields->SetChildText(sField, a[i]);
            }
        }
        if (!a[1].empty())
            m_pFields->GetChild(sStreet)->SetAttr("extended", a[1]);
        return true;
    }

    bool MapCompany(const SProp& oProp)
    {
        const std::vector<std::string> a = Components(oProp.sValue, 2);
        // More than two organisation units, or a second ORG, go to the extras.
        if (a.size() > 2 || m_oTaken.count("ORG"))
            return false;
        if (a[0].empty() && a[1].empty())
            return true;  // an empty company, never written, takes no place
        m_oTaken.insert("ORG");
        m_pFields->SetChildText("CompanyName", a[0]);
        m_pFields->SetChildText("Department", a[1]);
        return true;
    }

    bool MapBirthday(const SProp& oProp)
    {
        const std::string sDate = BirthdayOf(oProp.sValue);
        // A birthday that BirthdayOf does not accept returns false, so its raw line survives among
        // the extras.
        return !sDate.empty() && Fill("birthday", sDate);
    }

    bool MapPhoto(const SProp& oProp)
    {
        std::string sBytes;
        // A photo given by address, one that decodes to nothing, or a second photo goes to the
        // extras.
        if (m_oTaken.count("photo") || !PhotoOf(oProp, sBytes) || sBytes.empty())
            return false;
        m_oTaken.insert("photo");
        m_pFields->SetChildBinary("photo", static_cast<int>(sBytes.size()), sBytes.data());
        return true;
    }

    CTcpDataTreeItem& m_oCard;
    // Points at the row_data_tree child of m_oCard created in the constructor.
    CTcpDataTreeItem* m_pFields;
    // Field names already filled, plus the markers "N", "ORG" and "photo".
    std::set<std::string> m_oTaken;
    std::string m_sExtra, m_sUid, m_sVersion, m_sRev, m_sFullName;
};

// Appends one property line folded at 75 octets, never inside a UTF-8 character.
void AppendFolded(std::string& sOut, const std::string& sLine)
{
    // The first segment takes 75 octets and later ones 74, since each continuation starts with a
    // blank. The cut moves back over UTF-8 continuation bytes (10xxxxxx) but always keeps at least
    // one byte. 160 ASCII bytes give segments of 75, 74 and 11.
    size_t nPos = 0;
    size_t nRoom = 75;
    while (sLine.size() - nPos > nRoom) {
        size_t nCut = nPos + nRoom;
        while (nCut > nPos + 1 && (static_cast<unsigned char>(sLine[nCut]) & 0xC0) == 0x80)
            --nCut;
        sOut.append(sLine, nPos, nCut - nPos);
        sOut += "\r\n ";
        nPos = nCut;
        nRoom = 74;
    }
    sOut.append(sLine, nPos, std::string::npos);
    sOut += "\r\n";
}

std::string Field(const CTcpDataTreeItem& oFields, const char* szName)
{
    return oFields.GetChildText(szName);
}

// First, middle and last name are trimmed and joined by single blanks. When all three are empty,
// the company and then the nickname are tried, and "No Name" is used when everything is empty.
std::string FullName(const CTcpDataTreeItem& oFields)
{
    std::string s;
    for (const char* sz : {"FirstName", "MiddleName", "LastName"}) {
        std::string sPart = Field(oFields, sz);
        Strata::Trim(sPart);
        if (sPart.empty())
            continue;
        if (!s.empty())
            s += ' ';
        s += sPart;
    }
    for (const char* sz : {"CompanyName", "NickName"})
        if (s.empty())
            s = Field(oFields, sz);
    return s.empty() ? "No Name" : s;
}

}  // namespace

// Returns the number of cards completed by END, each added to oOut as a "Card" child. Lines
// outside a card are ignored. A card without END, or interrupted by another BEGIN, is discarded.
int g_f_VCard_Read(const std::string& sText, CTcpDataTreeItem& oOut)
{
    int nCards = 0;
    std::unique_ptr<CTcpDataTreeItem> pCard;
    std::unique_ptr<CCardReader> pReader;
    for (const std::string& sLine : Unfold(sText)) {
        SProp oProp;
        const bool bParsed = ParseLine(sLine, oProp);
        if (bParsed && oProp.sName == "BEGIN" && Upper(oProp.sValue) == "VCARD") {
            pReader.reset();
            pCard.reset(new CTcpDataTreeItem);
            pCard->SetName("Card");
            pReader.reset(new CCardReader(*pCard));
        } else if (!pReader) {
            continue;
        } else if (bParsed && oProp.sName == "END" && Upper(oProp.sValue) == "VCARD") {
            pReader->Finish();
            pReader.reset();
            oOut.AppendChild(pCard.release());
            ++nCards;
        } else if (!sLine.empty()) {
            pReader->Take(oProp);
        }
    }
    return nCards;
}

std::string g_f_VCard_Write(const CTcpDataTreeItem& oFields, const std::string& sUid,
                            const std::string& sRev, const std::string& sVersion)
{
    // Any version other than "4.0" is written as 3.0.
    const bool b4 = sVersion == "4.0";
    std::string s = "BEGIN:VCARD\r\n";
    auto line = [&s](const std::string& sLine) { AppendFolded(s, sLine); };
    auto text = [&](const char* szProp, const char* szField) {
        const std::string sValue = Field(oFields, szField);
        if (!sValue.empty())
            line(std::string(szProp) + ":" + Escape(sValue));
    };
    line(b4 ? "VERSION:4.0" : "VERSION:3.0");
    line("PRODID:-//Varnholt//Varnholt//EN");
    line("UID:" + Escape(sUid));
    // FN and N are written even for an empty card. N always has its five parts, prefix and suffix
    // taken from LastName's attributes.
    line("FN:" + Escape(FullName(oFields)));
    {
        std::string sPrefix, sSuffix;
        if (const CTcpDataTreeItem* p = oFields.FindChild("LastName")) {
            sPrefix = p->GetAttr("prefix");
            sSuffix = p->GetAttr("suffix");
        }
        line("N:" + Escape(Field(oFields, "LastName")) + ";" + Escape(Field(oFields, "FirstName")) +
             ";" + Escape(Field(oFields, "MiddleName")) + ";" + Escape(sPrefix) + ";" +
             Escape(sSuffix));
    }
    text("NICKNAME", "NickName");
    for (const SPhone& oPhone : kPhones) {
        const std::string sNumber = Field(oFields, oPhone.szField);
        if (!sNumber.empty())
            line(std::string("TEL;") + (b4 ? "VALUE=text;" : "") + "TYPE=" + oPhone.szTypes + ":" +
                 Escape(sNumber));
    }
    text("EMAIL;TYPE=internet", "Email");
    text("EMAIL;TYPE=internet,home", "EmailHome");
    text("EMAIL;TYPE=internet,work", "EmailWork");
    text("URL;TYPE=home", "WWWPageHome");
    text("URL;TYPE=work", "WWWPageWork");
    for (const char* szSuffix : {"Home", "Work"}) {
        const std::string sSuffix = szSuffix;
        // Same part order as MapAddress, so an address read and written again keeps its layout.
        static const char* const kParts[] = {
            "AddressPostOfficeBox", nullptr,         "AddressStreet", "AddressCity", "AddressState",
            "AddressPostalCode",    "AddressCountry"};
        std::string sValue;
        bool bAny = false;
        for (size_t i = 0; i < 7; ++i) {
            std::string sPart;
            if (kParts[i]) {
                sPart = oFields.GetChildText(kParts[i] + sSuffix);
            } else if (const CTcpDataTreeItem* p = oFields.FindChild("AddressStreet" + sSuffix)) {
                sPart = p->GetAttr("extended");
            }
            bAny = bAny || !sPart.empty();
            if (i)
                sValue += ';';
            sValue += Escape(sPart);
        }
        // An address is written only when at least one of its parts is set.
        if (bAny)
            line("ADR;TYPE=" + Lower(sSuffix) + ":" + sValue);
    }
    if (!Field(oFields, "CompanyName").empty() || !Field(oFields, "Department").empty())
        line("ORG:" + Escape(Field(oFields, "CompanyName")) + ";" +
             Escape(Field(oFields, "Department")));
    text("TITLE", "JobTitle");
    text("X-ASSISTANT", "AssistantName");
    // The stored value is checked again, and an unaccepted one is skipped. 4.0 gets the eight
    // digits without dashes, 3.0 the dashed form.
    const std::string sBirthday = BirthdayOf(Field(oFields, "birthday"));
    if (!sBirthday.empty()) {
        std::string sOut = sBirthday;
        if (b4)
            sOut.erase(std::remove(sOut.begin(), sOut.end(), '-'), sOut.end());
        line("BDAY:" + sOut);
    }
    text("NOTE", "note");
    if (const CTcpDataTreeItem* p = oFields.FindChild("photo")) {
        if (p->GetDataLen() > 0) {
            const std::string sBase64 = Strata::Base64Encode(p->GetData(), p->GetDataLen());
            // The photo is always labelled JPEG, whatever the bytes are.
            line(b4 ? "PHOTO:data:image/jpeg;base64," + sBase64
                    : "PHOTO;ENCODING=b;TYPE=JPEG:" + sBase64);
        }
    }
    if (!sRev.empty())
        line("REV:" + sRev);
    const std::string sExtra = Field(oFields, g_szVCardExtraField);
    // The extras are unfolded again to separate the stored lines, and line() folds each one
    // afresh.
    for (const std::string& sLine : Unfold(sExtra))
        if (!sLine.empty())
            line(sLine);
    s += "END:VCARD\r\n";
    return s;
}
