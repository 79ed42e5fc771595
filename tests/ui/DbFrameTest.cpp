// The safe view: the paged list, search and sorting, the keyboard, deleting, the tabs
// and what the view remembers between openings.
#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/srchctrl.h>
#include <wx/uiaction.h>

#include "SafeViewFixture.h"
#include "store/vhBirthday.h"
#include "store/vhGlobals.h"
#include "tests/store/SafeTemplate.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgProperty.h"
#include "ui/vhPanelBtn.h"
#include "ui/vhPanelContent.h"
#include "ui/vhPanelRowContent.h"
#include "zel-lib/src/zelDataModel.h"

namespace {

class DbFrameTest : public vhtest::SafeViewTest {
protected:
    wxSearchCtrl* SearchBox() const { return View()->m_pContent->m_pPanelBtn->m_pSearch; }
    wxAuiNotebook* Tabs() const { return View()->m_pContent->m_pNotebook; }

    // The model is asked the way the list asks when it draws. A non-string value comes back as its
    // type name, so an icon cell compares as "wxBitmap".
    wxString Cell(unsigned nRow, unsigned nCol) const
    {
        wxVariant v;
        Model()->GetValueByRow(v, nRow, nCol);
        return v.GetType() == "string" ? v.GetString() : v.GetType();
    }
    std::string Header(unsigned nRow) const { return Cell(nRow, 1).ToStdString(wxConvUTF8); }
    std::vector<std::string> Headers() const
    {
        std::vector<std::string> v;
        // Every row is read in turn, which can move the model's held page.
        for (unsigned i = 0; i < Model()->GetCount(); ++i)
            v.push_back(Header(i));
        return v;
    }
    std::string ShownInTab(size_t nTab) const
    {
        return View()->m_pContent->GetTab(nTab)->GetHeader();
    }
    void Search(const wxString& sText)
    {
        // ChangeValue sends no text event, so only the explicit OnFind runs a search: one per
        // call.
        SearchBox()->ChangeValue(sText);
        View()->OnFind();
    }
    void Key(wxWindow* pWindow, wxEventType type, int nKeyCode, wxChar ch = 0)
    {
        wxKeyEvent key(type);
        key.m_keyCode = nKeyCode;
        // The Unicode character is set as well, so the same helper serves both key-down and char
        // events.
        key.m_uniChar = ch;
        key.SetEventObject(pWindow);
        pWindow->GetEventHandler()->ProcessEvent(key);
    }
    void SelectRows(std::initializer_list<unsigned> rows)
    {
        wxDataViewItemArray items;
        for (unsigned r : rows)
            items.push_back(Model()->GetItem(r));
        // The first listed row becomes the current one, so SelectRows({3, 1}) leaves row 3
        // current. At least one row must be given.
        View()->m_pList->SetSelections(items);
        View()->m_pList->SetCurrentItem(items[0]);
    }
    bool Enabled(int nId)
    {
        wxUpdateUIEvent evt(nId);
        evt.SetEventObject(View());
        View()->GetEventHandler()->ProcessEvent(evt);
        // If no handler decided, the command counts as enabled.
        return !evt.GetSetEnabled() || evt.GetEnabled();
    }
};

TEST_F(DbFrameTest, ModelHoldsPagesOfAHundredRowsStartingWhereTheListAsks)
{
    const std::string id = MakeSafe("Big", Notes(250));
    StartFrame();
    Open(id);
    CzelDataModel* pModel = Model();
    EXPECT_EQ(pModel->GetCount(), 250u);
    EXPECT_EQ(pModel->GetColumnCount(), 5u);
    EXPECT_EQ(pModel->GetColumnType(0), "string");

    // Newest first: row r is the note stored as 249 - r.
    EXPECT_EQ(Header(180), "Note 069");
    // Reading row 180 loads a page that starts there. Only rows 180 to 249 exist, so the page
    // holds 70 rows.
    EXPECT_EQ(pModel->GetPageStart(), 180u);
    EXPECT_NE(pModel->FindRow(249), nullptr);
    EXPECT_EQ(pModel->FindRow(179), nullptr);
    EXPECT_EQ(pModel->GetPage().CountChilds("Row"), 70);
    // Row 260 lies inside the page's hundred-row range (180 to 279), past the last row. The model
    // answers a placeholder text and does not load a new page.
    EXPECT_EQ(Cell(260, 1), "virtual row 260");  // inside the page, past the last row
    EXPECT_EQ(pModel->GetPageStart(), 180u);

    // Row 50 is note 249 - 50 = 199. The new page covers rows 50 to 149.
    EXPECT_EQ(Header(50), "Note 199");
    EXPECT_EQ(pModel->GetPageStart(), 50u);
    EXPECT_NE(pModel->FindRow(149), nullptr);
    EXPECT_EQ(pModel->FindRow(150), nullptr);

    // Many rows at once (a deletion of a selection) leave the held page alone.
    std::vector<std::string> headers;
    ASSERT_TRUE(pModel->GetColumnOfRows({0, 60, 180, 249}, "row_header", &headers));
    // Rows 0, 60, 180 and 249 are notes 249, 189, 069 and 000. They are read without replacing the
    // page that starts at 50.
    EXPECT_EQ(headers, (std::vector<std::string>{"Note 249", "Note 189", "Note 069", "Note 000"}));
    EXPECT_EQ(pModel->GetPageStart(), 50u);

    // What a row shows: the type's icon, the stored UTC time in local form, the colours.
    EXPECT_EQ(Cell(50, 0), "wxBitmap");
    wxDateTime dt;
    ASSERT_TRUE(dt.ParseISOCombined("2024-03-01T00:00:00"));
    // Row 249 is the oldest note. Its stored UTC time is converted to local time and formatted
    // with %c.
    EXPECT_EQ(Cell(249, 2), dt.FromUTC().Format("%c"));
    wxDataViewItemAttr attr;
    EXPECT_TRUE(pModel->GetAttrByRow(50, 1, attr));
    // Row 50 gets this background colour and row 51 none.
    EXPECT_EQ(attr.GetBackgroundColour(), wxColour(250, 250, 255));
    EXPECT_FALSE(pModel->GetAttrByRow(51, 1, attr));
}

TEST_F(DbFrameTest, SearchMatchesWordPrefixesAndBadQueriesLeaveAnEmptyList)
{
    const std::string id = MakeSafe("S", {{"Contact", "John Smith", ""},
                                          {"Note", "Smithers memo", ""},
                                          {"Url", "O'Brien's site", ""},
                                          {"Note", "Groceries", "smoked fish"}});
    StartFrame();
    Open(id);
    EXPECT_EQ(Model()->GetCount(), 4u);
    Search("smi");
    // "smi" matches the start of a word in the headers, but not "smoked fish" in a note's text.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"Smithers memo", "John Smith"}));
    // Tab 0 follows the first row, with the words searched for.
    EXPECT_EQ(ShownInTab(0), "Smithers memo");
    EXPECT_EQ(View()->GetCurrentRecord().GetChildText("SearchKey"), "smi");
    vhtest::MessageRecorder recorder;
    Search("O'Brien's");
    // Apostrophes in the query produce no error message.
    EXPECT_TRUE(vhtest::MessageRecorder::Messages().empty());
    // "brien" matches the word that follows the apostrophe.
    Search("brien");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"O'Brien's site"}));

    // An unclosed quote makes a bad query. The list empties, one message starting with the model's
    // load label is shown, and tab 0 goes blank.
    Search("\"open");
    EXPECT_EQ(Model()->GetCount(), 0u);
    ASSERT_EQ(vhtest::MessageRecorder::Messages().size(), 1u);
    // rfind with position 0 checks that the message starts with this text.
    EXPECT_EQ(vhtest::MessageRecorder::Messages()[0].rfind("CzelDataModel::LoadDataFromDb ", 0),
              0u);
    EXPECT_EQ(ShownInTab(0), "");
    Search("");
    EXPECT_EQ(Model()->GetCount(), 4u);
}

TEST_F(DbFrameTest, HeadersSortTheListAndTheLastChangeReversesOnASecondClick)
{
    const std::string id = MakeSafe("S", {{"Note", "b", ""}, {"Note", "c", ""}, {"Note", "a", ""}});
    StartFrame();
    Open(id);
    // Newest first: "a" was stored last.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"a", "c", "b"}));
    wxDataViewCtrl* pList = View()->m_pList;

    View()->OnHeaderClick(pList->GetColumn(2));
    EXPECT_EQ(View()->GetSortDirection(), "asc");
    // With the date column ascending, the oldest note "b" comes first.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"b", "c", "a"}));

    // Another column: the list sorts it and reports it sorted.
    pList->GetColumn(2)->UnsetAsSortKey();
    pList->GetColumn(1)->SetSortOrder(false);
    wxDataViewEvent sorted(wxEVT_DATAVIEW_COLUMN_SORTED, pList, pList->GetColumn(1));
    pList->GetEventHandler()->ProcessEvent(sorted);
    EXPECT_EQ(View()->GetSortColumn(), "row_header");
    // Column 1 descending sorts the headers from c to a.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"c", "b", "a"}));

    // The list reports the last change sorted its own way (a new column ascending): it
    // comes newest first all the same.
    pList->GetColumn(1)->UnsetAsSortKey();
    pList->GetColumn(2)->SetSortOrder(true);
    wxDataViewEvent byDate(wxEVT_DATAVIEW_COLUMN_SORTED, pList, pList->GetColumn(2));
    pList->GetEventHandler()->ProcessEvent(byDate);
    EXPECT_EQ(View()->GetSortColumn(), "last_update");
    // An ascending request on the date column is turned into descending and written back to the
    // column, so the newest note comes first again.
    EXPECT_EQ(View()->GetSortDirection(), "desc");
    EXPECT_FALSE(pList->GetColumn(2)->IsSortOrderAscending());
    EXPECT_EQ(Headers(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(DbFrameTest, CursorKeysInTheSearchBoxMoveTheListAndTypingInTheListSearches)
{
    const std::string id = MakeSafe("S", Notes(5));
    StartFrame();
    Open(id);
    EXPECT_EQ(View()->GetCurrentRow(), 0);
    Key(SearchBox(), wxEVT_KEY_DOWN, WXK_DOWN);
    Key(SearchBox(), wxEVT_KEY_DOWN, WXK_DOWN);
    // Two Down keys in the search box move the list from row 0 to row 2. With five notes that row
    // is Note 002.
    EXPECT_EQ(View()->GetCurrentRow(), 2);
    EXPECT_EQ(ShownInTab(0), "Note 002");
    Key(SearchBox(), wxEVT_KEY_DOWN, WXK_UP);
    EXPECT_EQ(View()->GetCurrentRow(), 1);
    // Up moves back to row 1, and the selection follows the current row alone.
    EXPECT_EQ(View()->GetSelectedRows(), std::vector<unsigned>{1});

    Key(View()->m_pList, wxEVT_CHAR, 'n', 'n');
    Key(View()->m_pList, wxEVT_CHAR, 'o', 'o');
    // Characters typed in the list go into the search box.
    EXPECT_EQ(SearchBox()->GetValue(), "no");
    Key(View()->m_pList, wxEVT_CHAR, WXK_BACK);
    EXPECT_EQ(SearchBox()->GetValue(), "n");
    // Character code 1 is Ctrl+A, which selects all five rows.
    Key(View()->m_pList, wxEVT_CHAR, 1);  // Ctrl+A
    EXPECT_EQ(View()->GetSelectedRows().size(), 5u);
}

TEST_F(DbFrameTest, DeletingAsksFirstAndMovesRecordsToTheTrash)
{
    const std::string id = MakeSafe("S", Notes(6));
    StartFrame();
    Open(id);
    // One row: asked with its header; No keeps it.
    vhModalTest::PushAnswer(wxNO);
    View()->OnRowDel();
    ASSERT_EQ(vhModalTest::Calls().size(), 1u);
    // The newest of six notes is row 0, so the question names Note 005.
    EXPECT_EQ(vhModalTest::Calls()[0].sText, vhTextWith("msg-Check-del", "Note 005"));
    EXPECT_EQ(vhModalTest::Calls()[0].sCaption, g_f_Text("lbl-del"));
    EXPECT_EQ(Model()->GetCount(), 6u);

    vhModalTest::PushAnswer(wxYES);
    View()->OnRowDel();
    EXPECT_EQ(Model()->GetCount(), 5u);
    // After the delete the current row stays at 0, which now holds Note 004.
    EXPECT_EQ(View()->GetCurrentRow(), 0);
    EXPECT_EQ(ShownInTab(0), "Note 004");

    // Row 3 becomes current, and rows 1 to 3 hold Note 003 to Note 001.
    SelectRows({3, 1, 2});
    vhModalTest::PushAnswer(wxYES);
    View()->OnRowDel();
    EXPECT_EQ(vhModalTest::Calls().back().sText, "Delete - '3' rows?");
    // Only rows 0 and 4 are left: Note 004 and Note 000.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"Note 004", "Note 000"}));
    // The row above the former current one (3) is gone: the last row takes its place.
    EXPECT_EQ(View()->GetCurrentRow(), 1);

    View()->SetSelectedCategory("0-deleted");
    View()->OnCategoryChanged();
    EXPECT_TRUE(View()->IsTrash());
    // The trash now holds the four deleted notes.
    EXPECT_EQ(Model()->GetCount(), 4u);
}

TEST_F(DbFrameTest, RowCommandsNeedASelectionAndMostAlsoACurrentRow)
{
    const std::string id = MakeSafe("S", Notes(3));
    StartFrame();
    Open(id);
    for (int nId : {ID_vhROW_EDIT, ID_vhROW_DEL, ID_vhCOPY, ID_vhSEND_BY_EMAIL,
                    ID_vhROW_OPEN_IN_TAB, ID_vhSELECT_ALL, ID_vhSAVE_ROWS_TO_FILE})
        EXPECT_TRUE(Enabled(nId)) << nId;
    View()->m_pList->UnselectAll();
    // With nothing selected, editing, deleting, copying and selecting all are disabled.
    for (int nId : {ID_vhROW_EDIT, ID_vhROW_DEL, ID_vhCOPY, ID_vhSELECT_ALL})
        EXPECT_FALSE(Enabled(nId)) << nId;
    // New records never depend on the list.
    EXPECT_TRUE(Enabled(ID_vhROW_NEW_CONTACT));
}

TEST_F(DbFrameTest, TabsOpenOnceEachAndComeBackWithTheColumnsWhenTheSafeIsOpenedAgain)
{
    const std::string id = MakeSafe("S", Notes(4));
    StartFrame();
    Open(id);
    // Opening row 1 a second time only selects its existing tab, so three tabs remain: the list's
    // and two records.
    for (unsigned nRow : {1u, 2u, 1u}) {
        SelectRows({nRow});
        View()->OnOpenRowInNewTab();
    }
    ASSERT_EQ(Tabs()->GetPageCount(), 3u);
    EXPECT_EQ(Tabs()->GetSelection(), 1);  // the tab already showing it
    // With four notes, row 2 is Note 001.
    EXPECT_EQ(Tabs()->GetPageText(2), "Note 001");
    Tabs()->SetSelection(2);
    View()->m_pList->GetColumn(1)->SetWidth(321);
    // Without the yield the width would not be taken in time to be saved.
    wxYield();  // the list takes the width when it is laid out
    View()->m_pContent->m_pPanelBtn->m_pSubCategory->SetValue(false);
    const std::string sGuids =
        View()->m_pContent->GetTab(1)->GetGuid() + ";" + View()->m_pContent->GetTab(2)->GetGuid();
    // Escape closes the safe, which saves the open record tabs (without the list's), the selected
    // tab, the column width and the option box.
    PressEscape();
    const wxString sKey = "/Persistent_Options/vhPanelContent/Tabs_" + wxString(id);
    EXPECT_EQ(ConfText(sKey), sGuids);
    // Tab 2 was selected before closing, so "2" is stored.
    EXPECT_EQ(ConfText(sKey + "_sel"), "2");
    EXPECT_EQ(ConfText("/Persistent_Options/wxDataViewCtrl_zel/MainList/Position1"), "321");

    Open(id);
    wxYield();
    ASSERT_EQ(Tabs()->GetPageCount(), 3u);
    EXPECT_EQ(Tabs()->GetPageText(1), "Note 002");
    EXPECT_EQ(Tabs()->GetPageText(2), "Note 001");
    EXPECT_EQ(Tabs()->GetSelection(), 2);
    // Reopening restores the tabs in their order, the selected tab, the column width and the
    // unticked box.
    EXPECT_EQ(View()->m_pList->GetColumn(1)->GetWidth(), 321);
    EXPECT_FALSE(View()->m_pContent->m_pPanelBtn->m_pSubCategory->GetValue());
}

TEST_F(DbFrameTest, TheListsTabStaysFirstWhenTabsAreDragged)
{
    const std::string id = MakeSafe("S", Notes(4));
    StartFrame();
    Open(id);
    for (unsigned nRow : {1u, 2u}) {
        SelectRows({nRow});
        View()->OnOpenRowInNewTab();
    }
    ASSERT_EQ(Tabs()->GetPageCount(), 3u);
    const std::string sGuids =
        View()->m_pContent->GetTab(1)->GetGuid() + ";" + View()->m_pContent->GetTab(2)->GetGuid();
    // The list's tab is found by its window name, so it can be followed wherever it is dragged.
    wxWindow* pListTab = wxWindow::FindWindowByName("RowPanel_0", Tabs());
    wxYield();

    // The list's tab dragged onto the last one, then a record tab onto the list's, as a
    // mouse does it.
    wxAuiTabCtrl* pTabCtrl = Tabs()->GetActiveTabCtrl();
    const auto centre = [&](size_t nTab) {
        const wxRect r = pTabCtrl->GetPage(nTab).rect;
        // The tab's centre is converted to screen coordinates because the simulator moves the real
        // pointer.
        return pTabCtrl->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    };
    wxUIActionSimulator sim;
    const auto drag = [&](const wxPoint& from, const wxPoint& to) {
        sim.MouseMove(from);
        wxYield();
        sim.MouseDown();
        wxYield();
        // The move is made in ten steps with yields in between, so the notebook sees a drag and
        // not a jump.
        for (int i = 1; i <= 10; ++i) {
            sim.MouseMove(from + (to - from) * i / 10);
            wxYield();
        }
        sim.MouseUp();
        wxYield();
        Flush();
    };
    drag(centre(0), centre(2));
    drag(centre(1), centre(0));
    // After both drags the list's tab is still first and the record tabs keep their order.
    EXPECT_EQ(Tabs()->GetPage(0), pListTab);
    EXPECT_EQ(Tabs()->GetPageText(1), "Note 002");
    EXPECT_EQ(Tabs()->GetPageText(2), "Note 001");

    // Moving in the list shows in the list's tab only, which still cannot be closed.
    Key(SearchBox(), wxEVT_KEY_DOWN, WXK_DOWN);
    EXPECT_EQ(Tabs()->GetPageText(Tabs()->GetPageIndex(pListTab)), "Note 000");
    EXPECT_EQ(Tabs()->GetPageText(1), "Note 002");
    EXPECT_EQ(Tabs()->GetPageText(2), "Note 001");
    for (size_t nTab = 0; nTab < Tabs()->GetPageCount(); ++nTab) {
        wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE, Tabs()->GetId());
        close.SetSelection(static_cast<int>(nTab));
        Tabs()->GetEventHandler()->ProcessEvent(close);
        // Each close request is vetoed for the list's tab and allowed for the others.
        EXPECT_EQ(close.IsAllowed(), Tabs()->GetPage(nTab) != pListTab) << nTab;
    }
    PressEscape();
    // The saved record tabs are in their original order.
    EXPECT_EQ(ConfText("/Persistent_Options/vhPanelContent/Tabs_" + wxString(id)), sGuids);
}

TEST_F(DbFrameTest, TheListsTabFollowsTheCurrentRowOfAMultipleSelection)
{
    const std::string id = MakeSafe("S", Notes(5));
    StartFrame();
    Open(id);
    // Row 1, then row 3 with Ctrl: the keyboard is on row 3, and the list reports the
    // change with the first selected row.
    SelectRows({3, 1});
    // The event carries row 1, but tab 0 and the current record must follow row 3, the current
    // row.
    wxDataViewEvent changed(wxEVT_DATAVIEW_SELECTION_CHANGED, View()->m_pList, Model()->GetItem(1));
    View()->m_pList->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(ShownInTab(0), Header(3));
    EXPECT_EQ(View()->GetCurrentRecord().FindChild("Row")->GetChildText("row_header"), Header(3));
    View()->OnOpenRowInNewTab();
    EXPECT_EQ(Tabs()->GetPageText(1), Header(3));
}

TEST_F(DbFrameTest, OneSecondAfterOpeningTheTimerShowsTodaysBirthdaysWhenAskedTo)
{
    const std::string id = MakeSafe("S", {});
    StartFrame();
    Open(id);
    // The static lets the hook, a lambda without captures, record notices.
    static std::vector<std::string> s_notices;
    s_notices.clear();
    g_f_ShowBirthdayNotice = [](const std::string&, const std::string& sText) {
        s_notices.push_back(sText);
    };
    // A contact born on this day some years ago.
    Strata::CTcpDataTreeItem rec;
    MakeNewRecord(rec, "Contact", "");
    Strata::CTcpDataTreeItem* pFields = rec.FindChild("Row")->FindChild("row_data_tree");
    pFields->SetChildText("FirstName", "Bea");
    pFields->SetChildText(
        "birthday",
        wxDateTime::Today().Subtract(wxDateSpan::Years(30)).FormatISODate().ToStdString());
    SetRowHeader(rec, "Bea");
    ASSERT_TRUE(StoreRecord(rec, true));

    // A missing option is off, although the options dialog offers the box set; so is a
    // cleared one. Ticking the box in the dialog turns the reminder on.
    ASSERT_EQ(Read("ini/options.ini").find("BirthdayRemind"), std::string::npos);
    View()->m_oTimer.Notify();
    EXPECT_TRUE(s_notices.empty());
    EXPECT_FALSE(View()->m_oTimer.IsRunning());
    {
        CvhDlgProperty dlg(m_pFrame);
        EXPECT_TRUE(dlg.m_pBirthdayRemind->GetValue());
    }
    // A cleared option also shows nothing, and the dialog then shows the box unticked.
    g_pGlobals->SetOption("BirthdayRemind", false);
    View()->m_oTimer.Notify();
    EXPECT_TRUE(s_notices.empty());
    {
        CvhDlgProperty dlg(m_pFrame);
        EXPECT_FALSE(dlg.m_pBirthdayRemind->GetValue());
        dlg.m_pBirthdayRemind->SetValue(true);
        wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
        // OK with the box ticked saves the option, and the next tick of the timer shows the
        // notice.
        dlg.GetEventHandler()->ProcessEvent(save);
    }
    View()->m_oTimer.Notify();
    // The hook is reset before the ASSERTs, so an early return cannot leave it pointing at this
    // test's list.
    g_f_ResetShowBirthdayNotice();
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_NE(s_notices[0].find("Bea"), std::string::npos);
}

// The small first window suits the login card; the first safe opened without a stored
// geometry gets a working size, and a size the user chose is left alone.
TEST_F(DbFrameTest, TheFirstSafeOpenedGetsAWindowItFitsIn)
{
    const std::string id = MakeSafe("Roomy", Notes(3));
    // The base class's StartFrame is called on purpose, so the frame keeps the program's own first
    // size.
    UiTest::StartFrame();  // the program's own first size
    EXPECT_LT(m_pFrame->GetSize().x, 900);
    Open(id);
    // With no stored geometry, opening the safe enlarges the window to at least 1000 by 700.
    EXPECT_GE(m_pFrame->GetSize().x, 1000);
    EXPECT_GE(m_pFrame->GetSize().y, 700);

    m_pFrame->SetSize(640, 480);
    PressEscape();  // back to the login panel
    Open(id);
    // The user's chosen 640 by 480 survives closing and reopening the safe.
    EXPECT_EQ(m_pFrame->GetSize(), wxSize(640, 480));
}

}  // namespace
