/*
 * Checks the program-folder globals that the fixture's Init builds into g_pGlobals. It covers the
 * folders created in an empty program folder, the language taken from ini/options.ini, and texts
 * looked up from lang/<language>.txt. It also checks that options survive a g_f_FreeGlobals and a
 * second Init, how g_f_ParseLanguage splits a language file into keys and texts, and the
 * leftover-file sweep at start. A test that needs state from an earlier run frees the globals
 * before calling Init again, so each Init sees what the earlier one wrote.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "StoreFixture.h"
#include "store/vhAtomicFile.h"
#include "store/vhGlobals.h"

using vhtest::ProgramFolderTest;
namespace fs = std::filesystem;

TEST_F(ProgramFolderTest, EmptyFolderGetsItsDirectoriesAndEnglishWithKeysShownAsThemselves)
{
    Init();
    // All seven folders must exist after Init on an empty folder; the name is streamed so a
    // failure says which one is missing.
    for (const char* d : {"ini", "lang", "base", "safes", "backups", "tmp_files", "vh_files"})
        EXPECT_TRUE(fs::is_directory(m_dir / d)) << d;
    EXPECT_EQ(g_pGlobals->m_sLang, "English");
    EXPECT_EQ(g_pGlobals->m_sConfPath, wxString::FromUTF8((m_dir / "ini/conf.ini").string()));
    // With no lang/English.txt a lookup falls back to the key itself, so an untranslated label
    // still shows something.
    EXPECT_EQ(g_f_Text("mnu-Safe"), "mnu-Safe");
    // The missing file is tried again on every lookup, and nothing is cached for it.
    EXPECT_EQ(g_pGlobals->m_oLangTexts.CountChilds(nullptr), 0);
}

TEST_F(ProgramFolderTest, LanguageComesFromOptionsAndTextsFromItsFile)
{
    vhtest::WriteFile(m_dir / "ini/options.ini", "lang=Russian\n");
    // A language file is a run of "[key]text" pairs; "<br>" in a text becomes a newline, as the
    // lbl-x check below shows.
    vhtest::WriteFile(m_dir / "lang/Russian.txt", "[mnu-Safe]Сейф\n[lbl-x]a<br>b\n");
    Init();
    EXPECT_EQ(g_pGlobals->m_sLang, "Russian");
    EXPECT_EQ(g_f_Text("mnu-Safe"), wxString::FromUTF8("Сейф"));
    EXPECT_EQ(g_f_Text("lbl-x"), "a\nb");
    // A key the file lacks comes back unchanged, just as when there is no file at all.
    EXPECT_EQ(g_f_Text("lbl-missing"), "lbl-missing");
}

TEST_F(ProgramFolderTest, ConfIsTheToolkitsDefaultConfigurationAndOptionsReadBack)
{
    Init();
    // ASSERT rather than EXPECT, because every later check reads and writes through m_pConf;
    // Get(false) returns the toolkit's current default configuration without creating one.
    ASSERT_EQ(wxConfigBase::Get(false), g_pGlobals->m_pConf);
    EXPECT_FALSE(g_pGlobals->GetOptionBool("CheckUpdates", false));
    EXPECT_EQ(g_pGlobals->GetOptionInt("AttachMaxSize", 2), 2);
    g_pGlobals->SetOption("AttachMaxSize", 7L);
    g_pGlobals->SetOption("lang", wxString::FromUTF8("Русский"));
    // SetConfText comes after FlushOptions, yet the second Init still reads "abc", so freeing the
    // globals must write the configuration too.
    g_pGlobals->FlushOptions();
    g_pGlobals->SetConfText("safe_guid", "abc");
    g_f_FreeGlobals();

    Init();
    EXPECT_EQ(g_pGlobals->GetOptionInt("AttachMaxSize", 2), 7);
    // The language stored with SetOption("lang") is what the next Init picks as m_sLang.
    EXPECT_EQ(g_pGlobals->m_sLang, wxString::FromUTF8("Русский"));
    EXPECT_EQ(g_pGlobals->GetConfText("safe_guid", ""), "abc");
}

// One parser case: name becomes the test's suffix, file is the raw language text, and expected
// lists the children the parser must add.
struct LangCase {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> expected;  // key -> stored text, in order
};

class LanguageParserTest : public ::testing::TestWithParam<LangCase> {};

TEST_P(LanguageParserTest, StoresKeysAndTextsAsTheFileSays)
{
    // A detached tree stands in for the globals' text store, so the parser is tested without any
    // program folder.
    Strata::CTcpDataTreeItem lang;
    lang.SetName("English");
    g_f_ParseLanguage(GetParam().file, &lang);
    std::vector<std::pair<std::string, std::string>> got;
    // Children are walked in order; a null name maps to "" so building std::string from it cannot
    // fail.
    for (Strata::CTcpDataTreeItem* p = lang.FindChild(nullptr); p; p = p->FindNext(nullptr))
        got.emplace_back(p->GetName() ? p->GetName() : "", p->GetText());
    EXPECT_EQ(got, GetParam().expected);
}

// Worked cases: "[a]x<br>y\r\n[b]\n[c]z\n" gives a="x\ny" with the \r\n dropped, and b="" kept
// because another key follows it. A trailing key with no text is dropped. A key ends at the first
// ']', so "[a[b]c]d" gives key "a[b" and text "c]d". Bytes before the first '[' are skipped, an
// empty key is skipped, and a key left open at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, LanguageParserTest,
    ::testing::Values(
        LangCase{"LineBreaksAndEmptyMiddleText",
                 "[a]x<br>y\r\n[b]\n[c]z\n",
                 {{"a", "x\ny"}, {"b", ""}, {"c", "z"}}},
        LangCase{"LastKeyWithoutTextIsDropped", "[a]1\n[b]\n", {{"a", "1"}}},
        LangCase{"BytesBeforeFirstBracketIgnored", "header ] text\n[a]1", {{"a", "1"}}},
        LangCase{"FirstDefinitionIsKeptFirst", "[a]1[a]2", {{"a", "1"}, {"a", "2"}}},
        LangCase{"BracketsInsideKeyAndText", "[a[b]c]d", {{"a[b", "c]d"}}},
        LangCase{"EmptyKeyIsSkipped", "[]x[a]1", {{"a", "1"}}},
        LangCase{"KeyWithoutClosingBracketAtEnd", "[a]1[b", {{"a", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The parser keeps both "[a]" entries in file order, and g_f_Text returns the first.
TEST_F(ProgramFolderTest, DuplicateKeyKeepsItsFirstText)
{
    vhtest::WriteFile(m_dir / "lang/English.txt", "[a]1\n[a]2\n");
    Init();
    EXPECT_EQ(g_f_Text("a"), "1");
}

TEST_F(ProgramFolderTest, StartRemovesTemporaryFilesOfKilledWritesButNotOfLiveOnes)
{
    Init();
    // A write under way (of this program or another) holds its temporary file.
    CvhAtomicFile oLive(wxString::FromUTF8((m_dir / "safes/x.dat").string()));
    // Write without Commit leaves the data only in the atomic file's temporary file, which the
    // restart below must not remove.
    oLive.Write("live", 4);
    // Temporary files named vh-<twelve characters>.tmp, one in each of four folders, stand for
    // writes that never committed.
    const std::vector<fs::path> leftovers = {
        m_dir / "safes/vh-0123456789ab.tmp", m_dir / "base/vh-0123456789ab.tmp",
        m_dir / "backups/vh-ba9876543210.tmp", m_dir / "ini/vh-aaaaaaaaaaaa.tmp"};
    for (const fs::path& p : leftovers)
        vhtest::WriteFile(p, "left by a killed write");
    // It shares the vh- prefix but not the .tmp form, so the sweep must leave it.
    vhtest::WriteFile(m_dir / "safes/vh-notes.txt", "not ours to remove");

    // Freeing and re-initialising runs the start-up sweep again over the files just written.
    g_f_FreeGlobals();
    Init();
    for (const fs::path& p : leftovers)
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(m_dir / "safes/vh-notes.txt"));
    // Committing after the sweep still produces "live", which shows the live write's temporary
    // file survived it.
    oLive.Commit();
    EXPECT_EQ(vhtest::ReadFile(m_dir / "safes/x.dat"), "live");
}
