/*
 * Runs the record commands of varnholt-cli against a safe named by the first positional argument.
 * Each command builds a CvhCliSafe and checks everything it can before opening the safe, so a
 * typing error needs no password. It then calls the store and prints its answer with CvhCliJson.
 * Add and Edit share one path: CommandLineFields gathers the --field pairs, OpenForChanges opens
 * the safe, appends the --fields-json pairs and checks the --category keys, and Changes turns the
 * fields into an SvhRecordChanges for the row type. Delete and Undelete work on the list from
 * Guids. The safe is closed when the CvhCliSafe goes out of scope.
 */
#include "cli/vhCliRecordCommands.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliFields.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliJsonReader.h"
#include "cli/vhCliSafe.h"
#include "platform/vhOsProcess.h"
#include "store/vhCategories.h"
#include "store/vhHeldMessages.h"
#include "store/vhRecordEdit.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhSearch.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
// Looks the type up by name. When the name is unknown, the error lists every name RowTypes
// returns, joined with ", ": with the types A and B, the message ends "(types: A, B)".
const SvhRowType& RequireType(const std::string& sType)
{
    const SvhRowType* p = FindRowType(sType);
    if (!p) {
        std::string sTypes;
        size_t n = 0;
        const SvhRowType* pTypes = RowTypes(&n);
        for (size_t i = 0; i < n; ++i)
            sTypes += (i ? ", " : "") + std::string(pTypes[i].szName);
        throw CvhCliError("Unknown Row Type " + sType + " (types: " + sTypes + ")");
    }
    return *p;
}

// Has tests only whether --header was given, so even an empty --header is refused for a Contact.
void RefuseContactHeader(const std::string& sType, const CvhCliArgs& oArgs)
{
    if (sType == "Contact" && oArgs.Has("header"))
        throw CvhCliError(
            "a Contact's header is made from its names; set --field FirstName=..., "
            "MiddleName, LastName instead");
}

}  // namespace

CvhCliRecordCommands::CvhCliRecordCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

// A --fields-json value other than "-" is a usage error, raised before any password is read. The
// --field values become name/value pairs through CvhCliFields::Split.
CvhCliRecordCommands::Values_t CvhCliRecordCommands::CommandLineFields() const
{
    if (m_oArgs.Has("fields-json") && m_oArgs.Value("fields-json") != "-")
        throw CvhCliError("--fields-json takes '-': the fields come from standard input",
                          CvhCliError::kUsage);
    return CvhCliFields::Split(m_oArgs.Values("field"));
}

// The safe is opened first, so the password line is read before the JSON object that fills the
// rest of standard input.
void CvhCliRecordCommands::OpenForChanges(CvhCliSafe& oSafe, Values_t& vFields)
{
    oSafe.Open(m_oInput);
    if (m_oArgs.Has("fields-json")) {
        std::string sJson = m_oInput.ReadRest("Fields as a JSON object, then end of input: ");
        Values_t vJson;
        // The JSON text is wiped on both ways out: the catch wipes it and rethrows when parsing
        // fails, and the line after the block wipes it on success.
        try {
            vJson = CvhCliJsonReader::StringObject(sJson, "--fields-json");
        } catch (...) {
            g_f_OsWipe(sJson);
            throw;
        }
        g_f_OsWipe(sJson);
        // The JSON pairs come after the --field pairs, in order, and both kinds reach Changes
        // together; a name given both ways is not merged here.
        vFields.insert(vFields.end(), vJson.begin(), vJson.end());
    }
    // The category keys are checked only after the safe is open; any unknown key fails the command
    // before the store changes anything.
    for (const std::string& sKey : m_oArgs.Values("category"))
        if (!g_f_FilingCategory(sKey))
            throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
}

// bHeader tells whether --header was given at all, so an empty header text can be told apart from
// no header. The field values go through CvhCliFields, which checks them against the type.
SvhRecordChanges CvhCliRecordCommands::Changes(const SvhRowType& oType,
                                               const Values_t& vFields) const
{
    SvhRecordChanges c;
    c.bHeader = m_oArgs.Has("header");
    c.sHeader = m_oArgs.Value("header");
    c.vFields = CvhCliFields(oType, vFields).Values();
    c.vFileUnder = m_oArgs.Values("category");
    c.vUnfile = m_oArgs.Values("uncategory");
    return c;
}

// Position 0 is the safe, so the guids start at index 1. A repeated guid is dropped and the first
// order is kept: "a b a" gives "a b". An empty guid raises the error before any record is touched.
std::vector<std::string> CvhCliRecordCommands::Guids() const
{
    std::vector<std::string> v;
    std::set<std::string> seen;
    for (size_t i = 1; i < m_oArgs.Positional().size(); ++i) {
        const std::string& sGuid = m_oArgs.Arg(i);
        if (sGuid.empty())
            throw CvhCliError("unknown record ''");
        if (seen.insert(sGuid).second)
            v.push_back(sGuid);
    }
    return v;
}

void CvhCliRecordCommands::List()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    // --trash picks the trash key as the selected key, so it cannot be combined with --category.
    if (m_oArgs.Has("trash") && m_oArgs.Has("category"))
        throw CvhCliError("--trash lists the trash of every category; give no --category",
                          CvhCliError::kUsage);
    // Maps the sort names the user may give to column names. Both the short names and the column
    // names are accepted.
    static const std::map<std::string, std::string> s_columns = {{"guid", "guid"},
                                                                 {"type", "row_type_name"},
                                                                 {"row_type_name", "row_type_name"},
                                                                 {"header", "row_header"},
                                                                 {"row_header", "row_header"},
                                                                 {"last_update", "last_update"},
                                                                 {"row_created", "row_created"},
                                                                 {"id", "id"}};
    SvhListSearchInput oInput;
    if (m_oArgs.Has("sort")) {
        const auto it = s_columns.find(m_oArgs.Value("sort"));
        if (it == s_columns.end())
            throw CvhCliError("--sort takes guid, type, header, last_update, row_created or id",
                              CvhCliError::kUsage);
        oInput.sSortColumn = it->second;
    }
    // The sort is descending unless --asc is given.
    oInput.sSortDirection = m_oArgs.Has("asc") ? "asc" : "desc";
    // Without --limit, the page holds up to INT_MAX rows.
    const long long nLimit = m_oArgs.Number("limit", INT_MAX);
    const long long nOffset = m_oArgs.Number("offset", 0);
    oInput.sText = m_oArgs.Value("search");
    oInput.sSelectedKey = m_oArgs.Has("trash") ? g_szCategoryTrashKey : m_oArgs.Value("category");
    oInput.bSubCategories = m_oArgs.Has("subcategories");

    oSafe.Open(m_oInput);
    const SvhListSearch oSearch = MakeListSearch(oInput);
    CTcpDataTreeItem oPage;
    int64_t nCount = 0;
    {
        // While oHeld lives, the store's messages are held back. A failed load then carries them
        // in its single error line. The block ends before printing, so later messages reach
        // standard error as usual.
        CvhHeldMessages oHeld;
        // A limit above INT_MAX is clamped before the cast to int: 5000000000 becomes 2147483647.
        if (!LoadListPage(oSearch, nOffset, static_cast<int>(std::min<long long>(nLimit, INT_MAX)),
                          &oPage, &nCount))
            throw CvhCliError(oHeld.Text("the list could not be read"));
    }
    // Prints one JSON object per row of the page, in the order the store returned.
    for (const CTcpDataTreeItem* p = oPage.GetFirstChild(); p; p = p->GetNext()) {
        CvhCliJson()
            .Add("guid", p->GetChildText("guid"))
            .Add("type", p->GetChildText("row_type_name"))
            .Add("header", p->GetChildText("row_header"))
            .Add("last_update", p->GetChildText("last_update"))
            .Add("row_created", p->GetChildText("row_created"))
            .Print();
    }
}

void CvhCliRecordCommands::Show()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    CTcpDataTreeItem oRecord;
    if (!g_f_LoadRecord(m_oArgs.Arg(1), oRecord))
        throw CvhCliError("unknown record '" + m_oArgs.Arg(1) + "'");
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    CvhCliJson o;
    for (const CTcpDataTreeItem* p = pRow->GetFirstChild(); p; p = p->GetNext()) {
        const std::string sName = p->GetName();
        // The row's raw data columns are left out here; row_data_tree is printed below as
        // "fields".
        if (sName == "row_data" || sName == "row_data_tree")
            continue;
        // id and is_deleted are printed as numbers, parsed in base 10; every other column is
        // printed as text.
        if (sName == "id" || sName == "is_deleted")
            o.AddNumber(sName, std::strtoll(p->GetText().c_str(), nullptr, 10));
        else
            o.Add(sName, p->GetText());
    }
    CvhCliJson oFields;
    std::vector<std::string> vCategories;
    std::set<std::string> seen;
    const CTcpDataTreeItem* pTree = pRow->FindChild("row_data_tree");
    for (const CTcpDataTreeItem* p = pTree->GetFirstChild(); p; p = p->GetNext()) {
        const std::string sName = p->GetName();
        // The children of "categorys" are category names, collected into the "categories" array
        // instead of the fields.
        if (sName == "categorys") {
            for (const CTcpDataTreeItem* c = p->GetFirstChild(); c; c = c->GetNext())
                vCategories.push_back(c->GetName());
            continue;
        }
        // Lookups by name take the first field of a name; so does the output.
        if (!seen.insert(sName).second)
            continue;
        // A binary field is printed as the number GetDataLen gives, not as its content.
        if (p->IsBinary())
            oFields.AddNumber(sName, p->GetDataLen());
        else
            oFields.Add(sName, p->GetText());
    }
    o.AddObject("fields", oFields).AddArray("categories", vCategories).Print();
}

void CvhCliRecordCommands::Add()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    // The type, the fields and the Contact header rule are all checked before OpenForChanges asks
    // for the password. oGiven is built only to run the field check that early.
    const SvhRowType& t = RequireType(m_oArgs.Arg(1));
    Values_t vFields = CommandLineFields();
    const CvhCliFields oGiven(t, vFields);  // a typing error needs no password
    RefuseContactHeader(t.szName, m_oArgs);
    OpenForChanges(oSafe, vFields);
    // g_f_AddRecord returns the new record's guid, which is the only output.
    const std::string sGuid = g_f_AddRecord(t.szName, Changes(t, vFields));
    CvhCliJson().Add("guid", sGuid).Print();
}

void CvhCliRecordCommands::Edit()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    Values_t vFields = CommandLineFields();
    OpenForChanges(oSafe, vFields);
    // Edit cannot check the fields before the password: the type is known only from the stored
    // record.
    const std::string sGuid = m_oArgs.Arg(1);
    // The record is read inside the store's transaction; only then are its type and
    // the fields it takes known.
    g_f_EditRecord(sGuid, [&](const std::string& sType) {
        // Runs inside g_f_EditRecord, so an unknown type or a refused Contact header raises there.
        const SvhRowType& t = RequireType(sType);
        RefuseContactHeader(t.szName, m_oArgs);
        return Changes(t, vFields);
    });
    CvhCliJson().Add("guid", sGuid).Print();
}

void CvhCliRecordCommands::Delete()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // Every record is checked before the first is touched: a typing error changes nothing.
    const std::vector<std::string> vGuids = Guids();
    // g_f_TrashRecords returns one mark per guid, printed as is_deleted. The loop stops at the
    // shorter of the two lists.
    const std::vector<int64_t> vMarks = g_f_TrashRecords(vGuids);
    for (size_t i = 0; i < vGuids.size() && i < vMarks.size(); ++i)
        CvhCliJson().Add("guid", vGuids[i]).AddNumber("is_deleted", vMarks[i]).Print();
}

void CvhCliRecordCommands::Undelete()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const std::vector<std::string> vGuids = Guids();
    // Each guid is printed only after g_f_RestoreFromTrash has returned for the whole list.
    g_f_RestoreFromTrash(vGuids);
    for (const std::string& sGuid : vGuids)
        CvhCliJson().Add("guid", sGuid).Print();
}
