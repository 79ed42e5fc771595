// The libraries depend one way: strata, dbipp -> store -> sync -> ui and the command line, and the widget libraries
// serve the windows without reaching into the store or the windows. Every quoted include
// of a library names its folder from the source root; only the folders it may use pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "StoreFixture.h"

namespace fs = std::filesystem;

namespace {

struct SLayer {
    const char* szDir;
    std::set<std::string> allowed;  // include roots ("strata" for "strata/Date.h")
};

TEST(Layers, EachLibraryIncludesOnlyTheLayersBelowIt)
{
    const SLayer layers[] = {
        {"strata", {"strata"}},
        {"dbipp", {"dbipp", "strata"}},
        // The store reaches the operating system only through the platform layer.
        {"src/store", {"store", "dbipp", "strata", "platform"}},
        {"zel-lib", {"zel-lib", "strata"}},
        {"wxExt", {"wxExt", "strata"}},
        {"src/sync", {"sync", "store", "dbipp", "strata", "platform"}},
        // The windows and the command line work through the store's verbs, never on the
        // database directly.
        {"src/ui", {"ui", "sync", "store", "strata", "platform", "zel-lib", "wxExt"}},
        {"cli", {"cli", "sync", "store", "strata", "platform"}},
        // The web service keeps its accounts in a database of its own.
        {"service", {"service", "sync", "store", "dbipp", "strata", "platform"}},
    };
    const std::regex include(R"re(#\s*include\s*"([^"]*)")re");
    for (const SLayer& layer : layers) {
        const fs::path root = fs::path(VH_SOURCE_DIR) / layer.szDir;
        int nFiles = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            ++nFiles;
            const std::string text = vhtest::ReadFile(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
                const std::string sPath = (*it)[1];
                const std::string sRoot = sPath.substr(0, sPath.find('/'));
                EXPECT_TRUE(sPath.find('/') != std::string::npos && layer.allowed.count(sRoot))
                    << e.path().string() << " includes \"" << sPath << "\"";
            }
        }
        EXPECT_GT(nFiles, 0) << layer.szDir;
    }
}

}  // namespace
