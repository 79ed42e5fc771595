// The mail layer: what reaches the mail program, and how the program is started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/vhMailSenderFake.h"
#include "platform/vhMailSenderXdg.h"
#include "platform/vhOsProcess.h"

namespace {

// Each case pairs a mail with the exact argument vector expected from CvhMailSenderXdg::Arguments.
// Every value, including one with newlines, quotes and a blank in the attachment path, must arrive
// as a single element. An empty recipient adds nothing, an empty body still gives "--body"
// followed by "", and an empty attachment drops "--attach".
TEST(MailSender, XdgEmailGetsEachValueAsOneArgument)
{
    const struct {
        SvhMail mail;
        std::vector<std::string> args;
    } cases[] = {
        {{"", "Records", "Hello,\n\nsee 'attached'", "/tmp/a b.vhrows"},
         {"xdg-email", "--subject", "Records", "--body", "Hello,\n\nsee 'attached'", "--attach",
          "/tmp/a b.vhrows"}},
        {{"ann@example.com", "S", "", ""},
         {"xdg-email", "--subject", "S", "--body", "", "ann@example.com"}},
        // A recipient that would read as an option is left for the user to fill in.
        {{"--utf8", "S", "B", ""}, {"xdg-email", "--subject", "S", "--body", "B"}},
    };
    // The recipient is streamed into the message so a failure shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(CvhMailSenderXdg::Arguments(c.mail), c.args) << c.mail.sTo;
}

TEST(MailSender, SendMailTurnsSingleQuotesIntoDoubleOnesForTheInstalledSender)
{
    auto pFake = std::make_unique<CvhMailSenderFake>();
    // The raw pointer is taken before the move so the test can read what the installed fake
    // received. It is used only until the next Install replaces the fake.
    CvhMailSenderFake* p = pFake.get();
    CvhMailSender::Install(std::move(pFake));
    EXPECT_TRUE(g_f_SendMail("", "Ann's records", "It's\nhere", "/tmp/x'y.vhrows"));
    ASSERT_EQ(p->m_sent.size(), 1u);
    EXPECT_EQ(p->m_sent[0].sSubject, "Ann\"s records");
    EXPECT_EQ(p->m_sent[0].sBody, "It\"s\nhere");
    EXPECT_EQ(p->m_sent[0].sAttachment, "/tmp/x'y.vhrows");  // a path stays as it is
    // Once the fake reports that no sender is available, g_f_SendMail returns false.
    p->m_bAvailable = false;
    EXPECT_FALSE(g_f_SendMail("", "S", "B", ""));
    // Clears the installed sender so later tests never reach this fake.
    CvhMailSender::Install(nullptr);
}

TEST(MailSender, ProgramsStartWithoutAShell)
{
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() / "vh-mail-shell-marker";
    std::filesystem::remove(marker);
    // The "$(…)" and "; …" arguments would create the marker only if a shell read them. Passed
    // directly to "true", they are ignored.
    EXPECT_TRUE(g_f_OsStartProgram(
        {"true", "$(touch " + marker.string() + ")", "; touch " + marker.string()}));
    // A program that cannot be found and an empty argument list both report failure.
    EXPECT_FALSE(g_f_OsStartProgram({"vh-no-such-program"}));
    EXPECT_FALSE(g_f_OsStartProgram({}));
    // Gives a started process time to act before the marker's absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
