#pragma once
// A temporary program folder with the globals initialised on it, removed afterwards.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/vhGlobals.h"

namespace vhtest {

inline std::filesystem::path MakeTempDir(const std::string& sPrefix)
{
    std::string templ = (std::filesystem::temp_directory_path() / (sPrefix + "XXXXXX")).string();
    if (!mkdtemp(&templ[0]))
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeTempDir("vh-store-");
        g_f_FreeGlobals();
    }
    void TearDown() override
    {
        g_f_FreeGlobals();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Copies the program's real language files into the folder.
    void InstallLanguages()
    {
        for (const char* name : {"English.txt", "Russian.txt"})
            std::filesystem::copy_file(std::filesystem::path(VH_SOURCE_DIR) / "lang" / name,
                                       m_dir / "lang" / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void Init() { g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(m_dir.string())); }

    std::filesystem::path m_dir;
};

}  // namespace vhtest
