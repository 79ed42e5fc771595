// Info files and the registry of safes.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <vector>

#include "SafeFixture.h"
#include "store/vhAtomicFile.h"
#include "store/vhExStd.h"
#include "store/vhSafeKeys.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeObj.h"

namespace fs = std::filesystem;
using vhtest::SafeTest;

namespace {
// Fills o with every field an info file carries for the given dbguid and display name, and returns
// it so it can be passed straight to the save and bytes calls.
Strata::CTcpDataTreeItem* MakeInfo(Strata::CTcpDataTreeItem& o, const std::string& sDbguid,
                                   const std::string& sName)
{
    o.SetName("SafeInfo");
    o.SetChildText("dbguid", sDbguid);
    o.SetChildText("ldbguid", "1700000000.1.2");
    o.SetChildText("name", sName);
    o.SetChildText("owner", "Ann");
    o.SetChildText("email", "ann@example.com");
    o.SetChildText("email2", "");
    o.SetChildText("PasswdHint", "hint");
    o.SetChildText("k", "0123456789");
    o.SetChildText("PasswdSha", "da65b2d789c8e4755ffccaefdd482ef14ac16e40");
    return &o;
}

// Serialises an item into memory so two items can be compared byte for byte.
std::string SaveBytes(const Strata::CTcpDataTreeItem& o)
{
    Strata::CFileMem m;
    o.Save(m, 0);
    return std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize());
}

// Returns the listed entry names (the info file names), sorted so the directory's order does not
// matter.
std::vector<std::string> ListedNames(Strata::CTcpDataTreeItem& oSafes)
{
    std::vector<std::string> v;
    for (Strata::CTcpDataTreeItem* p = oSafes.GetFirstChild(); p; p = p->GetNext())
        v.push_back(p->GetName());
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST_F(SafeTest, InfoFileIsADocumentWhoseRootIsCompressedAndScrambledWithTheSafeInfoKey)
{
    Strata::CTcpDataTreeItem oInfo;
    MakeInfo(oInfo, "abc123", u8"Домашний сейф");
    // An unknown child must survive both the write and the read.
    oInfo.SetChildText("future-field", "travels along");
    g_f_SaveSafeInfoItem(oInfo);

    const std::string bytes = vhtest::ReadFile(m_dir / "safes/abc123.dat");
    ASSERT_EQ(bytes.compare(0, 14, "tcpdatatreeobj"), 0);
    // The compressed form, read without the library's unscrambling.
    Strata::CFileMem oMem(bytes.data(), bytes.size());
    Strata::CTcpDataTreeObj oDoc;
    oDoc.Load(oMem, 0);
    const Strata::CTcpDataTreeItem* pC = oDoc.FindChild("CompressedRoot");
    ASSERT_NE(pC, nullptr);
    EXPECT_EQ(pC->GetAttr("Crypt"), "1");
    // TestStr is the check text of this key, so a reader can detect a wrong key before it unpacks
    // anything.
    const std::string sKey = "9D05C7A1F36B2E84D0A95C17";
    EXPECT_EQ(pC->GetAttr("TestStr"), Strata::CTcpDataTreeObj::EncodeCheckText(sKey));
    const Strata::CTcpDataTreeItem* pData = pC->FindChild("DATA");
    ASSERT_NE(pData, nullptr);
    // OrigLen sizes the output buffer; decompression must fill it exactly before the key is
    // applied.
    const size_t nOrig = std::stoul(pC->GetChildText("OrigLen"));
    std::string plain(nOrig, '\0');
    lzo_uint nOut = nOrig;
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    ASSERT_EQ(lzo1x_decompress_safe(reinterpret_cast<const unsigned char*>(pData->GetData()),
                                    static_cast<lzo_uint>(pData->GetDataLen()),
                                    reinterpret_cast<unsigned char*>(&plain[0]), &nOut, nullptr),
              LZO_E_OK);
    ASSERT_EQ(nOut, nOrig);
    // Each byte is XORed with the key repeated; the key has 24 characters, so byte 25 uses key[1].
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(plain[i] ^ sKey[i % sKey.size()]);
    // Unscrambling yields exactly the item's plain serialisation, so the writer scrambles first
    // and compresses afterwards.
    EXPECT_EQ(plain, SaveBytes(oInfo));

    // And back through the reader, unknown children included.
    Strata::CTcpDataTreeItem oBack;
    g_f_LoadSafeInfo(wxString::FromUTF8((m_dir / "safes/abc123.dat").string()), &oBack);
    EXPECT_EQ(SaveBytes(oBack), SaveBytes(oInfo));
}

TEST_F(SafeTest, ListingSkipsWhatIsNotAReadableInfoFileAndSelectsByDbguid)
{
    Strata::CTcpDataTreeItem a, b;
    g_f_SaveSafeInfoItem(*MakeInfo(a, "aaa", "A"));
    g_f_SaveSafeInfoItem(*MakeInfo(b, "bbb", "B"));
    const std::string good = vhtest::ReadFile(m_dir / "safes/aaa.dat");

    // Scrambled with another installation's key.
    g_pGlobals->SetOption("SafeInfoKey", wxString("00112233445566778899AABB"));
    Strata::CTcpDataTreeItem c;
    g_f_SaveSafeInfoItem(*MakeInfo(c, "ccc", "C"));
    g_pGlobals->SetOption("SafeInfoKey", wxString(g_szDefaultSafeInfoKey));

    vhtest::WriteFile(m_dir / "safes/truncated.dat", good.substr(0, good.size() / 2));
    vhtest::WriteFile(m_dir / "safes/flipped.dat",
                      std::string(good).replace(good.size() - 20, 4, "XXXX"));
    vhtest::WriteFile(m_dir / "safes/empty.dat", "");
    vhtest::WriteFile(m_dir / "safes/notes.txt", "just text");
    vhtest::WriteFile(m_dir / "safes/.hidden-copy.dat", good);
    // A hidden name is still listed when its content is valid, while the temporary name left by an
    // atomic write is skipped even though its content is valid too.
    vhtest::WriteFile(m_dir / "safes/vh-0123456789ab.tmp", good);  // left by a crash
    Strata::CTcpDataTreeItem evil;
    // A dbguid containing path parts makes the file unreadable as a safe info file, even though it
    // was written with the right key.
    MakeInfo(evil, "../../etc/passwd", "E");
    vhtest::WriteFile(m_dir / "safes/evil.dat", g_f_SafeInfoBytes(evil));

    std::vector<std::string> skipped;
    int nSel = -1;
    ASSERT_TRUE(g_f_LoadSafeList(&m_oSafes, "bbb", &nSel, &skipped));
    EXPECT_EQ(ListedNames(m_oSafes),
              (std::vector<std::string>{".hidden-copy.dat", "aaa.dat", "bbb.dat"}));
    std::vector<std::string> skippedNames;
    // Each skipped entry begins with the file name, followed by a colon and the reason.
    for (const std::string& s : skipped)
        skippedNames.push_back(s.substr(0, s.find(':')));
    std::sort(skippedNames.begin(), skippedNames.end());
    EXPECT_EQ(skippedNames,
              (std::vector<std::string>{"ccc.dat", "empty.dat", "evil.dat", "flipped.dat",
                                        "notes.txt", "truncated.dat"}));
    int nPos = 0, nBbb = -1;
    for (auto* p = m_oSafes.GetFirstChild(); p; p = p->GetNext(), ++nPos)
        nBbb = p->GetName() == std::string("bbb.dat") ? nPos : nBbb;
    EXPECT_EQ(nSel, nBbb);
    // The title is the safe's name followed by the owner in brackets.
    EXPECT_EQ(g_f_SafeTitle(*m_oSafes.FindChild("bbb.dat")), "B [Ann]");

    // A dbguid that names no listed safe selects the first entry.
    ASSERT_TRUE(g_f_LoadSafeList(&m_oSafes, "gone", &nSel));
    EXPECT_EQ(nSel, 0);

    // Without the safes directory nothing is touched.
    fs::remove_all(m_dir / "safes");
    // With the safes folder gone the call returns false and keeps the previous three entries.
    EXPECT_FALSE(g_f_LoadSafeList(&m_oSafes, "", &nSel));
    EXPECT_EQ(m_oSafes.CountChilds(nullptr), 3);
}

TEST_F(SafeTest, TwoInfoFilesWithOneDbguidAreBothListedAndRenameWritesTheDbguidFile)
{
    Strata::CTcpDataTreeItem a;
    g_f_SaveSafeInfoItem(*MakeInfo(a, "aaa", "Original"));
    // The copy carries the same dbguid "aaa" as the original.
    fs::copy_file(m_dir / "safes/aaa.dat", m_dir / "safes/copy.dat");
    int nSel = 0;
    g_f_LoadSafeList(&m_oSafes, "", &nSel);
    ASSERT_EQ(m_oSafes.CountChilds(nullptr), 2);

    // Renaming through copy.dat updates that item in memory but writes the file named by the
    // dbguid, so after a reload aaa.dat shows the new values and copy.dat the old ones.
    g_f_RenameSafe(m_oSafes.FindChild("copy.dat"), u8"Renamed ✓", "Bob");
    EXPECT_EQ(m_oSafes.FindChild("copy.dat")->GetChildText("name"), u8"Renamed ✓");
    g_f_LoadSafeList(&m_oSafes, "", &nSel);
    EXPECT_EQ(m_oSafes.FindChild("aaa.dat")->GetChildText("name"), u8"Renamed ✓");
    EXPECT_EQ(m_oSafes.FindChild("aaa.dat")->GetChildText("owner"), "Bob");
    EXPECT_EQ(m_oSafes.FindChild("copy.dat")->GetChildText("name"), "Original");
}

TEST_F(SafeTest, AFailedInfoWriteLeavesTheOldFileAndNoTemporaryFile)
{
    Strata::CTcpDataTreeItem a;
    g_f_SaveSafeInfoItem(*MakeInfo(a, "aaa", "Before"));
    const std::string before = vhtest::ReadFile(m_dir / "safes/aaa.dat");

    // The rename over the target cannot happen: a folder stands in its place.
    const fs::path target = m_dir / "safes/aaa2.dat";
    // A folder at the target path makes the final rename fail; the save throws and the folder is
    // left as it was.
    fs::create_directories(target / "inside");
    Strata::CTcpDataTreeItem b;
    MakeInfo(b, "aaa2", "After");
    EXPECT_THROW(g_f_SaveSafeInfoItem(b), vhExStd);
    EXPECT_TRUE(fs::is_directory(target / "inside"));

    // Rename refuses too when its write fails, and keeps the item as it was.
    int nSel = 0;
    g_f_LoadSafeList(&m_oSafes, "", &nSel);
    // With the real file moved away and a folder in its place, the rename's write fails, the item
    // keeps its old name and the moved file's bytes are unchanged.
    fs::rename(m_dir / "safes/aaa.dat", m_dir / "safes/aaa.keep");
    fs::create_directories(m_dir / "safes/aaa.dat/inside");
    EXPECT_THROW(g_f_RenameSafe(m_oSafes.FindChild("aaa.dat"), "After", "X"), vhExStd);
    EXPECT_EQ(m_oSafes.FindChild("aaa.dat")->GetChildText("name"), "Before");
    EXPECT_EQ(vhtest::ReadFile(m_dir / "safes/aaa.keep"), before);

    // No temporary file from either failed write remains in the folder.
    for (const auto& e : fs::directory_iterator(m_dir / "safes"))
        EXPECT_FALSE(CvhAtomicFile::IsTempName(wxString::FromUTF8(e.path().filename().string())))
            << e.path();
}

TEST_F(SafeTest, ListingReadsOnlyRegularFilesAndNoInfoFileThatUnpacksToFarMore)
{
    Strata::CTcpDataTreeItem a, bomb;
    g_f_SaveSafeInfoItem(*MakeInfo(a, "aaa", "A"));
    // A small file that would unpack to a megabyte.
    MakeInfo(bomb, "bbb", "B")->SetChildText("padding", std::string(1 << 20, 'x'));
    const std::string bytes = g_f_SafeInfoBytes(bomb);
    EXPECT_LT(bytes.size(), 64u << 10);
    vhtest::WriteFile(m_dir / "safes/bbb.dat", bytes);
    // A named pipe must not be opened, since opening a FIFO for reading blocks until a writer
    // appears.
    vhtest::FifoWatch oFifo(m_dir / "safes/pipe.dat");

    std::vector<std::string> skipped;
    int nSel = 0;
    ASSERT_TRUE(g_f_LoadSafeList(&m_oSafes, "", &nSel, &skipped));
    EXPECT_EQ(ListedNames(m_oSafes), std::vector<std::string>{"aaa.dat"});
    // Both the oversized file and the pipe are reported as skipped.
    EXPECT_EQ(skipped.size(), 2u);
    EXPECT_FALSE(oFifo.Opened());
}
