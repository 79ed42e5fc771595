// The shipped language files against the code: every text key the program names must have
// an English text, and Russian must translate every English key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "StoreFixture.h"
#include "store/vhGlobals.h"

namespace fs = std::filesystem;

namespace {
// Parses a shipped language file with the program's own parser. Every key must have a non-empty
// text, and a set folds duplicate keys into one.
std::set<std::string> KeysOf(const std::string& sFile)
{
    Strata::CTcpDataTreeItem lang;
    lang.SetName("L");
    g_f_ParseLanguage(vhtest::ReadFile(fs::path(VH_SOURCE_DIR) / "lang" / sFile), &lang);
    std::set<std::string> keys;
    for (Strata::CTcpDataTreeItem* p = lang.FindChild(nullptr); p; p = p->FindNext(nullptr)) {
        EXPECT_FALSE(p->GetText().empty()) << sFile << ": empty text for " << p->GetName();
        keys.insert(p->GetName());
    }
    return keys;
}

// Every string literal in the program's sources that has the form of a text key.
std::set<std::string> KeysNamedInCode()
{
    // Group 1 is a quoted literal starting with one of six prefixes and a hyphen. Since the match
    // stops at a quote or a backslash, a literal holding an escape such as \n is not matched.
    const std::regex key(R"re("((lbl|msg|mnu|btn|help|txt)-[^"\\]+)")re");
    std::set<std::string> keys;
    for (const char* dir : {"src", "zel-lib", "wxExt", "cli"}) {
        const fs::path root = fs::path(VH_SOURCE_DIR) / dir;
        // Folders absent from this source tree are skipped rather than failing the walk.
        if (!fs::exists(root))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string text = vhtest::ReadFile(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
                keys.insert((*it)[1]);
        }
    }
    return keys;
}
}  // namespace

TEST(LanguageFiles, EveryKeyTheCodeNamesHasAnEnglishText)
{
    const std::set<std::string> english = KeysOf("English.txt");
    // A floor of more than 200 keys guards against a parse that finds almost nothing, which would
    // let the check below pass trivially.
    ASSERT_GT(english.size(), 200u);
    for (const std::string& k : KeysNamedInCode())
        EXPECT_TRUE(english.count(k)) << "English.txt lacks " << k;
}

TEST(LanguageFiles, EveryKeyBuiltAtRunTimeHasAnEnglishText)
{
    const std::set<std::string> english = KeysOf("English.txt");
    // One key per line for texts whose key the program builds at run time, so the literal scan
    // cannot see them; blank lines are skipped.
    std::ifstream in(fs::path(VH_SOURCE_DIR) / "lang" / "keys-runtime.txt");
    std::string k;
    int n = 0;
    while (std::getline(in, k)) {
        if (k.empty())
            continue;
        ++n;
        EXPECT_TRUE(english.count(k)) << "English.txt lacks " << k;
    }
    // If the file were missing, no line would be read and n would stay 0, so this fails instead of
    // passing trivially.
    EXPECT_GT(n, 0);
}

TEST(LanguageFiles, RussianTranslatesEveryEnglishKey)
{
    const std::set<std::string> english = KeysOf("English.txt");
    const std::set<std::string> russian = KeysOf("Russian.txt");
    // The check runs both ways, so Russian.txt can neither lack an English key nor carry an extra
    // one.
    for (const std::string& k : english)
        EXPECT_TRUE(russian.count(k)) << "Russian.txt lacks " << k;
    for (const std::string& k : russian)
        EXPECT_TRUE(english.count(k)) << "Russian.txt has a key English.txt lacks: " << k;
}
