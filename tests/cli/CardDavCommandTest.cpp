// carddav-sync: a card written on the server by another program arrives in the safe.
#include <gtest/gtest.h>

#include "sync/vhCardDav.h"
#include "tests/cli/CliFixture.h"
#include "tests/sync/RadicaleServer.h"

namespace vhtest {
namespace {

TEST_F(CliTest, CardDavSyncBringsServerCardsIntoTheSafe)
{
    // Skips rather than fails when the Python module behind the local server cannot be imported by
    // kPython, so machines without it still pass.
    if (!RadicaleThere())
        GTEST_SKIP() << "radicale is not importable by " << kPython;
    CRadicale oServer;
    // A second client, apart from the CLI, discovers the address book and puts one vCard on it;
    // the CLI later sees the card only through the server.
    CvhCardDav oOther(oServer.Url() + "/alice/contacts/", "alice", "secret");
    oOther.Discover();
    ASSERT_FALSE(oOther
                     .Put("/alice/contacts/x.vcf",
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-1\r\nFN:Ann Lee\r\n"
                          "N:Lee;Ann;;;\r\nEND:VCARD\r\n",
                          "")
                     .empty());
    CreateSafe("Home");

    const std::vector<std::string> vArgs{"carddav-sync", "Home",   "--url",
                                         oServer.Url(),  "--user", "alice"};
    // Standard input holds the safe's password and then the server's; a wrong server password must
    // give a non-zero exit.
    const CliResult bad = Run(vArgs, std::string(kPassword) + "\nwrong\n");
    EXPECT_NE(bad.nExit, 0);

    const CliResult r = Run(vArgs, std::string(kPassword) + "\nsecret\n");
    ASSERT_EQ(r.nExit, 0) << r;
    // Only the bare server URL was given, so the command finds the user's address book path
    // itself.
    EXPECT_EQ(r.Object()["address_book"].s, oServer.Url() + "/alice/contacts/");
    EXPECT_EQ(r.Object()["rows_received_new"].n, 1);
    EXPECT_EQ(Show("Home", "card-1")["fields"]["FirstName"].s, "Ann");

    // Without --url the command fails.
    EXPECT_NE(Run({"carddav-sync", "Home", "--user", "alice"}, std::string(kPassword) + "\n").nExit,
              0);
}

}  // namespace
}  // namespace vhtest
