// The documents of the web service: the request form, the answers the client reads, and
// the row maps in tree form.
#include <gtest/gtest.h>

#include <filesystem>

#include "../store/StoreFixture.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "strata/FileMem.h"
#include "sync/vhSyncMap.h"
#include "sync/vhWebClient.h"
#include "sync/vhWebProtocol.h"

namespace {

using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;

// The request bytes start with a text header of key=value lines, end it with a blank line, and
// follow it with the root in binary form.
TEST(WebProtocolTest, ARequestIsAPlainDocumentWithTheGroupFields)
{
    auto pReq = g_f_Web_NewRequest(vhWeb::kGetAllRowsMapInfo);
    g_f_Web_AddSafeAuth(*pReq, {"ann@example.com", "acc", "pw", "sha", "id-1"});
    const std::string s = g_f_Web_DocumentBytes(*pReq);
    const std::string sHead = "tcpdatatreeobjEvent=0\nGmTime=";
    // The header must open with exactly this prefix. The GmTime value after it is not checked.
    ASSERT_EQ(sHead, s.substr(0, sHead.size()));
    const size_t nUid = s.find("\nUid=");
    ASSERT_NE(std::string::npos, nUid);
    // Searched from the Uid line onward, so it finds the first blank line after that line.
    const size_t nEnd = s.find("\n\n", nUid);
    ASSERT_NE(std::string::npos, nEnd);
    // The root follows the blank line as it stands: "Root", text, no value, no attributes,
    // children, the first one Function.
    const std::string sRoot("\x04\0\0\0Root\x02\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x08\0\0\0Function",
                            32);
    // Compares the bytes directly after the blank line with the fixed form the comment above
    // describes.
    EXPECT_EQ(sRoot, s.substr(nEnd + 2, sRoot.size()));

    CTcpDataTreeObj oBack;
    // The bound is 1 << 20, that is 1048576 bytes.
    g_f_Web_ReadDocument(s.data(), s.size(), 1 << 20, &oBack);
    const SvhWebSafeAuth o = g_f_Web_ReadSafeAuth(oBack);
    EXPECT_EQ("GetAllRowsMapInfo", oBack.GetChildText("Function"));
    EXPECT_EQ("ann@example.com", o.sEmail);
    EXPECT_EQ("acc", o.sPasswd);
    EXPECT_EQ("pw", o.sDbPasswd);
    EXPECT_EQ("sha", o.sDbPasswdSha);
    EXPECT_EQ("id-1", o.sSafeId);
}

// An answer is packed under a CompressedRoot item whose Crypt attribute is "0". A bound of 1000 is
// below the 5000 characters of Mess, so that read throws vhExStd. A document packed with a key is
// refused with vhExStd as well. A header cut short at 13 bytes throws some exception.
TEST(WebProtocolTest, AnAnswerIsPackedWithoutKeyAndReadBackWithinItsBound)
{
    CTcpDataTreeObj oAnswer(false);
    oAnswer.SetChildText("Status", "OK");
    oAnswer.SetChildText("Mess", std::string(5000, 'm'));
    const std::string s = g_f_Web_AnswerBytes(oAnswer);
    {
        CTcpDataTreeObj oRaw;
        Strata::CFileMem oMem(s.data(), s.size());
        oRaw.Load(oMem, 0);
        ASSERT_TRUE(oRaw.FindChild("CompressedRoot"));
        EXPECT_EQ("0", oRaw.FindChild("CompressedRoot")->GetAttr("Crypt"));
    }
    CTcpDataTreeObj oBack;
    g_f_Web_ReadDocument(s.data(), s.size(), 1 << 20, &oBack);
    EXPECT_EQ("OK", oBack.GetChildText("Status"));
    EXPECT_EQ(5000u, oBack.GetChildText("Mess").size());

    CTcpDataTreeObj oSmall;
    EXPECT_THROW(g_f_Web_ReadDocument(s.data(), s.size(), 1000, &oSmall), vhExStd);

    CTcpDataTreeObj oScrambled(false);
    oScrambled.SetChildText("Status", "OK");
    oScrambled.SetKeyAndCompress("key");
    const std::string sScrambled = g_f_Web_DocumentBytes(oScrambled);
    CTcpDataTreeObj oNo;
    EXPECT_THROW(g_f_Web_ReadDocument(sScrambled.data(), sScrambled.size(), 1 << 20, &oNo),
                 vhExStd);

    CTcpDataTreeObj oBad;
    EXPECT_ANY_THROW(g_f_Web_ReadDocument("tcpdatatreeob", 13, 1 << 20, &oBad));
}

// Each guid becomes a child named by the guid itself, quote included, holding its fields such as
// sha1. g_f_Web_TreeGuids returns the guids in the order they were added, and reading the tree
// back gives both keys, with the empty values still empty.
TEST(WebProtocolTest, MapsTravelAsOneChildPerGuid)
{
    CvhSyncMap oMap;
    oMap.Add("a'1", "s1", "2024-01-01 00:00:00", "0");
    oMap.Add("b", "", "2024-01-02 00:00:00", "");
    CTcpDataTreeItem oTree;
    oTree.SetName("SendGuids");
    g_f_Web_MapToTree(oMap, &oTree);
    EXPECT_STREQ("SendGuids", oTree.GetName());
    ASSERT_TRUE(oTree.FindChild("a'1"));
    EXPECT_EQ("s1", oTree.FindChild("a'1")->GetChildText("sha1"));
    EXPECT_EQ((std::vector<std::string>{"a'1", "b"}), g_f_Web_TreeGuids(oTree));

    CvhSyncMap oBack;
    g_f_Web_TreeToMap(oTree, oBack);
    ASSERT_EQ(2u, oBack.Size());
    CvhSyncKey k;
    ASSERT_TRUE(oBack.Find("b", &k));
    EXPECT_EQ("2024-01-02 00:00:00", k.m_sLastUpdate);
    EXPECT_EQ("", k.m_sIsDeleted);
}

// Only exact table names match; a trailing ';' and the empty name are refused.
TEST(WebProtocolTest, OnlyTheTablesOfAWebSyncAreNamed)
{
    for (const char* sz : {"vh_conf", "vh_attach", "vh_row"})
        EXPECT_TRUE(g_f_Web_IsSyncTable(sz)) << sz;
    for (const char* sz : {"vh_history", "vh_row_keys", "sqlite_master", "vh_row;", ""})
        EXPECT_FALSE(g_f_Web_IsSyncTable(sz)) << sz;
}

// The globals are freed first and re-created in a new directory, so the option starts unset and
// the default applies. BaseUrl drops the trailing '/'. The globals are freed again at the end so
// later tests do not use this removed directory.
TEST(WebProtocolTest, TheServiceAddressIsAnOptionWithADefault)
{
    const std::filesystem::path dir = vhtest::MakeTempDir("vh-web-url-");
    g_f_FreeGlobals();
    g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(dir.string()));
    EXPECT_EQ(vhWeb::kDefaultServiceUrl, g_f_Web_ServiceUrl());
    g_pGlobals->SetOption("WebServiceUrl", wxString("https://vault.example.org/vh/"));
    EXPECT_EQ("https://vault.example.org/vh/", g_f_Web_ServiceUrl());
    EXPECT_EQ("https://vault.example.org/vh", CvhWebClient().BaseUrl());
    g_f_FreeGlobals();
    std::filesystem::remove_all(dir);
}

}  // namespace
