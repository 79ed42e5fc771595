#include "store/vhCategories.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "dbipp/Dbh.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhAtomicFile.h"
#include "store/vhBackup.h"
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
const char* const g_szCategoryCardDavKey = "0-1-sync-carddav";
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
    // Never destroyed: a safe closed by another static's destructor at exit (a test or bench
    // fixture) still finds the tree it drops, whatever the order of destruction.
    static SUserTree& s_tree = *new SUserTree;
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

// The key an item's name gives, empty for an item without a name. Such an item is no
// category: trees are rid of them where they come in, and every walk passes over one
// with all below it, as if it were not there.
std::string NameOf(const CTcpDataTreeItem& oItem)
{
    const char* szName = oItem.GetName();
    return szName ? std::string(szName) : std::string();
}

bool FindPath(const CTcpDataTreeItem* pFirst, const std::string& sParentPath,
              const std::string& sKey, bool bWithLinks, std::string* pOut)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        const std::string sName = NameOf(*p);
        if (sName.empty())
            continue;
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
    if (sKey.empty())
        return nullptr;
    for (CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        const std::string sName = NameOf(*p);
        if (sName.empty())
            continue;
        if (sName == sKey)
            return p;
        if (CTcpDataTreeItem* pFound = FindIn(p->GetFirstChild(), sKey))
            return pFound;
    }
    return nullptr;
}

void AppendOutline(const CTcpDataTreeItem* pFirst, int nLevel, std::string& sOut)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        if (NameOf(*p).empty())
            continue;
        sOut.append(static_cast<size_t>(nLevel) * 4, ' ');
        sOut += p->GetText();
        sOut += '\n';
        AppendOutline(p->GetFirstChild(), nLevel + 1, sOut);
    }
}

void AppendKeys(const CTcpDataTreeItem* pFirst, std::string& sOut)
{
    for (const CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        const std::string sName = NameOf(*p);
        if (sName.empty())
            continue;
        sOut += " OR ";
        sOut += sName;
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

// The key of an item of the loaded tree: "0" for its root (whatever it is named).
std::string LoadedKey(const CTcpDataTreeItem* p)
{
    return p == UserTree().pTree.get() ? std::string(g_szCategoryRootKey) : NameOf(*p);
}

// The category with that key in oTree, oTree itself for "0"; null when there is none.
CTcpDataTreeItem* ByKey(CTcpDataTreeItem& oTree, const std::string& sKey)
{
    return sKey == g_szCategoryRootKey ? &oTree : FindIn(oTree.GetFirstChild(), sKey);
}

std::string TrimmedTitle(const std::string& sTitle)
{
    std::string s = sTitle;
    Strata::TrimRight(s);
    return s;
}

// The stored tree into pOut (left empty when there is none), rid of items without a name.
// Unlike GetConf this lets a failing read raise its error, a busy database included:
// taking it for "no tree yet" would let the next save replace the user's categories with
// a tree of that one edit.
void LoadStoredTree(CTcpDataTreeItem* pOut)
{
    DBIpp::CSthPtr p(g_oDbh.Prepare("select  key_val  from vh_conf where key_name='categories';"));
    const DBIpp::CRow* pRow = p->Fetch();
    const DBIpp::CField* pVal = pRow ? pRow->Find("key_val") : nullptr;
    if (pVal && pVal->m_pData && pVal->m_nLength > 0)
        pOut->LoadBytes(reinterpret_cast<const unsigned char*>(pVal->m_pData),
                        static_cast<size_t>(pVal->m_nLength));
    pOut->SetName(kRootName);
    DropNamelessItems(*pOut);
}

void CollectItems(CTcpDataTreeItem* pFirst, std::vector<CTcpDataTreeItem*>& vOut)
{
    for (CTcpDataTreeItem* p = pFirst; p; p = p->GetNext()) {
        vOut.push_back(p);
        CollectItems(p->GetFirstChild(), vOut);
    }
}

// Builds the children of oSource below pParent, taking the item of a key from mSpare when
// it has one, else a new one.
void PlaceItems(CTcpDataTreeItem& oParent, CTcpDataTreeItem& oSource,
                std::unordered_map<std::string, CTcpDataTreeItem*>& mSpare)
{
    for (CTcpDataTreeItem* pFrom = oSource.GetFirstChild(); pFrom; pFrom = pFrom->GetNext()) {
        const std::string sKey = NameOf(*pFrom);
        if (sKey.empty())
            continue;
        CTcpDataTreeItem* pItem = nullptr;
        auto it = mSpare.find(sKey);
        if (it != mSpare.end()) {
            pItem = it->second;
            mSpare.erase(it);
        } else {
            pItem = new CTcpDataTreeItem;
        }
        // Name, value and attributes without the children: CopyFrom copies deep, so the
        // children step aside meanwhile.
        std::vector<CTcpDataTreeItem*> vChildren;
        for (CTcpDataTreeItem* c = pFrom->GetFirstChild(); c; c = c->GetNext())
            vChildren.push_back(c);
        for (CTcpDataTreeItem* c : vChildren)
            c->Unlink();
        pItem->CopyFrom(pFrom);
        for (CTcpDataTreeItem* c : vChildren)
            pFrom->AppendChild(c);
        oParent.AppendChild(pItem);
        PlaceItems(*pItem, *pFrom, mSpare);
    }
}

// Makes the loaded tree the same as oTree (as just stored or read). The item of every key
// that both trees hold stays the same object: callers hold pointers into the loaded tree
// across a change (the category a command renames, a panel's parent), and only the items
// of keys that are gone are destroyed.
void RefreshLoaded(CTcpDataTreeItem& oTree)
{
    SUserTree& t = UserTree();
    CTcpDataTreeItem& oLoaded = *t.pTree;
    if (!t.bLoaded || t.sDbName != g_oDbh.DbName())
        ResetToEmptyRoot(oLoaded);
    if (&oTree != &oLoaded) {
        std::vector<CTcpDataTreeItem*> vOld;
        CollectItems(oLoaded.GetFirstChild(), vOld);
        std::unordered_map<std::string, CTcpDataTreeItem*> mSpare;
        for (CTcpDataTreeItem* p : vOld) {
            const std::string sKey = NameOf(*p);
            if (!sKey.empty())
                mSpare.emplace(sKey, p);  // the first of a key, as FindCategory sees it
        }
        for (auto it = vOld.rbegin(); it != vOld.rend(); ++it)
            (*it)->Unlink();
        PlaceItems(oLoaded, oTree, mSpare);
        for (CTcpDataTreeItem* p : vOld)
            if (!p->GetParent())
                delete p;  // its children, if any, were taken out before
    }
    oLoaded.SetName(kRootName);
    t.bLoaded = true;
    t.sDbName = g_oDbh.DbName();
}

// One change of the user's tree. Inside one transaction (whose write lock keeps other
// writers out from the read to the commit) the stored tree is read, fnChange applies the
// change to a copy of it and says whether there was one, and the copy is stored with its
// history entry. Then the loaded tree follows the stored one, also when fnChange found
// nothing to change (its category may be gone in another program's edit). Whether the
// tree changed; errors pass on and leave both trees as they were.
template <class Fn>
bool ChangeStoredTree(Fn fnChange)
{
    CTcpDataTreeItem oStored;
    CTcpDataTreeItem oTree;
    bool bChanged = false;
    {
        CvhTransaction oTx;
        LoadStoredTree(&oStored);
        oTree.CopyFrom(&oStored);
        bChanged = fnChange(oTree);
        if (bChanged) {
            oTree.SetName(kRootName);
            DropNamelessItems(oTree);
            g_f_WriteCategoryHistory(&oStored, GetCategoryOutline(oStored),
                                     GetCategoryOutline(oTree));
            SetConf(kConfKey, oTree);
            oTx.Commit();
        }
    }
    RefreshLoaded(bChanged ? oTree : oStored);
    return bChanged;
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
    pSync->AddChild(g_szCategoryCardDavKey, g_f_TextUtf8("lbl-CardDAV"));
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

bool DropNamelessItems(CTcpDataTreeItem& oTree)
{
    bool bDropped = false;
    for (CTcpDataTreeItem* p = oTree.GetFirstChild(); p;) {
        CTcpDataTreeItem* pNext = p->GetNext();
        if (NameOf(*p).empty()) {
            p->Remove();
            bDropped = true;
        } else if (DropNamelessItems(*p)) {
            bDropped = true;
        }
        p = pNext;
    }
    return bDropped;
}

CTcpDataTreeItem* FindCategory(const std::string& sKey)
{
    if (CTcpDataTreeItem* p = FindCategoryIn(g_f_GetCategoryTree(), sKey))
        return p;
    return FindCategoryIn(g_f_GetStaticCategories(), sKey);
}

CTcpDataTreeItem* FindCategoryIn(CTcpDataTreeItem* pRoot, const std::string& sKey)
{
    return pRoot ? FindIn(pRoot->GetFirstChild(), sKey) : nullptr;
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
    CTcpDataTreeItem oNew;
    oNew.CopyFrom(&oTree);  // oTree may be the loaded tree, which follows the stored one
    ChangeStoredTree([&](CTcpDataTreeItem& oStored) {
        oStored.CopyFrom(&oNew);
        return true;
    });
}

CTcpDataTreeItem* CreateCategory(CTcpDataTreeItem* pParent, const std::string& sTitle)
{
    const std::string s = TrimmedTitle(sTitle);
    if (s.empty() || !InUserTree(pParent))
        return nullptr;
    const std::string sParentKey = LoadedKey(pParent);
    const std::string sKey = MakeGuid();
    const bool bCreated = ChangeStoredTree([&](CTcpDataTreeItem& oTree) {
        CTcpDataTreeItem* p = ByKey(oTree, sParentKey);
        if (!p)
            return false;
        p->AddChild(sKey, s);
        return true;
    });
    return bCreated ? FindIn(UserTree().pTree->GetFirstChild(), sKey) : nullptr;
}

bool RenameCategory(CTcpDataTreeItem* pCategory, const std::string& sTitle)
{
    const std::string s = TrimmedTitle(sTitle);
    if (s.empty() || !InUserTree(pCategory) || pCategory == UserTree().pTree.get())
        return false;
    const std::string sKey = NameOf(*pCategory);
    return ChangeStoredTree([&](CTcpDataTreeItem& oTree) {
        CTcpDataTreeItem* p = FindIn(oTree.GetFirstChild(), sKey);
        if (!p)
            return false;
        p->SetText(s);
        return true;
    });
}

bool DeleteCategory(CTcpDataTreeItem* pCategory)
{
    if (!InUserTree(pCategory) || pCategory == UserTree().pTree.get())
        return false;
    const std::string sKey = NameOf(*pCategory);
    return ChangeStoredTree([&](CTcpDataTreeItem& oTree) {
        CTcpDataTreeItem* p = FindIn(oTree.GetFirstChild(), sKey);
        if (!p)
            return false;
        p->Remove();
        return true;
    });
}

bool MoveCategory(const std::string& sKey, const std::string& sTargetKey, bool bInto)
{
    if (sKey.empty() || sKey == g_szCategoryRootKey || sTargetKey.empty())
        return false;
    return ChangeStoredTree([&](CTcpDataTreeItem& oTree) {
        CTcpDataTreeItem* pMoved = FindIn(oTree.GetFirstChild(), sKey);
        CTcpDataTreeItem* pTarget = ByKey(oTree, sTargetKey);
        if (!pMoved || !pTarget || (!bInto && pTarget == &oTree))
            return false;
        // The tree refuses a move onto the category itself or into its own subtree, and
        // one that leaves it where it is.
        return bInto ? pTarget->MoveToChilds(pMoved) : pMoved->MoveBefore(pTarget);
    });
}

void WriteCategoryTreeFile(const std::string& sPath)
{
    Strata::CFileMem oMem;
    g_f_GetCategoryTree()->SaveFile(oMem, 30000);
    const wxString sFile = wxString::FromUTF8(sPath);
    CvhAtomicFile::WriteAll(
        sFile, std::string(reinterpret_cast<const char*>(oMem.GetData()), oMem.GetSize()));
    g_f_RemoveDuplicates(sFile, false);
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
    const bool bRussian = g_pGlobals && g_pGlobals->m_sLang == "Russian";
    ChangeStoredTree([&](CTcpDataTreeItem& oTree) {
        for (const SDefaultCategory& c : kDefaults) {
            if (FindIn(oTree.GetFirstChild(), c.szKey))
                continue;
            CTcpDataTreeItem* pParent =
                c.szParent ? FindIn(oTree.GetFirstChild(), c.szParent) : &oTree;
            if (!pParent)
                pParent = &oTree;
            pParent->AddChild(c.szKey, bRussian ? c.szRussian : c.szEnglish);
        }
        return true;
    });
}
