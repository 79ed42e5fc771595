#include "store/vhCategories.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <memory>

#include "dbipp/Dbh.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhAtomicFile.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhHistory.h"
#include "store/vhHtmlEscape.h"
#include "store/vhNotify.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

const char* const g_szCategoryRootKey = "0";
const char* const g_szCategoryTrashKey = "0-deleted";
const char* const g_szCategorySyncKey = "0-sync-contacts";
const char* const g_szCategoryGoogleKey = "0-1-sync-google";
const char* const g_szCategoryOutlookKey = "0-1-sync-outlook";
const char* const g_szCategoryAddedKey = "0-added-after-syns";

namespace {
const char* const kRootName = "Categories";
const char* const kConfKey = "categories";

struct SUserTree {
    std::unique_ptr<CTcpDataTreeItem> pTree;
    bool bLoaded = false;
    std::string sDbName;  // the database the loaded tree belongs to
};

SUserTree& UserTree()
{
    static SUserTree s_tree;
    if (!s_tree.pTree) {
        s_tree.pTree.reset(new CTcpDataTreeItem);
        s_tree.pTree->SetName(kRootName);
    }
    return s_tree;
}

void ResetToEmptyRoot(CTcpDataTreeItem& oTree)
{
    oTree.Clear();
    oTree.SetName(kRootName);
}

std::unique_ptr<CTcpDataTreeItem>& StaticTree()
{
    static std::unique_ptr<CTcpDataTreeItem> s_pTree;
    return s_pTree;
}

// The language the built-in tree was last built in.
std::string& StaticTreeLanguage()
{
    static std::string s_sLang;
    return s_sLang;
}

std::string CurrentLanguage()
{
    return g_pGlobals ? g_pGlobals->m_sLang.ToStdString(wxConvUTF8) : std::string();
}

bool FindPath(const CTcpDataTreeItem* pFirst, const std::string& sParentPath,
              const std::string& sKey, bool bWithLinks, std::string* pOut)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        const std::string sName = p->GetName();
        std::string sPath = sParentPath + "/ ";
        if (bWithLinks) {
            // Keys from a restored file are outside input: escaped like the title, which
            // changes nothing for the keys the program makes.
            sPath += "<a href=\"category-guid:" + g_f_EscapeHtml(sName, false) + "\">" +
                     g_f_EscapeHtml(p->GetText(), false) + "</a>";
        } else {
            sPath += p->GetText();
        }
        sPath += ' ';
        if (sName == sKey) {
            *pOut = sPath;
            return true;
        }
        if (FindPath(p->GetFirstChild(), sPath, sKey, bWithLinks, pOut))
            return true;
    }
    return false;
}

CTcpDataTreeItem* FindIn(CTcpDataTreeItem* pFirst, const std::string& sKey)
{
    for (CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        if (sKey == p->GetName())
            return p;
        if (CTcpDataTreeItem* pFound = FindIn(p->GetFirstChild(), sKey))
            return pFound;
    }
    return nullptr;
}

void AppendOutline(const CTcpDataTreeItem* pFirst, int nLevel, std::string& sOut)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        sOut.append(static_cast<size_t>(nLevel) * 4, ' ');
        sOut += p->GetText();
        sOut += '\n';
        AppendOutline(p->GetFirstChild(), nLevel + 1, sOut);
    }
}

void AppendKeys(const CTcpDataTreeItem* pFirst, std::string& sOut)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        sOut += " OR ";
        sOut += p->GetName();
        AppendKeys(p->GetFirstChild(), sOut);
    }
}

bool InUserTree(const CTcpDataTreeItem* p)
{
    const CTcpDataTreeItem* pRoot = UserTree().pTree.get();
    for (; p; p = p->GetParent())
        if (p == pRoot)
            return true;
    return false;
}

std::string TrimmedTitle(const std::string& sTitle)
{
    std::string s = sTitle;
    Strata::TrimRight(s);
    return s;
}

struct SthReleaser {
    void operator()(DBIpp::CSth* p) const
    {
        if (p)
            p->Release();
    }
};

// The stored tree into pOut (left empty when there is none). Unlike GetConf this lets a
// failing read raise its error: taking it for "no tree yet" would let the next save
// replace the user's categories with an empty tree.
void LoadStoredTree(CTcpDataTreeItem* pOut)
{
    std::unique_ptr<DBIpp::CSth, SthReleaser> p(
        g_oDbh.Prepare("select  key_val  from vh_conf where key_name='categories';"));
    const DBIpp::CRow* pRow = p->Fetch();
    const DBIpp::CField* pVal = pRow ? pRow->Find("key_val") : nullptr;
    if (pVal && pVal->m_pData && pVal->m_nLength > 0)
        pOut->LoadBytes(reinterpret_cast<const unsigned char*>(pVal->m_pData),
                        static_cast<size_t>(pVal->m_nLength));
    pOut->SetName(kRootName);
}

struct SDefaultCategory {
    const char* szKey;
    const char* szParent;  // null at the top
    const char* szEnglish;
    const char* szRussian;
};

const SDefaultCategory kDefaults[] = {
    {"Contacts", nullptr, "Contacts", "Контакты"},
    {"Contacts-work", "Contacts", "Work", "Коллеги по работе"},
    {"Contacts-home", "Contacts", "Home", "Родственники"},
    {"Contacts-friend", "Contacts", "Friend", "Друзья"},
    {"Banks", nullptr, "Banks", "Банки"},
    {"Banks-address", "Banks", "Addresses", "Адреса"},
    {"Banks-ccard", "Banks", "Credit Cards", "Кредитные карты"},
    {"Urls", nullptr, "Urls", "Доступ"},
    {"Urls-sites", "Urls", "Access to sites", "Доступ к сайтам"},
    {"Urls-ssh", "Urls", "Access to ssh", "Доступ ssh"},
    {"Urls-sftp", "Urls", "Access to sftp", "Доступ sftp"},
    {"Notes", nullptr, "Notes", "Заметки"},
    {"Notes-memo", "Notes", "Memo", "Памятки"},
    {"Notes-recept", "Notes", "Recipe", "Рецепты"},
    {"Notes-over", "Notes", "Over", "Разное"},
    {"Calls", nullptr, "Calls", "Звонки"},
    {"Calls-need", "Calls", "Need to call", "Необходимо позвонить"},
    {"Calls-busy", "Calls", "Busy", "Занято"},
    {"Calls-dont-ansver", "Calls", "No ansver", "Не отвечают"},
    {"Calls-ok", "Calls", "Phoned", "Дозвонился"},
    {"Todo", nullptr, "To do", "Задания"},
    {"Todo-1", "Todo", "Very important", "Очень важно"},
    {"Todo-2", "Todo", "Important", "Важно"},
    {"Todo-3", "Todo", "Is possible", "Сделать по возможности"},
    {"Todo-ok", "Todo", "Done", "Сделано"},
};
}  // namespace

CTcpDataTreeItem* g_f_GetCategoryTree()
{
    SUserTree& t = UserTree();
    if (!g_oDbh.IsConnected()) {
        if (t.bLoaded) {
            ResetToEmptyRoot(*t.pTree);
            t.bLoaded = false;
        }
        return t.pTree.get();
    }
    if (t.bLoaded && t.sDbName == g_oDbh.DbName())
        return t.pTree.get();
    ResetToEmptyRoot(*t.pTree);
    t.bLoaded = false;
    try {
        LoadStoredTree(t.pTree.get());
    } catch (...) {
        ResetToEmptyRoot(*t.pTree);
        throw;
    }
    t.bLoaded = true;
    t.sDbName = g_oDbh.DbName();
    return t.pTree.get();
}

void g_f_DropCategoryTree()
{
    SUserTree& t = UserTree();
    ResetToEmptyRoot(*t.pTree);
    t.bLoaded = false;
    t.sDbName.clear();
}

CTcpDataTreeItem* g_f_GetStaticCategories()
{
    // Built at start-up and on a change of language; a caller that asks in another
    // language than the tree's (a program folder of its own) gets it rebuilt.
    if (!StaticTree() || StaticTreeLanguage() != CurrentLanguage())
        MakeStaticCategories();
    return StaticTree().get();
}

void MakeStaticCategories()
{
    std::unique_ptr<CTcpDataTreeItem>& p = StaticTree();
    if (!p)
        p.reset(new CTcpDataTreeItem);
    p->Clear();
    p->SetName("StaticCategory");
    StaticTreeLanguage() = CurrentLanguage();
    CTcpDataTreeItem* pSync = p->AddChild(g_szCategorySyncKey, g_f_TextUtf8("lbl-Sync-contacts"));
    pSync->AddChild(g_szCategoryGoogleKey, g_f_TextUtf8("lbl-Google"));
    pSync->AddChild(g_szCategoryOutlookKey, g_f_TextUtf8("lbl-Outlook"));
    p->AddChild(g_szCategoryAddedKey, g_f_TextUtf8("lbl-Added-after-syns"));
    p->AddChild(g_szCategoryTrashKey, g_f_TextUtf8("lbl-Deleted"));
}

std::string CategoryKey(const CTcpDataTreeItem& oItem)
{
    const char* szName = oItem.GetName();
    if (!szName)
        return std::string();
    return std::string(szName) == kRootName ? g_szCategoryRootKey : szName;
}

CTcpDataTreeItem* FindCategory(const std::string& sKey)
{
    if (CTcpDataTreeItem* p = FindCategoryIn(g_f_GetCategoryTree(), sKey))
        return p;
    return FindCategoryIn(g_f_GetStaticCategories(), sKey);
}

CTcpDataTreeItem* FindCategoryIn(CTcpDataTreeItem* pRoot, const std::string& sKey)
{
    return FindIn(pRoot->GetFirstChild(), sKey);
}

std::string GetCategoryPath(const std::string& sKey, bool bWithLinks)
{
    std::string sPath;
    if (FindPath(g_f_GetCategoryTree()->GetFirstChild(), std::string(), sKey, bWithLinks, &sPath))
        return sPath;
    if (FindPath(g_f_GetStaticCategories()->GetFirstChild(), std::string(), sKey, bWithLinks,
                 &sPath))
        return sPath;
    return std::string();
}

std::string GetCategoryOutline(const CTcpDataTreeItem& oTree)
{
    std::string s;
    AppendOutline(oTree.GetFirstChild(), 0, s);
    return s;
}

std::string GetSubCategoryKeys(const std::string& sKey)
{
    const CTcpDataTreeItem* p = FindCategory(sKey);
    if (!p)
        return std::string();
    std::string s = sKey;
    AppendKeys(p->GetFirstChild(), s);
    return s;
}

void SaveCategoryTree(const CTcpDataTreeItem& oTree)
{
    CTcpDataTreeItem oStored;
    LoadStoredTree(&oStored);  // named as the root: a restore looks it up by that name

    // The stored root always carries the root's name, whatever the caller's tree is called.
    CTcpDataTreeItem oRenamed;
    const CTcpDataTreeItem* pNew = &oTree;
    if (CategoryKey(oTree) != g_szCategoryRootKey) {
        oRenamed.CopyFrom(&oTree);
        oRenamed.SetName(kRootName);
        pNew = &oRenamed;
    }

    const std::string sOld = GetCategoryOutline(oStored);
    const std::string sNew = GetCategoryOutline(*pNew);
    // Nests in a caller's transaction and keeps the entry and the tree together.
    {
        CvhTransaction oTx;
        g_f_WriteCategoryHistory(&oStored, sOld, sNew);
        SetConf(kConfKey, *pNew);
        oTx.Commit();
    }

    SUserTree& t = UserTree();
    if (pNew != t.pTree.get()) {
        t.pTree->Clear();
        t.pTree->CopyFrom(pNew);
    }
    t.bLoaded = true;
    t.sDbName = g_oDbh.DbName();
}

CTcpDataTreeItem* CreateCategory(CTcpDataTreeItem* pParent, const std::string& sTitle)
{
    const std::string s = TrimmedTitle(sTitle);
    if (s.empty() || !InUserTree(pParent))
        return nullptr;
    CTcpDataTreeItem* pNew = pParent->AddChild(MakeGuid(), s);
    try {
        SaveCategoryTree(*UserTree().pTree);
    } catch (...) {
        pNew->Remove();
        throw;
    }
    return pNew;
}

bool RenameCategory(CTcpDataTreeItem* pCategory, const std::string& sTitle)
{
    const std::string s = TrimmedTitle(sTitle);
    if (s.empty() || !InUserTree(pCategory) || pCategory == UserTree().pTree.get())
        return false;
    const std::string sOld = pCategory->GetText();
    pCategory->SetText(s);
    try {
        SaveCategoryTree(*UserTree().pTree);
    } catch (...) {
        pCategory->SetText(sOld);
        throw;
    }
    return true;
}

bool DeleteCategory(CTcpDataTreeItem* pCategory)
{
    CTcpDataTreeItem* pRoot = UserTree().pTree.get();
    if (!InUserTree(pCategory) || pCategory == pRoot)
        return false;
    CTcpDataTreeItem oBefore;
    oBefore.CopyFrom(pRoot);
    pCategory->Remove();
    try {
        SaveCategoryTree(*pRoot);
    } catch (...) {
        pRoot->Clear();
        pRoot->CopyFrom(&oBefore);
        throw;
    }
    return true;
}

bool MoveCategory(const std::string& sKey, const std::string& sTargetKey, bool bInto)
{
    CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
    if (sKey.empty() || sKey == g_szCategoryRootKey || sTargetKey.empty())
        return false;
    CTcpDataTreeItem* pMoved = FindIn(pRoot->GetFirstChild(), sKey);
    CTcpDataTreeItem* pTarget =
        sTargetKey == g_szCategoryRootKey ? pRoot : FindIn(pRoot->GetFirstChild(), sTargetKey);
    if (!pMoved || !pTarget || (!bInto && pTarget == pRoot))
        return false;
    CTcpDataTreeItem oBefore;
    oBefore.CopyFrom(pRoot);
    // The tree refuses a move onto the category itself or into its own subtree.
    if (!(bInto ? pTarget->MoveToChilds(pMoved) : pMoved->MoveBefore(pTarget)))
        return false;
    try {
        SaveCategoryTree(*pRoot);
    } catch (...) {
        pRoot->Clear();
        pRoot->CopyFrom(&oBefore);
        throw;
    }
    return true;
}

void WriteCategoryTreeFile(const std::string& sPath)
{
    Strata::CFileMem oMem;
    g_f_GetCategoryTree()->SaveFile(oMem, 30000);
    CvhAtomicFile::WriteAll(
        wxString::FromUTF8(sPath),
        std::string(reinterpret_cast<const char*>(oMem.GetData()), oMem.GetSize()));
}

bool RestoreCategoryTreeFile(const std::string& sPath)
{
    const wxString sFile = wxString::FromUTF8(sPath);
    std::string sBytes;
    {
        wxLogNull oNoLog;  // a missing file is told by the message below
        wxFile oFile;
        if (wxFileExists(sFile) && oFile.Open(sFile)) {
            const wxFileOffset nLen = oFile.Length();
            if (nLen > 0) {
                sBytes.resize(static_cast<size_t>(nLen));
                if (oFile.Read(&sBytes[0], sBytes.size()) != static_cast<ssize_t>(nLen))
                    sBytes.clear();
            }
        }
    }
    if (sBytes.empty()) {
        g_f_ShowMessage("Category tree file is empty");
        return false;
    }
    Strata::CFileMem oMem(sBytes.data(), sBytes.size());
    CTcpDataTreeItem oTree;
    oTree.LoadFile(oMem, 0);
    oTree.SetName(kRootName);
    SaveCategoryTree(oTree);
    return true;
}

void WriteDefaultCategories()
{
    // The handle may have been switched to the new safe without a close.
    g_f_DropCategoryTree();
    try {
        CTcpDataTreeItem* pRoot = g_f_GetCategoryTree();
        const bool bRussian = g_pGlobals && g_pGlobals->m_sLang == "Russian";
        for (const SDefaultCategory& c : kDefaults) {
            if (FindIn(pRoot->GetFirstChild(), c.szKey))
                continue;
            CTcpDataTreeItem* pParent =
                c.szParent ? FindIn(pRoot->GetFirstChild(), c.szParent) : pRoot;
            if (!pParent)
                pParent = pRoot;
            pParent->AddChild(c.szKey, bRussian ? c.szRussian : c.szEnglish);
        }
        SaveCategoryTree(*pRoot);
    } catch (...) {
        g_f_DropCategoryTree();  // nothing of it was stored
        throw;
    }
}
