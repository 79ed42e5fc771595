// The CardDAV transport against a real Radicale server started on 127.0.0.1 for the test.
#include "sync/vhCardDav.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
const char kPython[] = "/usr/bin/python3";

int FreePort()
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in oAddr{};
    oAddr.sin_family = AF_INET;
    oAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(nSocket, reinterpret_cast<sockaddr*>(&oAddr), sizeof oAddr);
    socklen_t nLen = sizeof oAddr;
    getsockname(nSocket, reinterpret_cast<sockaddr*>(&oAddr), &nLen);
    close(nSocket);
    return ntohs(oAddr.sin_port);
}

bool CanConnect(int nPort)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in oAddr{};
    oAddr.sin_family = AF_INET;
    oAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    oAddr.sin_port = htons(static_cast<uint16_t>(nPort));
    const bool bOk = connect(nSocket, reinterpret_cast<sockaddr*>(&oAddr), sizeof oAddr) == 0;
    close(nSocket);
    return bOk;
}

void Write(const fs::path& oPath, const std::string& sText)
{
    std::ofstream(oPath, std::ios::binary) << sText;
}

// A Radicale with the user alice (password "secret") and her empty address book "contacts".
class CRadicale {
public:
    CRadicale()
    {
        m_oDir = fs::temp_directory_path() /
                 ("vh-carddav-" + std::to_string(getpid()) + "-" + std::to_string(FreePort()));
        fs::create_directories(m_oDir / "collection-root" / "alice" / "contacts");
        Write(m_oDir / "collection-root" / "alice" / "contacts" / ".Radicale.props",
              "{\"tag\": \"VADDRESSBOOK\"}");
        Write(m_oDir / "users", "alice:secret\n");
        m_nPort = FreePort();
        Write(m_oDir / "config",
              "[server]\nhosts = 127.0.0.1:" + std::to_string(m_nPort) +
                  "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (m_oDir / "users").string() +
                  "\nhtpasswd_encryption = plain\n[storage]\n"
                  "filesystem_folder = " +
                  m_oDir.string() + "\n[rights]\ntype = owner_only\n");
        const std::string sConfig = (m_oDir / "config").string();
        m_nPid = fork();
        if (m_nPid == 0) {
            freopen("/dev/null", "w", stderr);
            execl(kPython, kPython, "-m", "radicale", "--config", sConfig.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !CanConnect(m_nPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~CRadicale()
    {
        if (m_nPid > 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, nullptr, 0);
        }
        std::error_code e;
        fs::remove_all(m_oDir, e);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }

private:
    fs::path m_oDir;
    int m_nPort = 0;
    pid_t m_nPid = -1;
};

bool RadicaleThere()
{
    const std::string sCommand = std::string(kPython) + " -c 'import radicale' 2>/dev/null";
    return std::system(sCommand.c_str()) == 0;
}

std::string Card(const std::string& sUid, const std::string& sName)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + sUid + "\r\nFN:" + sName + "\r\nN:" + sName +
           ";;;;\r\nEND:VCARD\r\n";
}

class CardDavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RadicaleThere())
            GTEST_SKIP() << "radicale is not importable by " << kPython;
        m_pServer = std::make_unique<CRadicale>();
    }
    std::unique_ptr<CRadicale> m_pServer;
};
}  // namespace

TEST_F(CardDavTest, FindsTheAddressBookFromServerAndFromItsOwnUrl)
{
    CvhCardDav oRoot(m_pServer->Url(), "alice", "secret");
    EXPECT_EQ(oRoot.Discover(), m_pServer->Url() + "/alice/contacts/");
    CvhCardDav oBook(m_pServer->Url() + "/alice/contacts", "alice", "secret");
    EXPECT_EQ(oBook.Discover(), m_pServer->Url() + "/alice/contacts/");

    CvhCardDav oWrong(m_pServer->Url(), "alice", "wrong");
    EXPECT_THROW(oWrong.Discover(), std::runtime_error);
}

TEST_F(CardDavTest, WritesListsReadsAndDeletesUnderVersionConditions)
{
    CvhCardDav o(m_pServer->Url(), "alice", "secret");
    o.Discover();
    const std::string sHref = "/alice/contacts/g1.vcf";
    const std::string sEtag = o.Put(sHref, Card("g1", "Ann"), "");
    ASSERT_FALSE(sEtag.empty());
    // A second "new" write of the same card is refused: someone else made it meanwhile.
    EXPECT_EQ(o.Put(sHref, Card("g1", "Other"), ""), "");

    const auto aCards = o.List();
    ASSERT_EQ(aCards.size(), 1u);
    EXPECT_EQ(aCards[0].sHref, sHref);
    EXPECT_EQ(aCards[0].sEtag, sEtag);
    std::string sGot;
    EXPECT_NE(o.Get(sHref, &sGot).find("FN:Ann"), std::string::npos);
    EXPECT_EQ(sGot, sEtag);

    const std::string sEtag2 = o.Put(sHref, Card("g1", "Anna"), sEtag);
    ASSERT_FALSE(sEtag2.empty());
    EXPECT_NE(sEtag2, sEtag);
    // Writes and deletes against an old version are refused and change nothing.
    EXPECT_EQ(o.Put(sHref, Card("g1", "Stale"), sEtag), "");
    EXPECT_FALSE(o.Delete(sHref, sEtag));
    EXPECT_NE(o.Get(sHref, nullptr).find("FN:Anna"), std::string::npos);

    EXPECT_TRUE(o.Delete(sHref, sEtag2));
    EXPECT_TRUE(o.List().empty());
    EXPECT_TRUE(o.Delete(sHref, ""));  // gone already
}

TEST(CardDavUrlTest, PlainHttpOnlyToThisMachineAndLinksStayOnTheServer)
{
    CvhCardDav o("http://192.0.2.1:5232/", "alice", "secret");
    try {
        o.Discover();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Plain http only to 127.0.0.1");
    }
    CvhCardDav oLocal("http://127.0.0.1:1/", "alice", "secret");
    EXPECT_THROW(oLocal.Get("https://elsewhere.example/card.vcf", nullptr), std::runtime_error);
}
