// A row file from outside bytes: read (every password question answered), written back
// and read again to the same records, then taken into an open safe. A file that is no row
// file, or has another password, raises the store's error; nothing else may escape,
// crash or hang. Each input's changes are rolled back.
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "dbipp/Ex.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowContainer.h"
#include "store/vhRowFile.h"
#include "store/vhSafe.h"
#include "store/vhSafeKeys.h"
#include "store/vhTemplate.h"
#include "store/vhTransaction.h"
#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {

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

std::string FormOf(const CTcpDataTreeItem& oItem)
{
    std::string s(oItem.GetFormSize(), '\0');
    oItem.SaveBytes(reinterpret_cast<unsigned char*>(&s[0]), nullptr);
    return s;
}

// Every question is answered with the seeds' password.
bool Answer(std::string& sPassword)
{
    sPassword = "fuzz";
    return true;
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
    CTcpDataTreeItem oContainer;
    try {
        if (!g_f_RowFileFromBytes(std::string(reinterpret_cast<const char*>(pData), nSize), Answer,
                                  oContainer))
            std::abort();  // the answer never cancels
    } catch (const vhExStd&) {
        return 0;
    }

    // What was read is written and read back unchanged.
    CTcpDataTreeItem oAgain, oThird;
    if (!g_f_RowFileFromBytes(g_f_RowFileBytes(oContainer, ""), Answer, oAgain) ||
        !g_f_RowFileFromBytes(g_f_RowFileBytes(oAgain, ""), Answer, oThird) ||
        FormOf(oAgain) != FormOf(oThird))
        std::abort();
    g_f_RowFileName(oContainer);

    CvhTransaction oTx;  // everything this input stores is taken back
    try {
        g_f_ImportRowContainer(oContainer, "Notes", true);
    } catch (const vhExStd&) {
    } catch (const DBIpp::CEx&) {
    } catch (const Strata::CException&) {
        // Fields that no record can hold.
    }
    oTx.Rollback();
    return 0;
}
