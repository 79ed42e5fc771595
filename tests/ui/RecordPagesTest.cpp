// The record pages in the safe view: tab 0 follows the list, links copy values, select
// categories or go to the desktop, pages are saved as files, and the history page and the
// history dialogs restore old states.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/srchctrl.h>

#include <algorithm>

#include "PagesFixture.h"
#include "store/vhRowContainer.h"
#include "ui/vhDlgHistoryAllRows.h"
#include "ui/vhDropTargetTabs.h"
#include "ui/vhIds.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhTreeDataObject.h"

namespace {

// Six by four solid-colour JPEG bytes, stored as a contact's photo field so the page shows and
// saves a real picture.
std::string SmallJpeg()
{
    wxImage img(6, 4);
    img.SetRGB(wxRect(0, 0, 6, 4), 10, 120, 200);
    wxMemoryOutputStream out;
    img.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string s(out.GetSize(), '\0');
    out.CopyTo(&s[0], s.size());
    return s;
}

// Adds two readers of a record tab's state to the pages fixture; each test fills a safe, starts
// the frame and opens the safe in that order before looking at tab 0.
class RecordPagesTest : public vhtest::PagesTest {
protected:
    // Labels of the inner notebook of record tab nTab, in page order: record type, "Attachments -
    // n", "History - n".
    std::vector<wxString> PageTitles(size_t nTab) const
    {
        std::vector<wxString> v;
        wxAuiNotebook* pBook = Tab(nTab)->GetBook();
        for (size_t i = 0; i < pBook->GetPageCount(); ++i)
            v.push_back(pBook->GetPageText(i));
        return v;
    }
    // The content page's HTML in UTF-8, so tests can search it with std::string::find.
    std::string Source(size_t nTab) const
    {
        return Tab(nTab)->GetContentPage()->GetSource().ToStdString(wxConvUTF8);
    }
};

TEST_F(RecordPagesTest, TabZeroRendersTheSelectedRecordAndNamesItsPages)
{
    const std::string id = MakeFiledSafe([] {
        Store("c1", "Contact", "Ann  Lee", {{"FirstName", "Ann"}, {"LastName", "Lee"}});
        Store("n1", "Note", "Tom & Jerry", {{"note", "cat\n   mouse"}});
    });
    StartFrame();
    Open(id);

    ASSERT_TRUE(View()->SelectByGuid("c1"));
    // The double space of the header is kept in the page.
    EXPECT_NE(Source(0).find("<b>Ann  Lee</b>"), std::string::npos);
    EXPECT_NE(Source(0).find("src=\"memory:photo.bmp\""), std::string::npos);
    // A contact without a photo uses the built-in picture, and both counts start at 0.
    EXPECT_EQ(PageTitles(0), (std::vector<wxString>{"Contact", "Attachments - 0", "History - 0"}));

    ASSERT_TRUE(View()->SelectByGuid("n1"));
    EXPECT_NE(Source(0).find("<title>Tom &amp; Jerry</title>"), std::string::npos);
    EXPECT_NE(Source(0).find("cat<br>\n\n&nbsp;&nbsp;&nbsp;mouse"), std::string::npos);
    // The source holds "&amp;", but the page title is the plain header.
    EXPECT_EQ(Tab(0)->GetContentPage()->GetPageTitle(), "Tom & Jerry");
    // Two separate key-down events with Ctrl held, A before C, so the copy sees the whole page
    // selected.
    for (const int nKey : {'A', 'C'}) {  // Ctrl+A selects the page, Ctrl+C copies it
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = nKey;
        key.m_controlDown = true;
        Tab(0)->GetContentPage()->GetEventHandler()->ProcessEvent(key);
    }
    // The clipboard gets the rendered text, starting with the header, not the markup.
    EXPECT_TRUE(ClipboardText().StartsWith("Tom & Jerry")) << ClipboardText();
    // The label of tab 0 in the main notebook follows the header of the record shown.
    EXPECT_EQ(View()->m_pContent->m_pNotebook->GetPageText(0), "Tom & Jerry");

    // A change leaves a history entry that the history page lists.
    Store("n1", "Note", "Tom & Jerry", {{"note", "dog"}});
    // Selecting again makes the pages reread the record after the Store call.
    ASSERT_TRUE(View()->SelectByGuid("n1"));
    EXPECT_EQ(PageTitles(0)[2], "History - 1");
    // One link per history entry.
    EXPECT_EQ(Links(Tab(0)->GetHistoryPage()).size(), 1u);

    // With no record, the pages have no names.
    View()->m_pContent->m_pPanelBtn->m_pSearch->ChangeValue("nothingmatches");
    // Applying a search that matches no record leaves no record; every page label becomes four
    // spaces.
    View()->OnFind();
    EXPECT_EQ(PageTitles(0), (std::vector<wxString>{"    ", "    ", "    "}));
}

TEST_F(RecordPagesTest, LinksCopyValuesSelectCategoriesOrGoToTheDesktop)
{
    const std::string id = MakeFiledSafe([] {
        Store("k1", "Ccard", "Card",
              {{"CardType", "x&amp;y"}, {"OwnerName", "Tom & Jerry"}, {"PinCod", "1234"}},
              {"Banks-ccard"});
        Store("c1", "Contact", "Ann", {{"FirstName", "Ann"}, {"Phone", "+1 555"}});
    });
    StartFrame();
    Open(id);
    ASSERT_TRUE(View()->SelectByGuid("k1"));
    CvhHtmlContent* pPage = Tab(0)->GetContentPage();
    EXPECT_EQ(Source(0).find("1234</td>"), std::string::npos);  // the PIN is not shown

    Click(pPage, "copy:1234");
    EXPECT_EQ(ClipboardText(), "1234");
    // The clipboard gets the full plain value, "Tom & Jerry", although the link holds it escaped.
    Click(pPage, "copy:Tom");
    EXPECT_EQ(ClipboardText(), "Tom & Jerry");
    Click(pPage, "copy:x");
    // The copy removes exactly one level of escaping, so a stored "x&amp;y" is copied as
    // "x&amp;y".
    EXPECT_EQ(ClipboardText(), "x&amp;y");  // a value that reads like markup stays as it is
    pPage->FollowLink("copy:");             // an empty value copies nothing
    EXPECT_EQ(ClipboardText(), "x&amp;y");

    // The category path links to each level; the deepest selects the card's category.
    EXPECT_EQ(Links(pPage)[0], "category-guid:Banks");
    Click(pPage, "category-guid:Banks-ccard");
    EXPECT_EQ(TreePanel()->GetSelectedKey(), "Banks-ccard");
    EXPECT_EQ(View()->GetSelectedCategory(), "Banks-ccard");
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Card"}));
    // A category link is handled inside the view; nothing is handed to the opener.
    EXPECT_TRUE(m_pOpener->m_opened.empty());

    // Back to category "0" so the contact, stored without a category, is listed again before it is
    // selected.
    ClickCategory("0");
    ASSERT_TRUE(View()->SelectByGuid("c1"));
    Click(Tab(0)->GetContentPage(), "callto:");
    // A callto link goes to the opener with its full address.
    EXPECT_EQ(m_pOpener->m_opened, (std::vector<std::string>{"callto:+1 555"}));
}

TEST_F(RecordPagesTest, SavingAPageWritesItWithThePhotoInline)
{
    const std::string sPhoto = SmallJpeg();
    const std::string id = MakeFiledSafe([&] {
        Store("c1", "Contact", "Ann/Lee", {{"FirstName", "Ann"}, {"photo", sPhoto}});
    });
    StartFrame();
    Open(id);
    ASSERT_TRUE(View()->SelectByGuid("c1"));
    CvhHtmlContent* pPage = Tab(0)->GetContentPage();
    EXPECT_NE(Source(0).find("src=\"memory:photo.jpeg\""), std::string::npos);

    const std::string sPath = (m_dir / "page.html").string();
    // The queued text answers the save dialog that OnSaveToFile shows, so it has to be pushed
    // first.
    vhModalTest::PushText(wxString::FromUTF8(sPath));
    EXPECT_TRUE(pPage->OnSaveToFile());
    const vhModalTest::Call& call = vhModalTest::Calls().back();
    EXPECT_EQ(call.sText, "Save HTML file");
    // The header "Ann/Lee" is offered as the file name "Ann_Lee".
    EXPECT_TRUE(call.sCaption.EndsWith("|Ann_Lee")) << call.sCaption;  // no folder in a name
    const std::string sSaved = Read("page.html");
    // The file holds exactly what GetHtmlForSave returns: photo inline, no "memory:" reference
    // left.
    EXPECT_EQ(sSaved, pPage->GetHtmlForSave().ToStdString(wxConvUTF8));
    EXPECT_NE(sSaved.find("<img src=\"data:image/jpeg;base64,"), std::string::npos);
    EXPECT_EQ(sSaved.find("memory:"), std::string::npos);

    // A path in a folder that does not exist makes SaveToFile return false.
    EXPECT_FALSE(
        pPage->SaveToFile(wxString::FromUTF8((m_dir / "no" / "such" / "x.html").string())));
}

TEST_F(RecordPagesTest, TheHistoryPageRestoresAnOldStateAndIsCleared)
{
    const std::string id = MakeFiledSafe([] {
        Store("n1", "Note", "First", {{"note", "a"}});
        Store("n1", "Note", "Second", {{"note", "b"}});
    });
    StartFrame();
    Open(id);
    ASSERT_TRUE(View()->SelectByGuid("n1"));
    CvhHtmlHistory* pHistory = Tab(0)->GetHistoryPage();
    // Two stores of the same guid leave one history entry.
    ASSERT_EQ(pHistory->GetCount(), 1);

    // Answering No to the restore question leaves the record as it is.
    vhModalTest::PushAnswer(wxNO);
    Click(pHistory, "history_row:");
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"Second"}));

    vhModalTest::PushAnswer(wxYES);
    Click(pHistory, "history_row:");
    EXPECT_EQ(vhModalTest::Calls().back().sText, "Restore the state before this change?");
    EXPECT_EQ(ListHeaders(), (std::vector<std::string>{"First"}));
    EXPECT_EQ(Tab(0)->GetHeader(), "First");
    // The restored header shows in both the list and the tab.
    EXPECT_EQ(Tab(0)->GetHistoryCount(), 2);  // the restore is a change too

    // Clearing refreshes the list too: a record stored meanwhile appears.
    Store("n2", "Note", "Third", {});
    vhModalTest::PushAnswer(wxYES);
    // The queued Yes confirms clearing; ClearHistory returns true, the count drops to 0 and the
    // page label follows.
    EXPECT_TRUE(Tab(0)->GetHistoryPage()->ClearHistory());
    EXPECT_EQ(Tab(0)->GetHistoryCount(), 0);
    EXPECT_EQ(Tab(0)->GetBook()->GetPageText(2), "History - 0");
    EXPECT_EQ(ListHeaders().size(), 2u);
    EXPECT_EQ(Tab(0)->GetHeader(), "First");  // the record shown stays
}

TEST_F(RecordPagesTest, TheHistoryDialogRestoresAndTheListShowsTheOldHeader)
{
    const std::string id = MakeFiledSafe([] {
        Store("n1", "Note", "Before", {});
        Store("n2", "Note", "Other", {});
        Store("n1", "Note", "After", {});
    });
    StartFrame();
    Open(id);
    bool bDriven = false;
    // The callback runs when the dialog is shown modally; it queues Yes before clicking the first
    // link so the restore question is answered.
    vhModalTest::PushDialog([&](wxDialog* pDlg) {
        auto* pDialog = static_cast<CvhDlgHistoryAllRows*>(pDlg);
        EXPECT_EQ(pDialog->GetTitle(), "History");
        EXPECT_NE(pDialog->m_pHtml->GetSource().Find("Before"), wxNOT_FOUND);
        vhModalTest::PushAnswer(wxYES);
        pDialog->m_pHtml->OnLinkClicked(wxHtmlLinkInfo(Links(pDialog->m_pHtml)[0]));
        bDriven = true;
    });
    // The history menu command opens the all-records history dialog.
    wxCommandEvent history(wxEVT_MENU, ID_vhHISTORY);
    View()->GetEventHandler()->ProcessEvent(history);
    EXPECT_TRUE(bDriven);
    // The first modal call recorded is the dialog, named by its class.
    EXPECT_EQ(vhModalTest::Calls().front().sText, "DlgHistoryAllRows");
    std::vector<std::string> headers = ListHeaders();
    std::sort(headers.begin(), headers.end());  // stored within one second: any order
    // n1 is back to "Before"; "After" is gone from the list.
    EXPECT_EQ(headers, (std::vector<std::string>{"Before", "Other"}));
}

TEST_F(RecordPagesTest, RecordsDroppedOnTheTabBookOpenInTabsOfTheirOwn)
{
    const std::string id = MakeFiledSafe([] {
        Store("n1", "Note", "One", {});
        Store("n2", "Note", "Two", {});
    });
    StartFrame();
    Open(id);
    Strata::CTcpDataTreeItem container;
    // "gone" is not in the safe, so the container gets two rows, not three.
    g_f_MakeRowContainer({"n2", "n1", "gone"}, container);
    EXPECT_EQ(container.FindChild("vh_row")->CountChilds("Row"), 2);

    // Through the clipboard format and back, as a drop delivers it.
    CvhTreeDataObject data(container);
    Strata::CTcpDataTreeItem dropped;
    ASSERT_TRUE(data.GetTree(dropped));
    // OpenRecords returns the number of tabs opened, appended after tab 0 in container order, n2
    // then n1.
    EXPECT_EQ(CvhDropTargetTabs::OpenRecords(View()->m_pContent, dropped), 2);
    wxAuiNotebook* pTabs = View()->m_pContent->m_pNotebook;
    ASSERT_EQ(pTabs->GetPageCount(), 3u);
    EXPECT_EQ(pTabs->GetPageText(1), "Two");
    EXPECT_EQ(pTabs->GetPageText(2), "One");

    // Bytes that are no tree are refused.
    CvhTreeDataObject junk;
    // Five arbitrary bytes do not parse as a tree, and GetTree reports false.
    junk.SetData(5, "\x01\x02\x03\x04\x05");
    EXPECT_FALSE(junk.GetTree(dropped));
}

}  // namespace
