#pragma once
// The fuzz targets that run the safe store share this: a program folder of their own in the
// temporary directory with the languages and the template, and a new safe open in it,
// removed again when the target ends.
#include <wx/string.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeKeys.h"
#include "store/vhTemplate.h"

namespace vhfuzz {

inline std::filesystem::path& Folder()
{
    static std::filesystem::path s_dir;
    return s_dir;
}

inline void RemoveFolder()
{
    g_f_CloseSafe();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder of its own with the languages and the template, and a new safe open.
inline void OpenSafeInNewFolder()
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

}  // namespace vhfuzz
