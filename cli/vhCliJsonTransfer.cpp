/*
 * Converts between a safe's records and JSON lines. Import reads the file twice through EachLine.
 * The first pass only parses each line with ReadLine and builds its record with BuildRecord; the
 * second pass builds each record again and stores it, committing every kBatch records. Export
 * walks the live records and prints each one's fields and category keys with CvhCliJson.
 */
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
#include "cli/vhCliJsonReader.h"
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
    // Tells a missing "header" apart from an empty one; only a header that was given is compared
    // for a Contact.
    bool bHeader = false;
    std::string sHeader;
    std::vector<std::pair<std::string, std::string>> vFields;
    std::vector<std::string> vCategories;
};

// The members of an object of strings, at its opening brace.
std::vector<std::pair<std::string, std::string>> ReadMembers(CvhCliJsonReader& r)
{
    std::vector<std::pair<std::string, std::string>> v;
    r.Expect('{');
    // An empty object gives no members. After the last member a comma demands another name, so
    // {"a": "b",} fails in String.
    if (!r.Take('}')) {
        do {
            std::string sName = r.String();
            r.Expect(':');
            v.emplace_back(std::move(sName), r.String());
        } while (r.Take(','));
        r.Expect('}');
    }
    return v;
}

// The JSON of one line: an object with "type", "header", "fields" (an object of strings)
// and "categories" (an array of strings). Raises CvhCliError for anything else.
SImported ReadLine(const std::string& sLine)
{
    CvhCliJsonReader r(sLine, "the line");
    SImported o;
    bool bType = false;
    r.Expect('{');
    if (!r.Take('}')) {
        do {
            const std::string sKey = r.String();
            r.Expect(':');
            // A repeated "type" or "header" keeps the last value, while a repeated "fields" or
            // "categories" appends to what came before.
            if (sKey == "type") {
                o.sType = r.String();
                bType = true;
            } else if (sKey == "header") {
                o.sHeader = r.String();
                o.bHeader = true;
            } else if (sKey == "fields") {
                for (auto& v : ReadMembers(r))
                    o.vFields.push_back(std::move(v));
            } else if (sKey == "categories") {
                r.Expect('[');
                if (!r.Take(']')) {
                    do
                        o.vCategories.push_back(r.String());
                    while (r.Take(','));
                    r.Expect(']');
                }
            } else {
                throw CvhCliError("unknown key '" + sKey + "' (type, header, fields, categories)");
            }
        } while (r.Take(','));
        r.Expect('}');
    }
    r.End();
    // Checked after the whole line is read, so a line without a type fails here even when its JSON
    // is good.
    if (!bType)
        throw CvhCliError("no \"type\"");
    return o;
}

// The record of a line as add makes it: the same checks, the same fields.
void BuildRecord(const SImported& o, CTcpDataTreeItem& oRecord)
{
    const SvhRowType* pType = FindRowType(o.sType);
    if (!pType)
        throw CvhCliError("Unknown Row Type " + o.sType);
    const std::string sType = pType->szName;
    // The field checks run before the record is made, so a bad field fails with nothing built.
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
    // A Contact passes an empty header box to the required-field check and the preparation; other
    // types pass the line's header, which is empty when absent.
    const std::string sHeaderBox = bContact ? std::string() : o.sHeader;
    const std::string sMissing = g_f_CheckRequiredField(sType, oRecord, sHeaderBox);
    if (!sMissing.empty())
        throw CvhCliError(sMissing);
    g_f_PrepareEditedRecord(oRecord, sType, sHeaderBox);
    // Compares with the row_header the preparation left, so a Contact line may repeat the header
    // its names give but not change it.
    if (bContact && o.bHeader && o.sHeader != oRecord.FindChild("Row")->GetChildText("row_header"))
        throw CvhCliError(
            "a Contact's header is made from its names; give FirstName, MiddleName and LastName "
            "in \"fields\" and leave \"header\" out");
}

// Calls f(line number, record) for each record line of the file; errors name their line.
template <class F>
void EachLine(const std::string& sFile, F&& f)
{
    // Binary mode keeps a CRLF file's \r on each line; the reader's blank skipping then passes
    // over it.
    std::ifstream in(sFile, std::ios::binary);
    if (!in)
        throw CvhCliError("Can not open file '" + sFile + "'");
    std::string sLine;
    for (int nLine = 1; std::getline(in, sLine); ++nLine) {
        // Blank lines are skipped but still counted, so messages name the file's own line number.
        if (sLine.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        CTcpDataTreeItem oRecord;
        try {
            BuildRecord(ReadLine(sLine), oRecord);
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
        // Every kBatch-th record commits and starts a new transaction. With 25,000 lines, commits
        // fall at 10,000 and 20,000, and the last 5,000 go in the final commit.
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
            // note comes first, then the type's own fields in table order, skipping row_header and
            // a second note; a type that FindRowType does not know exports only note.
            std::vector<std::string> vNames{"note"};
            if (const SvhRowType* pType = FindRowType(sType))
                for (size_t i = 0; i < pType->nFields; ++i)
                    if (std::string(pType->pFields[i].szName) != "row_header" &&  // "header"
                        std::string(pType->pFields[i].szName) != "note")
                        vNames.push_back(pType->pFields[i].szName);
            for (const std::string& sName : vNames) {
                const CTcpDataTreeItem* p = oTree.FindChild(sName);
                // Binary and empty fields are left out of the line, so import does not set them.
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
