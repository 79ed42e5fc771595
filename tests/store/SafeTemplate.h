#pragma once
// Safes for tests: the template made from the schema exactly as the build makes it, once
// per test run, copied into a program folder; and a recorder for the data layer's notifier.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/vhNotify.h"
#include "store/vhSafeKeys.h"
#include "store/vhTemplate.h"

namespace vhtest {

// The template file, made once per test run in a folder of its own.
inline std::filesystem::path TemplateCopy()
{
    struct SDir {
        std::filesystem::path p;
        ~SDir()
        {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    };
    static const SDir s_dir = [] {
        std::ifstream in(std::filesystem::path(VH_SOURCE_DIR) / "schema" / "safe.sql",
                         std::ios::binary);
        const std::string sSchema((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        std::string templ =
            (std::filesystem::temp_directory_path() / "vh-template-XXXXXX").string();
        if (!mkdtemp(&templ[0]))
            throw std::runtime_error("mkdtemp failed");
        g_f_MakeTemplateSafe(sSchema, (std::filesystem::path(templ) / "empty1.base").string(),
                             g_szDefaultTemplateKey);
        return SDir{templ};
    }();
    return s_dir.p / "empty1.base";
}

// Lays the template into <dir>/base/empty1.base.
inline void InstallTemplate(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir / "base");
    std::filesystem::copy_file(TemplateCopy(), dir / "base" / "empty1.base",
                               std::filesystem::copy_options::overwrite_existing);
}

// What the data layer told the user while it is installed.
class MessageRecorder {
public:
    MessageRecorder()
    {
        Messages().clear();
        g_f_ShowMessage = [](const std::string& s) { Messages().push_back(s); };
    }
    ~MessageRecorder() { g_f_ResetShowMessage(); }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_messages;
        return s_messages;
    }
};

}  // namespace vhtest
