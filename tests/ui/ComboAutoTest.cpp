// The suggestion combo on a host of the test's own: filtering while typing, the fixed and
// the remembered entries, the keys, and editing and deleting entries from the list.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "strata/TcpDataTreeItem.h"
#include "wxExt/src/wxExtMaskedField.h"
#include "zel-lib/src/zelComboAuto.h"
#include "zel-lib/src/zelComboHost.h"
#include "zel-lib/src/zelDlgForComboAuto.h"

namespace {

using Strata::CTcpDataTreeItem;

// Keeps the lists in memory and answers the questions from queues.
class CFakeHost : public IzelComboHost {
public:
    bool LoadList(const std::string& sKey, CTcpDataTreeItem* pList) override
    {
        // The stored list is copied into pList. A key that was never saved returns false and
        // leaves pList as it was, which is how the combo sees an empty store.
        auto it = m_lists.find(sKey);
        if (it == m_lists.end())
            return false;
        pList->CopyFrom(it->second.get());
        return true;
    }
    void SaveList(const std::string& sKey, const CTcpDataTreeItem& oList) override
    {
        // Each save replaces the entry with a fresh copy, so later changes the combo makes to
        // oList never reach the stored list. m_nSaves lets the tests count how often the combo
        // wrote back.
        auto& p = m_lists[sKey];
        p = std::make_unique<CTcpDataTreeItem>();
        p->CopyFrom(&oList);
        ++m_nSaves;
    }
    // Text returns the key itself and TextWith joins key and argument with a colon, so the tests
    // compare messages such as "msg-Check-del:Bern" without any translation.
    wxString Text(const char* szKey) override { return szKey; }
    wxString TextWith(const char* szKey, const wxString& sArg) override
    {
        return wxString(szKey) + ":" + sArg;
    }
    bool AskYesNo(const wxString& sText, const wxString&, wxWindow*) override
    {
        m_asked.push_back(sText);
        // Every question is recorded first. The answer is taken from the front of the queue, and
        // an empty queue answers No.
        const bool b = !m_answers.empty() && m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        return b;
    }
    // Shows the dialog for real; the driver works it from inside its modal loop.
    int ShowModal(wxDialog* pDlg) override
    {
        // With no driver set the dialog is never shown and the call reports cancel.
        if (!m_fnDialog)
            return wxID_CANCEL;
        // The driver is moved out and cleared before the dialog runs, so it is used once; the edit
        // test checks afterwards that it is empty, which proves the dialog was shown.
        auto fn = std::move(m_fnDialog);
        m_fnDialog = nullptr;
        // CallAfter runs the driver once the modal loop is pumping events. If the driver leaves
        // the dialog open, EndModal closes it so ShowModal returns and the test cannot hang.
        pDlg->CallAfter([pDlg, fn] {
            fn(pDlg);
            if (pDlg->IsModal())
                pDlg->EndModal(wxID_CANCEL);
        });
        return pDlg->ShowModal();
    }
    // ShowTip and ShowError both write m_tip, so it holds whichever message came last.
    void ShowTip(wxWindow*, const wxString&, const wxString& sText) override { m_tip = sText; }
    void ShowError(const std::exception& e, wxWindow*) override { m_tip = e.what(); }

    std::vector<std::string> Names(const std::string& sKey) const
    {
        // The names of the stored list's children come back in stored order, or nothing when the
        // key was never saved.
        std::vector<std::string> v;
        auto it = m_lists.find(sKey);
        if (it != m_lists.end())
            for (const CTcpDataTreeItem* p = it->second->GetFirstChild(); p; p = p->GetNext())
                v.push_back(p->GetName());
        return v;
    }

    std::map<std::string, std::unique_ptr<CTcpDataTreeItem>> m_lists;
    std::deque<bool> m_answers;
    std::vector<wxString> m_asked;
    std::function<void(wxDialog*)> m_fnDialog;
    wxString m_tip;
    int m_nSaves = 0;
};

class ComboAutoTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_pWindow = new wxFrame(nullptr, wxID_ANY, "combo");
        // Berlin and Bern remembered, Boston fixed.
        CTcpDataTreeItem list;
        list.SetName("AutoCompleteDb");
        for (const char* sz : {"Berlin", "Bern"})
            list.AddChild(sz)->SetChildText("name", sz);
        // The remembered list is stored before the combo exists, so its first LoadList finds it.
        // Resetting m_nSaves keeps this save out of the counts the tests check.
        m_host.SaveList("ac_adress_city", list);
        m_host.m_nSaves = 0;
        CTcpDataTreeItem settings;
        settings.SetChildText("Title", "City");
        settings.SetChildText("KeyName", "name");
        settings.SetChildText("KeyNameLbl", "City");
        // The name column is 180 pixels wide; the mouse test works out where to click from this
        // width.
        settings.AddChild("Cols")->AddChild("name", "City")->SetAttr("Width", "180");
        m_pCombo = new CzelComboAuto(m_pWindow, 6193, "ac_adress_city", settings, m_host);
        m_pCombo->SetEditorClass("CzelDlgSimple");
        // Boston goes into the fixed list, not the store, so it is shown with empty edit and
        // delete cells and can never be deleted.
        m_pCombo->GetConstList().AddChild("Boston")->SetChildText("name", "Boston");
        m_pCombo->LoadList();
        m_pWindow->Show();
        // The event's client data is the chosen entry; its name is recorded so tests can check
        // what was chosen and how often.
        m_pWindow->Bind(zelEVT_COMBO_AUTO_SELECTED, [this](wxCommandEvent& e) {
            m_chosen.push_back(
                static_cast<CTcpDataTreeItem*>(e.GetClientData())->GetChildText("name"));
        });
        Flush();
    }
    void TearDown() override
    {
        // The popup is hidden before the frame is destroyed so that no open popup outlives its
        // combo.
        m_pCombo->HidePopup();
        m_pWindow->Destroy();
        Flush();
        UiTest::TearDown();
    }
    // A key pressed in the box, then the text it leaves there.
    void Typed(const wxString& sText, int nKey = 'x')
    {
        // The key goes first because text set with no key before it is not treated as typing, as
        // the first test checks. The default 'x' stands for any ordinary key.
        Key(nKey);
        m_pCombo->GetTextCtrl()->SetValue(sText);
    }
    void Key(int nKey)
    {
        // A synthetic key-down goes straight to the text control's handler, without the system
        // keyboard or focus.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = nKey;
        key.SetEventObject(m_pCombo->GetTextCtrl());
        m_pCombo->GetTextCtrl()->GetEventHandler()->ProcessEvent(key);
    }
    std::vector<std::string> Shown() const
    {
        // Each Row becomes name|edit|del. A fixed entry therefore reads "Boston||" and a
        // remembered one "Bern|edit|del".
        std::vector<std::string> v;
        const CTcpDataTreeItem& rows = m_pCombo->GetRows();
        for (const CTcpDataTreeItem* p = rows.FindChild("Row"); p; p = p->FindNext("Row"))
            v.push_back(p->GetChildText("name") + "|" + p->GetChildText("edit") + "|" +
                        p->GetChildText("del"));
        return v;
    }
    unsigned RowOf(const std::string& sName) const
    {
        // The index counts only Row children. An unknown name fails the test but returns 0, so the
        // test goes on and reports its other checks.
        unsigned i = 0;
        for (const CTcpDataTreeItem* p = m_pCombo->GetRows().FindChild("Row"); p;
             p = p->FindNext("Row"), ++i)
            if (p->GetChildText("name") == sName)
                return i;
        ADD_FAILURE() << sName;
        return 0;
    }

    CFakeHost m_host;
    wxFrame* m_pWindow = nullptr;
    CzelComboAuto* m_pCombo = nullptr;
    std::vector<std::string> m_chosen;
};

TEST_F(ComboAutoTest, TypingFiltersByPrefixWhateverTheCase)
{
    const struct {
        const char* szTyped;
        std::vector<std::string> shown;
    } cases[] = {
        {"be", {"Berlin|edit|del", "Bern|edit|del"}},
        {"BE", {"Berlin|edit|del", "Bern|edit|del"}},
        {"bos", {"Boston||"}},
        {"Bern", {"Bern|edit|del"}},
    };
    for (const auto& k : cases) {
        // Each case replaces the whole text. "be" and "BE" both give the two remembered B entries,
        // while "bos" matches only the fixed Boston.
        Typed(k.szTyped);
        EXPECT_EQ(Shown(), k.shown) << k.szTyped;
        EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kShown) << k.szTyped;
    }
    // With no match the list is empty and the popup closes.
    Typed("zz");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kHidden);
    // Text set by the program filters nothing.
    m_pCombo->GetTextCtrl()->SetValue("b");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ComboAutoTest, BeyondAsciiTheLowerCaseIsUnicodes)
{
    CTcpDataTreeItem list;
    list.AddChild("Ärzte")->SetChildText("name", "Ärzte");
    list.AddChild("Øst")->SetChildText("name", "Øst");
    // Replacing the stored list and calling LoadList again makes the combo read the new entries.
    m_host.SaveList("ac_adress_city", list);
    m_pCombo->LoadList();
    // FromUTF8 turns the source's UTF-8 bytes into the letters themselves. "äR" must match
    // "Ärzte", so lower-casing reaches past ASCII.
    Typed(wxString::FromUTF8("äR"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Ärzte|edit|del"});
    Typed(wxString::FromUTF8("ø"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Øst|edit|del"});
}

TEST_F(ComboAutoTest, KeysOpenMoveAndChooseAndTheDropButtonSelectsTheTypedEntry)
{
    m_pCombo->SetValue("Ber");
    Key(WXK_DOWN);  // as the drop button: every entry, the first that begins with ber chosen
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kShown);
    // Three rows are Berlin, Bern and the fixed Boston: Down opens the whole list and does not
    // filter it by "Ber".
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(m_pCombo->GetSelectedRow(), static_cast<int>(RowOf("Berlin")));
    Key(WXK_DOWN);
    EXPECT_EQ(m_pCombo->GetSelectedRow(), static_cast<int>(RowOf("Bern")));
    // Return takes the selected row into the box, sends one selection event and closes the popup.
    Key(WXK_RETURN);
    EXPECT_EQ(m_pCombo->GetValue(), "Bern");
    EXPECT_EQ(m_chosen, std::vector<std::string>{"Bern"});
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kHidden);

    m_pCombo->SetValue("Xy");
    Key(WXK_DOWN);
    EXPECT_EQ(m_pCombo->GetSelectedRow(), 0);  // nothing begins with xy
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kHidden);
}

TEST_F(ComboAutoTest, OpeningTheListShowsWhatWasKeptSinceTheBoxWasMade)
{
    // Something else (a sync run) keeps a new entry while the box is open.
    CTcpDataTreeItem list;
    list.SetName("AutoCompleteDb");
    for (const char* sz : {"Berlin", "Bern", "Bonn"})
        list.AddChild(sz)->SetChildText("name", sz);
    // The store now holds a third remembered entry that the combo has not loaded.
    m_host.SaveList("ac_adress_city", list);
    m_pCombo->SetValue("");
    Key(WXK_DOWN);
    // Four rows are the three stored entries plus Boston, so opening the list reads the store
    // again.
    EXPECT_EQ(Shown().size(), 4u);
    RowOf("Bonn");  // fails the test when it is not shown
    Key(WXK_ESCAPE);
}

TEST_F(ComboAutoTest, OnlyNewValuesOfThreeCharactersAreRemembered)
{
    const struct {
        const char* szText;
        bool bAdded;
    } cases[] = {{"Ny", false},   {"Rome  ", true},  {"Rome", false},
                 {"Bern", false}, {"Boston", false}, {"  Ulm", true}};
    for (const auto& k : cases) {
        m_pCombo->SetValue(k.szText);
        EXPECT_EQ(m_pCombo->RememberValue(), k.bAdded) << k.szText;
    }
    const std::vector<std::string> kept = m_host.Names("ac_adress_city");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "Rome"), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "  Ulm"), 1);  // leading blanks stay
    // Two saves: only the two additions write the store.
    EXPECT_EQ(m_host.m_nSaves, 2);
}

TEST_F(ComboAutoTest, RememberedEntriesAreEditedAndDeletedFixedOnesOnlyChosen)
{
    m_pCombo->ShowPopup();
    // A fixed entry's cells are empty: a click there chooses it.
    m_pCombo->ClickCell(RowOf("Boston"), "del");
    EXPECT_EQ(m_chosen, std::vector<std::string>{"Boston"});
    EXPECT_TRUE(m_host.m_asked.empty());

    // Deleting asks; No keeps the entry, Yes removes it from the kept list.
    m_host.m_answers = {false, true};
    m_pCombo->ShowPopup();
    m_pCombo->ClickCell(RowOf("Bern"), "del");
    EXPECT_EQ(m_host.Names("ac_adress_city"), (std::vector<std::string>{"Berlin", "Bern"}));
    // The rows are rebuilt unfiltered before the second click, so RowOf looks up Bern again.
    m_pCombo->FillList("");
    m_pCombo->ClickCell(RowOf("Bern"), "del");
    ASSERT_EQ(m_host.m_asked.size(), 2u);
    EXPECT_EQ(m_host.m_asked[1], "msg-Check-del:Bern");
    EXPECT_EQ(m_pCombo->GetDbList().FindChild("Bern"), nullptr);
    // After the delete the saved list holds Berlin and Boston.
    EXPECT_EQ(m_host.Names("ac_adress_city"), (std::vector<std::string>{"Berlin", "Boston"}));

    // The editor: an empty key is refused with a tip and changes nothing; a key is kept.
    m_host.m_fnDialog = [&](wxDialog* pDlg) {
        auto* pKey = wxDynamicCast(wxWindow::FindWindowByName("EntryKey", pDlg), wxTextCtrl);
        EXPECT_EQ(pKey->GetValue(), "Berlin");
        // A key of blanks only is refused: the dialog stays modal, the tip names the key field,
        // and Berlin is still in the list.
        pKey->ChangeValue("  ");
        wxCommandEvent ok(wxEVT_BUTTON, CzelDlgForComboAuto::kIdSave);
        pDlg->GetEventHandler()->ProcessEvent(ok);
        EXPECT_TRUE(pDlg->IsModal());
        EXPECT_EQ(m_host.m_tip, "msg-Fill-field:name");
        EXPECT_NE(m_pCombo->GetDbList().FindChild("Berlin"), nullptr);
        // The trailing blank is trimmed, so the entry is kept as "Berlin-Mitte".
        pKey->ChangeValue("Berlin-Mitte ");
        pDlg->GetEventHandler()->ProcessEvent(ok);
    };
    m_pCombo->FillList("");
    m_pCombo->ClickCell(RowOf("Berlin"), "edit");
    EXPECT_FALSE(m_host.m_fnDialog);  // the editor was shown
    EXPECT_EQ(m_host.Names("ac_adress_city"), (std::vector<std::string>{"Berlin-Mitte", "Boston"}));
    EXPECT_EQ(m_pCombo->GetDbList().FindChild("Berlin-Mitte")->GetChildText("name"),
              "Berlin-Mitte");
}

TEST_F(ComboAutoTest, TheMouseChoosesARowAndDeletesFromItsCell)
{
    // The native list keeps its mouse events to itself: a real click, through the X server.
    m_pWindow->SetSize(40, 40, 400, 80);
    m_pCombo->ShowPopup();
    // Fifteen rounds of flushing, yielding and 20 ms sleeps, about 300 ms in total, give the X
    // server and the popup time to process each real event.
    const auto settle = [] {
        for (int i = 0; i < 15; ++i) {
            Flush();
            wxYield();
            wxMilliSleep(20);
        }
    };
    settle();
    // The click is positioned from the list window's screen rectangle, which is found by its name.
    const wxRect rc = wxWindow::FindWindowByName("ComboAutoList_ac_adress_city")->GetScreenRect();
    const auto click = [&](int x, int y) {
        wxUIActionSimulator sim;
        sim.MouseMove(rc.x + x, rc.y + y);
        settle();
        sim.MouseClick();
        settle();
    };
    // Rows of about 22 pixels under a header of about 24: the second row is Bern.
    click(50, 60);
    EXPECT_EQ(m_chosen, std::vector<std::string>{"Bern"});
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kHidden);

    // No keeps Berlin, so the question is the only effect the test checks.
    m_host.m_answers = {false};
    m_pCombo->ShowPopup();
    settle();
    // The x offset starts from the 180-pixel name column, and y 36 lies inside the first row. The
    // click must only ask and must choose nothing, so m_chosen stays at one entry.
    click(180 + 40 + 20, 36);  // the first row's "del"
    EXPECT_EQ(m_host.m_asked, std::vector<wxString>{"msg-Check-del:Berlin"});
    EXPECT_EQ(m_chosen.size(), 1u);
}

TEST_F(ComboAutoTest, RealKeysKeepTypingIntoTheBoxWhileTheListIsOpen)
{
    // The open popup holds the keyboard: what is typed must still reach the box.
    const auto settle = [] {
        for (int i = 0; i < 15; ++i) {
            Flush();
            wxYield();
            wxMilliSleep(20);
        }
    };
    m_pCombo->GetTextCtrl()->SetFocus();
    settle();
    wxUIActionSimulator sim;
    // One real character opens the popup with all three B entries.
    sim.Text("b");
    settle();
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kShown);
    EXPECT_EQ(Shown().size(), 3u);
    // "berx" matches nothing, so the popup closes while the text keeps what was typed.
    sim.Text("erx");
    settle();
    EXPECT_EQ(m_pCombo->GetValue(), "berx");
    EXPECT_EQ(m_pCombo->GetPopupState(), CzelComboAuto::kHidden);
    // The backspace brings back "ber" and the two matching remembered entries.
    sim.Char(WXK_BACK);
    settle();
    EXPECT_EQ(m_pCombo->GetValue(), "ber");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Berlin|edit|del", "Bern|edit|del"}));
    // With the list already open, one Down and then Return choose Bern, the second row.
    sim.Char(WXK_DOWN);
    settle();
    sim.Char(WXK_RETURN);
    settle();
    EXPECT_EQ(m_pCombo->GetValue(), "Bern");
    EXPECT_EQ(m_chosen, std::vector<std::string>{"Bern"});
}

TEST_F(ComboAutoTest, ThePopupOpensBelowOrWhereThereIsNoRoomAbove)
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // The first pass has room below the combo. The second puts the frame 120 pixels above the
    // display's bottom, so the popup opens above it.
    for (const int y : {40, screen.GetBottom() - 120}) {
        m_pWindow->SetSize(60, y, 400, 80);
        Flush();
        const wxRect combo = m_pCombo->GetScreenRect();
        m_pCombo->ShowPopup();
        // The list sits inside the popup window, so the popup's rectangle is its parent's.
        const wxRect popup = wxWindow::FindWindowByName("ComboAutoList_ac_adress_city")
                                 ->GetParent()
                                 ->GetScreenRect();
        EXPECT_EQ(popup.GetSize(), wxSize(CzelComboAuto::kPopupWidth, CzelComboAuto::kPopupHeight));
        EXPECT_EQ(popup.x, combo.x);
        // The popup touches the combo: either its top is one pixel below the combo's bottom, or
        // its bottom is one pixel above the combo's top.
        if (y == 40)
            EXPECT_EQ(popup.y, combo.GetBottom() + 1) << y;
        else
            EXPECT_EQ(popup.GetBottom(), combo.GetTop() - 1) << y;
        m_pCombo->HidePopup();
    }
}

TEST(MaskedFieldTest, DigitsAreLaidIntoTheMask)
{
    const struct {
        const char* szMask;
        const char* szTyped;
        const char* szShown;
    } cases[] = {
        {"####-####-####-####", "4111111111111111", "4111-1111-1111-1111"},
        {"####-####-####-####", "4111-11", "4111-11"},
        {"####-####-####-####", "4111", "4111"},  // no separator after the last digit
        {"##/####", "12/2029", "12/2029"},
        {"##/####", "1a2b2029x", "12/2029"},
        {"###", "12345", "123"},
        {"####", "", ""},
    };
    // Each # takes the next digit, and other typed characters are dropped ("1a2b2029x" gives
    // "12/2029"). Mask separators are inserted only between digits, and digits past the mask's end
    // are cut ("12345" in "###" gives "123").
    for (const auto& k : cases)
        EXPECT_EQ(CwxExtMaskedField::Apply(k.szMask, k.szTyped), k.szShown) << k.szTyped;
}

}  // namespace
