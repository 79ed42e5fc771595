// Values copied by a record page's copy links: marked for clipboard managers as secrets and
// taken off the clipboard after a while, at a lock and at the program's end, but never
// when the user has copied something else meanwhile.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/utils.h>

#include <chrono>

#include "PagesFixture.h"
#include "ui/vhIds.h"
#include "ui/vhSecretClipboard.h"

namespace {

class SecretClipboardTest : public vhtest::PagesTest {
protected:
    void TearDown() override
    {
        vhSetSecretClearAfter(-1);
        vhClearCopiedSecret();
        PagesTest::TearDown();
    }
    // A card safe opened on the card's page.
    CvhHtmlContent* OpenCard()
    {
        m_id = MakeFiledSafe([] {
            Store("k1", "Ccard", "Card", {{"PinCod", "1234"}}, {"Banks-ccard"});
        });
        StartFrame();
        Open(m_id);
        EXPECT_TRUE(View()->SelectByGuid("k1"));
        return Tab(0)->GetContentPage();
    }
    static wxString Hint()
    {
        wxClipboardLocker lock;
        const wxDataFormat oFormat("x-kde-passwordManagerHint");
        wxCustomDataObject oHint(oFormat);
        if (!lock || !wxTheClipboard->IsSupported(oFormat) || !wxTheClipboard->GetData(oHint))
            return "<none>";
        return wxString(static_cast<const char*>(oHint.GetData()), oHint.GetSize());
    }
    static void Copy(const wxString& sText)
    {
        wxClipboardLocker lock;
        wxTheClipboard->SetData(new wxTextDataObject(sText));
    }

    std::string m_id;
};

TEST_F(SecretClipboardTest, CopiedValueCarriesTheHintAndGoesAfterTheTime)
{
    CvhHtmlContent* pPage = OpenCard();
    EXPECT_EQ(vhGetSecretClearAfter(), 30 * 1000);
    vhSetSecretClearAfter(1500);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    Click(pPage, "copy:1234");
    EXPECT_EQ(ClipboardText(), "1234");
    EXPECT_EQ(Hint(), "secret");
    RunTimers(200);
    // A loaded machine may have spent the time already: only then is the value allowed gone.
    if (elapsed() < std::chrono::milliseconds(1300)) {
        EXPECT_EQ(ClipboardText(), "1234");
    }
    for (int i = 0; i < 100 && ClipboardText() != "<nothing>"; ++i)
        RunTimers(100);
    EXPECT_EQ(ClipboardText(), "<nothing>");
    EXPECT_GE(elapsed(), std::chrono::milliseconds(1500));
}

TEST_F(SecretClipboardTest, SomethingCopiedMeanwhileStays)
{
    CvhHtmlContent* pPage = OpenCard();
    vhSetSecretClearAfter(200);
    Click(pPage, "copy:1234");
    Copy("mine");
    RunTimers(700);
    EXPECT_EQ(ClipboardText(), "mine");
    // Neither a lock nor the end of the program takes it either.
    wxCommandEvent lock(wxEVT_MENU, ID_vhSAFE_LOCK);
    m_pFrame->GetEventHandler()->ProcessEvent(lock);
    Flush();
    EXPECT_EQ(ClipboardText(), "mine");
}

TEST_F(SecretClipboardTest, LockAndProgramEndClearAtOnceAndZeroMeansNever)
{
    CvhHtmlContent* pPage = OpenCard();
    g_pGlobals->SetOption("ClipboardClearSeconds", 0L);
    EXPECT_EQ(vhGetSecretClearAfter(), 0);
    Click(pPage, "copy:1234");
    RunTimers(300);
    EXPECT_EQ(ClipboardText(), "1234");
    wxCommandEvent lock(wxEVT_MENU, ID_vhSAFE_LOCK);
    m_pFrame->GetEventHandler()->ProcessEvent(lock);
    Flush();
    EXPECT_EQ(ClipboardText(), "<nothing>");

    Open(m_id);
    ASSERT_TRUE(View()->SelectByGuid("k1"));
    Click(Tab(0)->GetContentPage(), "copy:1234");
    EXPECT_EQ(ClipboardText(), "1234");
    CloseFrame();
    EXPECT_EQ(ClipboardText(), "<nothing>");
}

}  // namespace
