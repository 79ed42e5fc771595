#include "cli/vhCliJsonTransfer.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliFields.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhHeldMessages.h"
#include "store/vhRecordEdit.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
// Records stored per transaction: large enough that the commits cost little, small enough
// that a failure late in a long file keeps what went before.
const int kBatch = 10000;

struct SImported {
    std::string sType;
    bool bHeader = false;
    std::string sHeader;
    std::vector<std::pair<std::string, std::string>> vFields;
    std::vector<std::string> vCategories;
};

// The JSON of one line: an object whose values are strings, arrays of strings, or objects
// of strings. Raises CvhCliError for anything else.
class CLineReader {
public:
    explicit CLineReader(const std::string& s) : m_s(s) {}

    SImported Read()
    {
        SImported o;
        bool bType = false;
        Expect('{');
        if (!Take('}')) {
            do {
                const std::string sKey = String();
                Expect(':');
                if (sKey == "type") {
                    o.sType = String();
                    bType = true;
                } else if (sKey == "header") {
                    o.sHeader = String();
                    o.bHeader = true;
                } else if (sKey == "fields") {
                    Expect('{');
                    if (!Take('}')) {
                        do {
                            std::string sName = String();
                            Expect(':');
                            o.vFields.emplace_back(std::move(sName), String());
                        } while (Take(','));
                        Expect('}');
                    }
                } else if (sKey == "categories") {
                    Expect('[');
                    if (!Take(']')) {
                        do
                            o.vCategories.push_back(String());
                        while (Take(','));
                        Expect(']');
                    }
                } else {
                    Fail("unknown key '" + sKey + "' (type, header, fields, categories)");
                }
            } while (Take(','));
            Expect('}');
        }
        Space();
        if (m_i != m_s.size())
            Fail("text after the object");
        if (!bType)
            Fail("no \"type\"");
        return o;
    }

private:
    [[noreturn]] void Fail(const std::string& sWhat) { throw CvhCliError(sWhat); }
    void Space()
    {
        while (m_i < m_s.size() &&
               (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\r' || m_s[m_i] == '\n'))
            ++m_i;
    }
    bool Take(char c)
    {
        Space();
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    void Expect(char c)
    {
        if (!Take(c))
            Fail(std::string("expected '") + c + "'");
    }
    static void Utf8(uint32_t c, std::string& s)
    {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    uint32_t Hex4()
    {
        if (m_i + 4 > m_s.size())
            Fail("short \\u escape");
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_s[m_i++];
            n <<= 4;
            if (c >= '0' && c <= '9')
                n |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                n |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                n |= static_cast<uint32_t>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return n;
    }
    std::string String()
    {
        Expect('"');
        std::string s;
        for (;;) {
            if (m_i >= m_s.size())
                Fail("unterminated string");
            const char c = m_s[m_i++];
            if (c == '"')
                return s;
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (m_i >= m_s.size())
                Fail("unterminated string");
            const char e = m_s[m_i++];
            switch (e) {
                case '"':
                    s += '"';
                    break;
                case '\\':
                    s += '\\';
                    break;
                case '/':
                    s += '/';
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'u': {
                    uint32_t c1 = Hex4();
                    if (c1 >= 0xD800 && c1 < 0xDC00) {
                        if (m_i + 2 > m_s.size() || m_s[m_i] != '\\' || m_s[m_i + 1] != 'u')
                            Fail("lone surrogate");
                        m_i += 2;
                        const uint32_t c2 = Hex4();
                        if (c2 < 0xDC00 || c2 >= 0xE000)
                            Fail("lone surrogate");
                        c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                    } else if (c1 >= 0xDC00 && c1 < 0xE000) {
                        Fail("lone surrogate");
                    }
                    if (c1 == 0)
                        Fail("zero character in a string");
                    Utf8(c1, s);
                    break;
                }
                default:
                    Fail(std::string("bad escape \\") + e);
            }
        }
    }

    const std::string& m_s;
    size_t m_i = 0;
};

// The record of a line as add makes it: the same checks, the same fields.
void BuildRecord(const SImported& o, CTcpDataTreeItem& oRecord)
{
    const SvhRowType* pType = FindRowType(o.sType);
    if (!pType)
        throw CvhCliError("Unknown Row Type " + o.sType);
    const std::string sType = pType->szName;
    const CvhCliFields oFields(*pType, o.vFields);
    MakeNewRecord(oRecord, sType, "");
    g_f_AddEditorFields(oRecord, sType);
    CTcpDataTreeItem* pFields = oRecord.GetChild("Row")->GetChild("row_data_tree");
    for (const auto& v : oFields.Values())
        pFields->SetChildText(v.first, v.second);
    CTcpDataTreeItem* pCats = pFields->GetChild("categorys");
    for (const std::string& sKey : o.vCategories) {
        // As the editor's tree offers them: the user's categories and the synchronised
        // contacts; the trash and the records added by a synchronisation are the program's.
        const CTcpDataTreeItem* p = sKey == g_szCategoryTrashKey || sKey == g_szCategoryAddedKey
                                        ? nullptr
                                        : FindCategory(sKey);
        if (!p)
            throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
        pCats->SetChildText(sKey, p->GetText());
    }
    const bool bContact = sType == "Contact";
    const std::string sHeaderBox = bContact ? std::string() : o.sHeader;
    const std::string sMissing = g_f_CheckRequiredField(sType, oRecord, sHeaderBox);
    if (!sMissing.empty())
        throw CvhCliError(sMissing);
    g_f_PrepareEditedRecord(oRecord, sType, sHeaderBox);
    if (bContact && o.bHeader && o.sHeader != oRecord.FindChild("Row")->GetChildText("row_header"))
        throw CvhCliError(
            "a Contact's header is made from its names; give FirstName, MiddleName and LastName "
            "in \"fields\" and leave \"header\" out");
}

// Calls f(line number, record) for each record line of the file; errors name their line.
template <class F>
void EachLine(const std::string& sFile, F&& f)
{
    std::ifstream in(sFile, std::ios::binary);
    if (!in)
        throw CvhCliError("Can not open file '" + sFile + "'");
    std::string sLine;
    for (int nLine = 1; std::getline(in, sLine); ++nLine) {
        if (sLine.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        CTcpDataTreeItem oRecord;
        try {
            BuildRecord(CLineReader(sLine).Read(), oRecord);
        } catch (const CvhCliError& e) {
            throw CvhCliError("line " + std::to_string(nLine) + ": " + e.what());
        } catch (const std::exception& e) {
            throw CvhCliError("line " + std::to_string(nLine) + ": " + e.what());
        }
        f(oRecord);
    }
    if (in.bad())
        throw CvhCliError("Can not read file '" + sFile + "'");
}

void Import(const CvhCliArgs& oArgs, CvhCliInput& oInput)
{
    CvhCliSafe oSafe(oArgs.Arg(0));
    oSafe.Open(oInput);
    const std::string sFile = oArgs.Arg(1);
    // Every line is checked before the first is stored: a typing error changes nothing.
    EachLine(sFile, [](CTcpDataTreeItem&) {});
    int64_t nImported = 0;
    std::unique_ptr<CvhTransaction> pTx = std::make_unique<CvhTransaction>();
    EachLine(sFile, [&](CTcpDataTreeItem& oRecord) {
        CvhHeldMessages oHeld;
        if (!StoreRecord(oRecord, false))
            throw CvhCliError(oHeld.Text("the record could not be stored"));
        if (++nImported % kBatch == 0) {
            pTx->Commit();
            pTx = std::make_unique<CvhTransaction>();
        }
    });
    pTx->Commit();
    CvhCliJson().AddNumber("imported", nImported).Print();
}

void Export(const CvhCliArgs& oArgs, CvhCliInput& oInput)
{
    CvhCliSafe oSafe(oArgs.Arg(0));
    oSafe.Open(oInput);
    g_f_ForEachLiveRecord(
        [](const std::string& sType, const std::string& sHeader, const CTcpDataTreeItem& oTree) {
            CvhCliJson oFields;
            std::vector<std::string> vNames{"note"};
            if (const SvhRowType* pType = FindRowType(sType))
                for (size_t i = 0; i < pType->nFields; ++i)
                    if (std::string(pType->pFields[i].szName) != "row_header" &&  // "header"
                        std::string(pType->pFields[i].szName) != "note")
                        vNames.push_back(pType->pFields[i].szName);
            for (const std::string& sName : vNames) {
                const CTcpDataTreeItem* p = oTree.FindChild(sName);
                if (p && !p->IsBinary() && !p->GetText().empty())
                    oFields.Add(sName, p->GetText());
            }
            std::vector<std::string> vCategories;
            if (const CTcpDataTreeItem* pCats = oTree.FindChild("categorys"))
                for (const CTcpDataTreeItem* c = pCats->GetFirstChild(); c; c = c->GetNext())
                    vCategories.push_back(c->GetName());
            CvhCliJson()
                .Add("type", sType)
                .Add("header", sHeader)
                .AddObject("fields", oFields)
                .AddArray("categories", vCategories)
                .Print();
        });
}
}  // namespace

bool g_f_CliJsonTransfer(const CvhCliArgs& oArgs, CvhCliInput& oInput)
{
    if (oArgs.Command() == "import-json")
        Import(oArgs, oInput);
    else if (oArgs.Command() == "export-json")
        Export(oArgs, oInput);
    else
        return false;
    return true;
}
