/*
 * Runs the category-tree commands on an opened safe. Lookups go through UserCategory, which lets
 * only the user's own tree be changed and keeps the root "0" usable only as a parent for add.
 * Listing and counting walk the tree through first-child and next-sibling links. restore-tree
 * installs HoldMessage for the length of the restore, so what the store would tell the user is
 * caught in s_sToldMessage and becomes the command's error text.
 */
#include "cli/vhCliCategoryCommands.h"

#include <wx/filename.h>

#include <string>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhSafeFieldRules.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
// Follows parent links upward; true only when the user's tree root is reached, so an item under
// the built-in categories, which hang from another root, gives false.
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
    // FindCategory can also find built-in categories; InUserTree is what refuses them.
    CTcpDataTreeItem* p = FindCategory(sKey);
    if (!p)
        throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
    if (!InUserTree(p))
        throw CvhCliError("category '" + sKey + "' is built in and cannot be changed");
    return p;
}

// A path as the user gave it, taken relative to the working directory.
std::string AbsolutePath(const std::string& sPath)
{
    wxFileName oName(wxString::FromUTF8(sPath));
    oName.MakeAbsolute();
    return oName.GetFullPath().ToStdString(wxConvUTF8);
}

// Counts the siblings from pFirst and all their descendants, not the parent: two top categories,
// one of them with three children, give 5.
int CountCategories(const CTcpDataTreeItem* pFirst)
{
    int n = 0;
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext())
        n += 1 + CountCategories(p->GetFirstChild());
    return n;
}

// What the store tells the user while a tree file is read: here it is the command's error.
std::string s_sToldMessage;
// Each message overwrites the last, so only the most recent one is kept.
void HoldMessage(const std::string& sText)
{
    s_sToldMessage = sText;
}

// Pre-order walk of a category tree, the top level at nDepth.
void PrintCategories(const CTcpDataTreeItem* pFirst, int nDepth)
{
    // Each item is printed before its children, the children one level deeper: a top category at
    // depth 1 and its child at depth 2.
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        CvhCliJson()
            .Add("key", CategoryKey(*p))
            .Add("title", p->GetText())
            .AddNumber("depth", nDepth)
            .Print();
        PrintCategories(p->GetFirstChild(), nDepth + 1);
    }
}
}  // namespace

CvhCliCategoryCommands::CvhCliCategoryCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliCategoryCommands::Categories()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // As the tree panel lists them: the root standing for all records, the user's
    // categories, then the built-in ones.
    const CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    // The root is printed by hand at depth 0 with its display title, because the walks below start
    // from first children and never print a root.
    CvhCliJson()
        .Add("key", g_szCategoryRootKey)
        .Add("title", g_f_TextUtf8("lbl-all-categorys"))
        .AddNumber("depth", 0)
        .Print();
    PrintCategories(pRoot->GetFirstChild(), 1);
    // The built-in categories also start at depth 1 and come after all of the user's.
    PrintCategories(g_f_GetStaticCategories()->GetFirstChild(), 1);
}

void CvhCliCategoryCommands::Category()
{
    const std::string sAction = m_oArgs.Arg(1);
    // The count includes the safe and the action: "SAFE add 0 Work" has 4 arguments and "SAFE
    // delete 12" has 3.
    const size_t nArgs = m_oArgs.Positional().size();
    const bool bTitled = sAction == "add" || sAction == "rename";
    if ((!bTitled && sAction != "delete") || nArgs != (bTitled ? 4u : 3u))
        throw CvhCliError("category takes: add PARENT_KEY TITLE, rename KEY TITLE or delete KEY",
                          CvhCliError::kUsage);
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const std::string sKey = m_oArgs.Arg(2);
    // Only add accepts "0", since a new top category has the root as its parent.
    CTcpDataTreeItem* pCategory = UserCategory(sKey, sAction == "add");
    std::string sTitle = bTitled ? m_oArgs.Arg(3) : std::string();
    // A title of blanks only is refused; the check trims a copy, so trailing blanks of an accepted
    // title are kept.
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
        // The key printed is the name the store gave the new category.
        CvhCliJson().Add("key", pNew->GetName()).Add("title", pNew->GetText()).Print();
    } else if (sAction == "rename") {
        if (!RenameCategory(pCategory, sTitle))
            throw CvhCliError("the category was not renamed");
        // The title is read back from the category, so the output shows what was stored.
        CvhCliJson().Add("key", sKey).Add("title", pCategory->GetText()).Print();
    } else {
        if (!DeleteCategory(pCategory))
            throw CvhCliError("the category was not deleted");
        CvhCliJson().Add("key", sKey).Print();
    }
}

void CvhCliCategoryCommands::BackupTree()
{
    if (!m_oArgs.Has("out"))
        throw CvhCliError("backup-tree needs --out FILE", CvhCliError::kUsage);
    const std::string sOut = AbsolutePath(m_oArgs.Value("out"));
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // The count is taken from the open safe's tree after the file is written.
    WriteCategoryTreeFile(sOut);
    CvhCliJson()
        .Add("file", sOut)
        .AddNumber("categories", CountCategories(g_f_GetCategoryTree()->GetFirstChild()))
        .Print();
}

void CvhCliCategoryCommands::RestoreTree()
{
    // Checked before the safe is opened, as in the other file commands.
    const std::string sFile = AbsolutePath(m_oArgs.Arg(1));
    if (!wxFileName::FileExists(wxString::FromUTF8(sFile)))
        throw CvhCliError("no such file '" + sFile + "'");
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    {
        // The guard's scope ends at the closing brace, whether the restore succeeds or raises.
        CvhNotifyGuard oHold(&HoldMessage);
        // Cleared so that a message from an earlier call cannot become this error.
        s_sToldMessage.clear();
        if (!RestoreCategoryTreeFile(sFile))
            throw CvhCliError(s_sToldMessage + ": '" + sFile + "'");
    }
    // Counted after the restore, so the number is that of the restored tree.
    CvhCliJson()
        .Add("file", sFile)
        .AddNumber("categories", CountCategories(g_f_GetCategoryTree()->GetFirstChild()))
        .Print();
}
