// A category-tree file from outside bytes, restored into an open safe, and then every
// category and search-key function over what it holds and over the file's tree as it
// loaded: a record filed under its keys, too. A malformed file raises the reader's error;
// nothing else may escape, crash or hang. Each input's changes are rolled back.
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowKeys.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "store/vhSafeKeys.h"
#include "store/vhTransaction.h"
#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"

#include "FuzzSafe.h"

using Strata::CTcpDataTreeItem;
using vhfuzz::Folder;
using vhfuzz::OpenSafeInNewFolder;
using vhfuzz::RemoveFolder;

namespace {

// Keys looked up per input: enough to reach every kind of item, few enough that a tree of
// thousands of items stays fast.
constexpr size_t kMaxKeys = 32;

void CollectKeys(const CTcpDataTreeItem* pFirst, std::vector<std::string>& vKeys)
{
    for (const CTcpDataTreeItem* p = pFirst; p && vKeys.size() < kMaxKeys; p = p->GetNext()) {
        vKeys.push_back(CategoryKey(*p));
        CollectKeys(p->GetFirstChild(), vKeys);
    }
}

bool HasNameless(const CTcpDataTreeItem& oTree)
{
    CTcpDataTreeItem oCopy;
    oCopy.CopyFrom(&oTree);
    return DropNamelessItems(oCopy);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer s_oWx;
    g_f_ShowMessage = [](const std::string&) {};
    try {
        OpenSafeInNewFolder();
    } catch (...) {
        RemoveFolder();
        throw;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::filesystem::path oFile = Folder() / "input.vhtree";
    std::ofstream(oFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));

    // The file's tree as it loads, items without a name and all.
    CTcpDataTreeItem oRaw;
    oRaw.SetName("Categories");
    try {
        Strata::CFileMem oMem(pData, nSize);
        oRaw.LoadFile(oMem, 0);
    } catch (const Strata::CException&) {
    }

    CvhTransaction oTx;  // everything this input stores is taken back
    try {
        RestoreCategoryTreeFile(oFile.string());
    } catch (const Strata::CException&) {
        // Not a tree file: the tree stays as it was.
    }
    CTcpDataTreeItem* pTree = g_f_GetCategoryTree();
    if (HasNameless(*pTree))
        std::abort();

    std::vector<std::string> vKeys;
    CollectKeys(pTree->GetFirstChild(), vKeys);
    CollectKeys(oRaw.GetFirstChild(), vKeys);
    GetCategoryOutline(*pTree);
    GetCategoryOutline(oRaw);
    for (const std::string& sKey : vKeys) {
        GetCategoryPath(sKey, true);
        GetCategoryPath(sKey, false);
        FindCategory(sKey);
        FindCategoryIn(&oRaw, sKey);
        GetSubCategoryKeys(sKey);
    }

    // A record filed under the keys, and under the file's items as they came.
    CTcpDataTreeItem oRecord;
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->SetChildText("guid", "1700000000.1.1");
    pRow->SetChildText("row_type_name", "Note");
    pRow->SetChildText("row_header", "Fuzz");
    CTcpDataTreeItem* pCats = pRow->AddChild("row_data_tree")->AddChild("categorys");
    pCats->CopyFrom(&oRaw);
    pCats->SetName("categorys");
    for (const std::string& sKey : vKeys)
        if (!sKey.empty())
            pCats->SetChildText(sKey, "");
    MakeRowSearchKeys(oRecord);
    MakeRowCategoryKeys(oRecord);
    if (!StoreRecord(oRecord, false) || HasNameless(*pCats))
        std::abort();

    oTx.Rollback();
    g_f_DropCategoryTree();
    return 0;
}
