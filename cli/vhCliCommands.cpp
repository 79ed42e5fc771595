#include "vhCliCommands.h"

#include <wx/filename.h>

#include <fcntl.h>
#include <climits>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Field.h"
#include "dbipp/Quote.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhBackup.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhHistory.h"
#include "store/vhRecordEdit.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "store/vhSearch.h"
#include "strata/File.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TcpDataTreeObj.h"
#include "strata/TextUtil.h"
#include "vhCliArgs.h"
#include "vhCliError.h"
#include "vhCliFields.h"
#include "vhCliInput.h"
#include "vhCliJson.h"
#include "vhCliJsonTransfer.h"
#include "vhCliNotify.h"
#include "vhCliSafe.h"

using Strata::CTcpDataTreeItem;

namespace {
struct SthReleaser {
    void operator()(DBIpp::CSth* p) const
    {
        if (p)
            p->Release();
    }
};
using SthPtr = std::unique_ptr<DBIpp::CSth, SthReleaser>;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// A path as the user gave it, taken relative to the working directory.
wxString AbsolutePath(const std::string& sPath)
{
    wxFileName oName(wxString::FromUTF8(sPath));
    oName.MakeAbsolute();
    return oName.GetFullPath();
}

int64_t ToInt64(const std::string& s)
{
    return std::strtoll(s.c_str(), nullptr, 10);
}

// Rows of an SQL text through the store's row query; a query error has been shown.
void QueryRows(const std::string& sSql, CTcpDataTreeItem* pOut)
{
    pOut->SetName("Rows");
    g_f_ClearSqlBuf();
    g_oSqlBuf << sSql;
    if (!FzelGetRowQ(nullptr, pOut))
        throw CvhCliError::Reported();
}

// The stored row of a table by guid, or null.
CTcpDataTreeItem* LoadRow(const char* szTable, const std::string& sGuid, CTcpDataTreeItem& oRows)
{
    CTcpDataTreeItem oLookup;
    oLookup.SetName("Record");
    CTcpDataTreeItem* pKey = oLookup.AddChild("Row");
    pKey->SetAttr("table", szTable);
    pKey->SetAttr("guid", sGuid);
    oRows.SetName("Rows");
    if (!FzelLoadRowByGuid(oLookup, &oRows, nullptr))
        throw CvhCliError::Reported();
    return oRows.FindChild("Row");
}

// A stored record as the editor works on it: "Row" with its field tree unpacked.
// Raises CvhCliError when there is no record of that guid.
void LoadRecord(const std::string& sGuid, CTcpDataTreeItem& oRecord)
{
    CTcpDataTreeItem oRows;
    CTcpDataTreeItem* pStored = LoadRow("vh_row", sGuid, oRows);
    if (!pStored)
        throw CvhCliError("unknown record '" + sGuid + "'");
    oRecord.Clear();
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->CopyFrom(pStored);
    pRow->SetName("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    if (CTcpDataTreeItem* p = pRow->FindChild("rowid"))
        p->Remove();
    if (!pRow->UnpackChild("row_data", "row_data_tree"))
        throw CvhCliError("the fields of record '" + sGuid + "' cannot be read");
}

int64_t DeletionMark(const CTcpDataTreeItem& oRecord)
{
    return ToInt64(oRecord.FindChild("Row")->GetChildText("is_deleted"));
}

// A record of the list: live or in the trash. Deleted from the trash, it is gone for
// every view, and the commands treat it as unknown.
void LoadListedRecord(const std::string& sGuid, CTcpDataTreeItem& oRecord)
{
    LoadRecord(sGuid, oRecord);
    if (DeletionMark(oRecord) >= 2)
        throw CvhCliError("unknown record '" + sGuid + "' (it was deleted from the trash)");
}

bool InUserTree(const CTcpDataTreeItem* p)
{
    const CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    for (; p; p = p->GetParent())
        if (p == pRoot)
            return true;
    return false;
}

// A category of the user's tree that the tree panel may change; "0" names the root when
// bRootAllowed.
CTcpDataTreeItem* UserCategory(const std::string& sKey, bool bRootAllowed)
{
    if (sKey == g_szCategoryRootKey) {
        if (!bRootAllowed)
            throw CvhCliError("the root category '0' cannot be renamed or deleted");
        return g_f_GetCategoryTree();
    }
    CTcpDataTreeItem* p = FindCategory(sKey);
    if (!p)
        throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
    if (!InUserTree(p))
        throw CvhCliError("category '" + sKey + "' is built in and cannot be changed");
    return p;
}

// Files the record under a category as a click in the editor's tree does: the child
// named by the key carries the category's title.
void FileUnder(CTcpDataTreeItem& oRecord, const std::string& sKey)
{
    // The editor's tree offers the user's categories and the synchronised contacts; the
    // trash and the records added by a synchronisation are the program's own.
    const CTcpDataTreeItem* p =
        sKey == g_szCategoryTrashKey || sKey == g_szCategoryAddedKey ? nullptr : FindCategory(sKey);
    if (!p)
        throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
    CTcpDataTreeItem* pCats =
        oRecord.GetChild("Row")->GetChild("row_data_tree")->GetChild("categorys");
    pCats->SetChildText(sKey, p->GetText());
}

// The editor's save of a record whose boxes are given on the command line.
void SaveEdited(CTcpDataTreeItem& oRecord, const std::string& sType, const CvhCliFields& oFields,
                const CvhCliArgs& oArgs, const std::string& sStoredHeader)
{
    if (sType == "Contact" && oArgs.Has("header"))
        throw CvhCliError(
            "a Contact's header is made from its names; set --field FirstName=..., "
            "MiddleName, LastName instead");
    g_f_AddEditorFields(oRecord, sType);
    CTcpDataTreeItem* pFields = oRecord.GetChild("Row")->GetChild("row_data_tree");
    for (const auto& v : oFields.Values())
        pFields->SetChildText(v.first, v.second);
    for (const std::string& sKey : oArgs.Values("category"))
        FileUnder(oRecord, sKey);
    CTcpDataTreeItem* pCats = pFields->GetChild("categorys");
    for (const std::string& sKey : oArgs.Values("uncategory")) {
        CTcpDataTreeItem* p = pCats->FindChild(sKey);
        if (!p)
            throw CvhCliError("the record is not filed under category '" + sKey + "'");
        p->Remove();
    }
    const std::string sHeaderBox = oArgs.Value("header", sStoredHeader);
    const std::string sMissing = g_f_CheckRequiredField(sType, oRecord, sHeaderBox);
    if (!sMissing.empty())
        throw CvhCliError(sMissing);
    g_f_PrepareEditedRecord(oRecord, sType, sHeaderBox);
    if (!StoreRecord(oRecord, true))
        throw CvhCliError::Reported();
}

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

// Pre-order walk of a category tree, the top level at nDepth.
void PrintCategories(const CTcpDataTreeItem* pFirst, int nDepth)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        CvhCliJson()
            .Add("key", CategoryKey(*p))
            .Add("title", p->GetText())
            .AddNumber("depth", nDepth)
            .Print();
        PrintCategories(p->GetFirstChild(), nDepth + 1);
    }
}

// The fields a history entry shows as changed ("lbl-" + field name in its comparison).
std::vector<std::string> ChangedFields(CTcpDataTreeItem& oEntry)
{
    std::vector<std::string> v;
    if (!oEntry.UnpackChild("history_diff", "history_diff_tree"))
        return v;
    const CTcpDataTreeItem* pDiff = oEntry.FindChild("history_diff_tree")->FindChild("DiffHtml");
    for (const CTcpDataTreeItem* p = pDiff ? pDiff->GetFirstChild() : nullptr; p;
         p = p->GetNext()) {
        std::string s = p->GetName();
        if (s.compare(0, 4, "lbl-") == 0)
            s.erase(0, 4);
        v.push_back(s);
    }
    return v;
}

// What check found, one JSON line each.
class CProblems {
public:
    void Add(const char* szCheck, const std::string& sGuid, const std::string& sMessage)
    {
        CvhCliJson o;
        o.Add("check", szCheck);
        if (!sGuid.empty())
            o.Add("guid", sGuid);
        o.Add("message", sMessage).Print();
        ++m_nCount;
    }
    int Count() const { return m_nCount; }

private:
    int m_nCount = 0;
};

// Runs a statement and hands each row to fn; a database error passes on.
template <typename Fn>
void EachRow(const std::string& sSql, Fn fn)
{
    SthPtr p(g_oDbh.Prepare(sSql));
    while (const DBIpp::CRow* pRow = p->Fetch())
        fn(*pRow);
}

// An item from the bytes of a BLOB; false when they are not a tree.
bool LoadTree(const DBIpp::CField* pField, CTcpDataTreeItem& oTree)
{
    if (!pField || !pField->m_pData || pField->m_nLength <= 0)
        return false;
    try {
        oTree.LoadBytes(reinterpret_cast<const unsigned char*>(pField->m_pData),
                        static_cast<size_t>(pField->m_nLength));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
}  // namespace

CvhCliCommands::CvhCliCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliCommands::Run()
{
    static const std::map<std::string, void (CvhCliCommands::*)()> s_commands = {
        {"safes", &CvhCliCommands::Safes},
        {"create", &CvhCliCommands::Create},
        {"list", &CvhCliCommands::List},
        {"show", &CvhCliCommands::Show},
        {"add", &CvhCliCommands::Add},
        {"edit", &CvhCliCommands::Edit},
        {"delete", &CvhCliCommands::Delete},
        {"undelete", &CvhCliCommands::Undelete},
        {"history", &CvhCliCommands::History},
        {"restore-history", &CvhCliCommands::RestoreHistory},
        {"categories", &CvhCliCommands::Categories},
        {"category", &CvhCliCommands::Category},
        {"passwd", &CvhCliCommands::Passwd},
        {"backup", &CvhCliCommands::Backup},
        {"restore-backup", &CvhCliCommands::RestoreBackup},
        {"dump", &CvhCliCommands::Dump},
        {"check", &CvhCliCommands::Check},
    };
    if (g_f_CliJsonTransfer(m_oArgs, m_oInput))
        return;
    const auto it = s_commands.find(m_oArgs.Command());
    if (it == s_commands.end())
        throw CvhCliError("unknown command '" + m_oArgs.Command() + "'", CvhCliError::kUsage);
    (this->*it->second)();
}

void CvhCliCommands::Safes()
{
    CTcpDataTreeItem oSafes;
    oSafes.SetName("Safes");
    int nSelected = 0;
    std::vector<std::string> vSkipped;
    g_f_LoadSafeList(&oSafes, "", &nSelected, &vSkipped);
    for (const CTcpDataTreeItem* p = oSafes.GetFirstChild(); p; p = p->GetNext()) {
        CvhCliJson()
            .Add("dbguid", p->GetChildText("dbguid"))
            .Add("name", p->GetChildText("name"))
            .Add("owner", p->GetChildText("owner"))
            .Add("file", Utf8(g_pGlobals->m_sSafesDir) + "/" + p->GetName())
            .Print();
    }
    for (const std::string& s : vSkipped)
        g_f_CliNote("passed over " + s);
}

void CvhCliCommands::Create()
{
    SvhSafeFields oFields;
    oFields.sName = m_oArgs.Value("name");
    oFields.sOwner = m_oArgs.Value("owner");
    oFields.sEmail = m_oArgs.Value("email");
    oFields.sEmail2 = m_oArgs.Value("email2");
    oFields.sHint = m_oArgs.Value("hint");
    oFields.sPassword = m_oInput.ReadNewPassword("Password for the new safe: ", "password");
    struct SWipe {
        std::string& s;
        ~SWipe() { std::fill(s.begin(), s.end(), '\0'); }
    } oWipe{oFields.sPassword};
    if (const SvhFieldProblem oProblem = g_f_CheckNewSafeFields(oFields))
        throw CvhCliError(oProblem.sMessage);
    const wxString sTemplate = g_pGlobals->m_sBaseDir + "/empty1.base";
    if (!wxFileName::FileExists(sTemplate))
        throw CvhCliError("can't create a safe: the template safe '" + Utf8(sTemplate) +
                          "' is missing");
    std::string sDbguid;
    try {
        sDbguid = CreateSafe(oFields.sName, oFields.sOwner, oFields.sEmail, oFields.sEmail2,
                             oFields.sPassword, oFields.sHint);
    } catch (...) {
        g_f_CloseSafe();
        throw;
    }
    // Like a safe made by the wizard, it is opened afterwards with its password.
    g_f_CloseSafe();
    CvhCliJson().Add("dbguid", sDbguid).Print();
}

void CvhCliCommands::List()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    if (m_oArgs.Has("trash") && m_oArgs.Has("category"))
        throw CvhCliError("--trash lists the trash of every category; give no --category",
                          CvhCliError::kUsage);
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
    oInput.sSortDirection = m_oArgs.Has("asc") ? "asc" : "desc";
    const long long nLimit = m_oArgs.Number("limit", INT_MAX);
    const long long nOffset = m_oArgs.Number("offset", 0);
    oInput.sText = m_oArgs.Value("search");
    oInput.sSelectedKey = m_oArgs.Has("trash") ? g_szCategoryTrashKey : m_oArgs.Value("category");
    oInput.bSubCategories = m_oArgs.Has("subcategories");

    oSafe.Open(m_oInput);
    const SvhListSearch oSearch = MakeListSearch(oInput);
    CTcpDataTreeItem oPage;
    int64_t nCount = 0;
    if (!LoadListPage(oSearch, nOffset, static_cast<int>(std::min<long long>(nLimit, INT_MAX)),
                      &oPage, &nCount))
        throw CvhCliError::Reported();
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

void CvhCliCommands::Show()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    CTcpDataTreeItem oRecord;
    LoadRecord(m_oArgs.Arg(1), oRecord);
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    CvhCliJson o;
    for (const CTcpDataTreeItem* p = pRow->GetFirstChild(); p; p = p->GetNext()) {
        const std::string sName = p->GetName();
        if (sName == "row_data" || sName == "row_data_tree")
            continue;
        if (sName == "id" || sName == "is_deleted")
            o.AddNumber(sName, ToInt64(p->GetText()));
        else
            o.Add(sName, p->GetText());
    }
    CvhCliJson oFields;
    std::vector<std::string> vCategories;
    std::set<std::string> seen;
    const CTcpDataTreeItem* pTree = pRow->FindChild("row_data_tree");
    for (const CTcpDataTreeItem* p = pTree->GetFirstChild(); p; p = p->GetNext()) {
        const std::string sName = p->GetName();
        if (sName == "categorys") {
            for (const CTcpDataTreeItem* c = p->GetFirstChild(); c; c = c->GetNext())
                vCategories.push_back(c->GetName());
            continue;
        }
        // Lookups by name take the first field of a name; so does the output.
        if (!seen.insert(sName).second)
            continue;
        if (p->IsBinary())
            oFields.AddNumber(sName, p->GetDataLen());
        else
            oFields.Add(sName, p->GetText());
    }
    o.AddObject("fields", oFields).AddArray("categories", vCategories).Print();
}

void CvhCliCommands::Add()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    const SvhRowType& t = RequireType(m_oArgs.Arg(1));
    const CvhCliFields oFields(t, m_oArgs.Values("field"));
    oSafe.Open(m_oInput);
    CTcpDataTreeItem oRecord;
    MakeNewRecord(oRecord, t.szName, "");
    SaveEdited(oRecord, t.szName, oFields, m_oArgs, std::string());
    CvhCliJson().Add("guid", oRecord.FindChild("Row")->GetChildText("guid")).Print();
}

void CvhCliCommands::Edit()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const std::string sGuid = m_oArgs.Arg(1);
    CTcpDataTreeItem oRecord;
    LoadListedRecord(sGuid, oRecord);
    // Storing a record brings it back live; that is what undelete is for.
    if (DeletionMark(oRecord) != 0)
        throw CvhCliError("record '" + sGuid + "' is in the trash; undelete it first");
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    const std::string sType = pRow->GetChildText("row_type_name");
    const CvhCliFields oFields(RequireType(sType), m_oArgs.Values("field"));
    SaveEdited(oRecord, sType, oFields, m_oArgs, pRow->GetChildText("row_header"));
    CvhCliJson().Add("guid", sGuid).Print();
}

void CvhCliCommands::Delete()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // Every record is checked before the first is touched: a typing error changes nothing.
    std::vector<std::pair<std::string, int64_t>> vRecords;
    std::set<std::string> seen;
    for (size_t i = 1; i < m_oArgs.Positional().size(); ++i) {
        const std::string& sGuid = m_oArgs.Arg(i);
        if (!seen.insert(sGuid).second)
            continue;
        CTcpDataTreeItem oRecord;
        LoadListedRecord(sGuid, oRecord);
        vRecords.emplace_back(sGuid, DeletionMark(oRecord));
    }
    g_oDbh.Do("BEGIN;\n");
    for (const auto& r : vRecords) {
        CTcpDataTreeItem oRow;
        oRow.SetName("Row");
        oRow.SetAttr("table", "vh_row");
        oRow.SetAttr("guid", r.first);
        if (!MarkRowDeleted(oRow, true)) {
            g_oDbh.Do("ROLLBACK;\n");
            throw CvhCliError::Reported();
        }
    }
    g_oDbh.Do("COMMIT;\n");
    for (const auto& r : vRecords)
        CvhCliJson().Add("guid", r.first).AddNumber("is_deleted", r.second + 1).Print();
}

void CvhCliCommands::Undelete()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    std::vector<std::unique_ptr<CTcpDataTreeItem>> vRecords;
    std::set<std::string> seen;
    for (size_t i = 1; i < m_oArgs.Positional().size(); ++i) {
        const std::string& sGuid = m_oArgs.Arg(i);
        if (!seen.insert(sGuid).second)
            continue;
        auto pRecord = std::make_unique<CTcpDataTreeItem>();
        LoadRecord(sGuid, *pRecord);
        if (DeletionMark(*pRecord) == 0)
            throw CvhCliError("record '" + sGuid + "' is not deleted");
        vRecords.push_back(std::move(pRecord));
    }
    for (auto& pRecord : vRecords) {
        if (!StoreRecord(*pRecord, true))
            throw CvhCliError::Reported();
        CvhCliJson().Add("guid", pRecord->FindChild("Row")->GetChildText("guid")).Print();
    }
}

void CvhCliCommands::History()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const bool bOne = m_oArgs.Positional().size() > 1;
    const std::string sGuid = bOne ? m_oArgs.Arg(1) : std::string();
    CTcpDataTreeItem oEntries;
    QueryRows(
        "select guid, parent_guid, history_tab_name, history_sync, last_update, "
        "history_diff from vh_history" +
            (bOne ? " where parent_guid=" + DBIpp::Quote(sGuid) : std::string()) +
            " order by id desc;\n",
        &oEntries);
    if (bOne && !oEntries.GetFirstChild() && sGuid != kHistoryKeyCategories) {
        CTcpDataTreeItem oRows;
        if (!LoadRow("vh_row", sGuid, oRows))
            throw CvhCliError("unknown record '" + sGuid + "'");
    }
    for (CTcpDataTreeItem* p = oEntries.GetFirstChild(); p; p = p->GetNext()) {
        CvhCliJson()
            .Add("guid", p->GetChildText("guid"))
            .Add("parent_guid", p->GetChildText("parent_guid"))
            .Add("table", p->GetChildText("history_tab_name"))
            .Add("last_update", p->GetChildText("last_update"))
            .AddBool("sync", p->GetChildText("history_sync") == "1")
            .AddArray("fields", ChangedFields(*p))
            .Print();
    }
}

void CvhCliCommands::RestoreHistory()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const std::string sGuid = m_oArgs.Arg(1);
    CTcpDataTreeItem oRows;
    const CTcpDataTreeItem* pEntry = LoadRow("vh_history", sGuid, oRows);
    if (!pEntry)
        throw CvhCliError("unknown history entry '" + sGuid + "'");
    const std::string sTable = pEntry->GetChildText("history_tab_name");
    const std::string sParent = pEntry->GetChildText("parent_guid");
    const char* szKind = sTable == kHistoryTabCategories ? "categories" : "row";
    const int nMessages = g_f_CliMessageCount();
    if (!g_f_RestoreHistory(std::string("history_") + szKind + ":" + sGuid)) {
        if (g_f_CliMessageCount() != nMessages)
            throw CvhCliError::Reported();
        throw CvhCliError("history entry '" + sGuid + "' holds nothing to restore");
    }
    CvhCliJson().Add("restored", sParent).Add("table", sTable).Print();
}

void CvhCliCommands::Categories()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // As the tree panel lists them: the root standing for all records, the user's
    // categories, then the built-in ones.
    const CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    CvhCliJson()
        .Add("key", g_szCategoryRootKey)
        .Add("title", g_f_TextUtf8("lbl-all-categorys"))
        .AddNumber("depth", 0)
        .Print();
    PrintCategories(pRoot->GetFirstChild(), 1);
    PrintCategories(g_f_GetStaticCategories()->GetFirstChild(), 1);
}

void CvhCliCommands::Category()
{
    const std::string sAction = m_oArgs.Arg(1);
    const size_t nArgs = m_oArgs.Positional().size();
    const bool bTitled = sAction == "add" || sAction == "rename";
    if ((!bTitled && sAction != "delete") || nArgs != (bTitled ? 4u : 3u))
        throw CvhCliError("category takes: add PARENT_KEY TITLE, rename KEY TITLE or delete KEY",
                          CvhCliError::kUsage);
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const std::string sKey = m_oArgs.Arg(2);
    CTcpDataTreeItem* pCategory = UserCategory(sKey, sAction == "add");
    std::string sTitle = bTitled ? m_oArgs.Arg(3) : std::string();
    if (bTitled) {
        std::string sTrimmed = sTitle;
        Strata::TrimRight(sTrimmed);
        if (sTrimmed.empty())
            throw CvhCliError(g_f_TextWith("msg-Fill-field", g_f_TextUtf8("lbl-header")));
    }
    if (sAction == "add") {
        const CTcpDataTreeItem* pNew = CreateCategory(pCategory, sTitle);
        if (!pNew)
            throw CvhCliError("the category was not created");
        CvhCliJson().Add("key", pNew->GetName()).Add("title", pNew->GetText()).Print();
    } else if (sAction == "rename") {
        if (!RenameCategory(pCategory, sTitle))
            throw CvhCliError("the category was not renamed");
        CvhCliJson().Add("key", sKey).Add("title", pCategory->GetText()).Print();
    } else {
        if (!DeleteCategory(pCategory))
            throw CvhCliError("the category was not deleted");
        CvhCliJson().Add("key", sKey).Print();
    }
}

void CvhCliCommands::Passwd()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput, "Current password");
    std::string sPassword = m_oInput.ReadNewPassword("New password: ", "new password");
    std::string sHint = m_oInput.ReadLine("Password hint: ", "password hint");
    const SvhFieldProblem oProblem = g_f_CheckNewPassword(sPassword, sHint);
    if (oProblem) {
        std::fill(sPassword.begin(), sPassword.end(), '\0');
        throw CvhCliError(oProblem.sMessage);
    }
    try {
        ChangePassword(sPassword, sHint);
    } catch (...) {
        std::fill(sPassword.begin(), sPassword.end(), '\0');
        throw;
    }
    std::fill(sPassword.begin(), sPassword.end(), '\0');
    g_f_CliNote("the password of " + g_f_SafeTitle(oSafe.Info()) + " was changed");
}

void CvhCliCommands::Backup()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const wxString sOut = m_oArgs.Has("out") ? AbsolutePath(m_oArgs.Value("out")) : wxString();
    CvhCliJson().Add("file", Utf8(g_f_MakeBackup(sOut))).Print();
}

void CvhCliCommands::RestoreBackup()
{
    const wxString sPath = AbsolutePath(m_oArgs.Arg(0));
    if (!wxFileName::FileExists(sPath))
        throw CvhCliError("no such file '" + Utf8(sPath) + "'");
    CvhCliJson().Add("dbguid", g_f_RestoreBackup(sPath)).Print();
}

void CvhCliCommands::Dump()
{
    const std::string sPath = Utf8(AbsolutePath(m_oArgs.Arg(0)));
    Strata::CFile oFile(sPath);
    oFile.Open(O_RDONLY);
    // The two containers are told apart by their magic.
    char magic[18] = {};
    const size_t nRead = oFile.Read(magic, sizeof magic);
    oFile.Close();
    const std::string sMagic(magic, nRead);
    oFile.Open(O_RDONLY);
    if (sMagic == "tcpitemdatatreeobj") {
        CTcpDataTreeItem oItem;
        oItem.LoadFile(oFile, 30000);
        std::cout << oItem.ToXml();
        return;
    }
    if (sMagic.compare(0, 14, "tcpdatatreeobj") != 0)
        throw CvhCliError("'" + sPath + "' is neither an item file nor a tree-data document");
    Strata::CTcpDataTreeObj oDoc;
    oDoc.Load(oFile, 30000);
    // A document written uncompressed has nothing to unscramble; a wrong key raises.
    oDoc.SetKeyAndUncompress(m_oArgs.Value("key", g_f_SafeInfoKey()));
    std::cout << oDoc.ToXml();
}

void CvhCliCommands::Check()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    CProblems oProblems;

    EachRow("PRAGMA integrity_check;", [&](const DBIpp::CRow& r) {
        for (const auto& f : r)
            if (f.second.ToString() != "ok")
                oProblems.Add("integrity", "", f.second.ToString());
    });
    try {
        g_oDbh.Do("INSERT INTO vh_row_keys(vh_row_keys) VALUES('integrity-check');");
    } catch (const DBIpp::CEx& e) {
        oProblems.Add("search_index", "", e.what());
    }

    std::map<std::string, int> searchRows;
    EachRow("select parent_guid from vh_row_keys;",
            [&](const DBIpp::CRow& r) { ++searchRows[r.GetString("parent_guid")]; });

    int64_t nRecords = 0;
    EachRow("select guid, sha1, row_data from vh_row;", [&](const DBIpp::CRow& r) {
        ++nRecords;
        const std::string sGuid = r.GetString("guid");
        const auto it = searchRows.find(sGuid);
        const int nRows = it == searchRows.end() ? 0 : it->second;
        if (it != searchRows.end())
            searchRows.erase(it);
        if (nRows != 1)
            oProblems.Add("search_row", sGuid,
                          std::to_string(nRows) + " search rows instead of one");
        CTcpDataTreeItem oTree;
        if (!LoadTree(r.Find("row_data"), oTree))
            oProblems.Add("fields", sGuid, "the field tree cannot be read");
        else if (oTree.GetDigest() != r.GetString("sha1"))
            oProblems.Add("sha1", sGuid,
                          "sha1 " + r.GetString("sha1") + " is not the digest of the field tree, " +
                              oTree.GetDigest());
    });
    for (const auto& s : searchRows)
        oProblems.Add("search_row", s.first,
                      std::to_string(s.second) + " search rows for no record");

    int64_t nEntries = 0;
    EachRow("select guid, history_diff from vh_history;", [&](const DBIpp::CRow& r) {
        ++nEntries;
        CTcpDataTreeItem oTree;
        if (!LoadTree(r.Find("history_diff"), oTree) || !oTree.FindChild("OldRow"))
            oProblems.Add("history", r.GetString("guid"), "the history entry cannot be read");
    });

    if (oProblems.Count() > 0)
        throw CvhCliError(std::to_string(oProblems.Count()) +
                          (oProblems.Count() == 1 ? " problem" : " problems") + " found in " +
                          g_f_SafeTitle(oSafe.Info()));
    g_f_CliNote("no problems found in " + g_f_SafeTitle(oSafe.Info()) + " (" +
                std::to_string(nRecords) + " records, " + std::to_string(nEntries) +
                " history entries)");
}
