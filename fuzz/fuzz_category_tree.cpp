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
#include "store/vhTemplate.h"
#include "store/vhTransaction.h"
#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {

// Keys looked up per input: enough to reach every kind of item, few enough that a tree of
// thousands of items stays fast.
constexpr size_t kMaxKeys = 32;

std::filesystem::path& Folder()
{
    static std::filesystem::path s_dir;
    return s_dir;
}

void RemoveFolder()
{
    g_f_CloseSafe();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder of its own with the languages and the template, and a new safe open.
void OpenSafeInNewFolder()
{
    std::random_device oRandom;
    const std::filesystem::path oTmp = std::filesystem::temp_directory_path();
    do {
        Folder() = oTmp / ("vh-fuzz-" + std::to_string(oRandom()));
    } while (!std::filesystem::create_directory(Folder()));
    const std::filesystem::path oSource(VH_SOURCE_DIR);
    std::filesystem::create_directories(Folder() / "lang");
    std::filesystem::create_directories(Folder() / "base");
    for (const char* szLang : {"English.txt", "Russian.txt"})
        std::filesystem::copy_file(oSource / "lang" / szLang, Folder() / "lang" / szLang);
    g_f_MakeTemplateSafe(ReadAll(oSource / "schema" / "safe.sql"),
                         (Folder() / "base" / "empty1.base").string(), g_szDefaultTemplateKey);
    g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(Folder().string()));
    CreateSafe("Fuzz", "Ann", "ann@example.com", "", "fuzz-password", "hint");
    // After the store's own statics: the safe is closed before they go.
    std::atexit(RemoveFolder);
}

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
