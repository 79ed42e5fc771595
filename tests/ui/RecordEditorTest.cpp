// The record editors, driven as a user would through the safe view's commands: each type
// created, changed and cloned; the required box; categories; suggestions; the photo; the
// password's generator and strength hint; and a save the database refuses.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/datectrl.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>

#include "SafeViewFixture.h"
#include "store/vhAttachments.h"
#include "store/vhGlobals.h"
#include "store/vhPasswordGen.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "tests/store/QueryRows.h"
#include "ui/qpPanelAttach.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgBase.h"
#include "ui/vhDlgPanelContact.h"
#include "ui/vhDlgPanelContent.h"
#include "ui/vhPageEvents.h"
#include "ui/vhSecretBox.h"
#include "zel-lib/src/zelComboAuto.h"
#include "zel-lib/src/zelDataModel.h"

namespace {

using Strata::CTcpDataTreeItem;

// Looks up a descendant of pIn by window name and casts it to T. A missing window or one of
// another type records a non-fatal failure naming it and returns null.
template <class T>
T* Find(wxWindow* pIn, const wxString& sName)
{
    auto* p = dynamic_cast<T*>(wxWindow::FindWindowByName(sName, pIn));
    EXPECT_NE(p, nullptr) << sName;
    return p;
}

// ChangeValue sets the text without sending a text event, so handlers that react to typing are not
// run. The card number below uses SetValue for that reason.
void Type(wxWindow* pIn, const char* szName, const wxString& sText)
{
    Find<wxTextCtrl>(pIn, szName)->ChangeValue(sText);
}

// Auto-complete boxes are named "ComboAuto_" plus their list key, so "ac_first_name" gives
// "ComboAuto_ac_first_name".
CzelComboAuto* Combo(wxWindow* pIn, const char* szListKey)
{
    return Find<CzelComboAuto>(pIn, wxString("ComboAuto_") + szListKey);
}

// Sends a button event whose object is the button itself, as a click does. A missing id stops the
// helper with a fatal failure before any event is sent.
void Press(wxWindow* pDlg, int nId)
{
    wxWindow* pButton = pDlg->FindWindow(nId);
    ASSERT_NE(pButton, nullptr) << nId;
    wxCommandEvent evt(wxEVT_BUTTON, nId);
    evt.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(evt);
}

class RecordEditorTest : public vhtest::SafeViewTest {
protected:
    // Makes a safe named "Home" holding the records, starts the main frame and opens the safe in
    // it.
    void OpenSafe(const std::vector<vhtest::SRecord>& records = {})
    {
        const std::string id = MakeSafe("Home", records);
        StartFrame();
        Open(id);
    }

    // Runs the command with fnDriver working the editor it opens; an editor the driver
    // leaves open is closed without saving.
    void InEditor(int nId, const std::function<void(CvhDlgBase*)>& fnDriver)
    {
        // PushDialog queues the driver for the next modal dialog. This flag catches a command that
        // opened no dialog at all.
        bool bOpened = false;
        vhModalTest::PushDialog([&](wxDialog* p) {
            bOpened = true;
            fnDriver(static_cast<CvhDlgBase*>(p));
            // A successful Save has already ended the modal loop, so only an editor still open is
            // ended, with ID_CLOSE. The tests below show that ID_CLOSE stores nothing.
            if (p->IsModal())
                p->EndModal(CvhDlgBase::ID_CLOSE);
        });
        Command(nId);
        EXPECT_TRUE(bOpened) << nId;
    }
    // The record shown in the list's current row, as stored.
    std::unique_ptr<CTcpDataTreeItem> Current()
    {
        // When no row is current, the failure is recorded and an empty tree is returned, so
        // callers never get null.
        auto p = std::make_unique<CTcpDataTreeItem>();
        const int nRow = View()->GetCurrentRow();
        EXPECT_GE(nRow, 0);
        if (nRow < 0)
            return p;
        // The model's row is loaded before its guid text is read from it.
        View()->GetModel()->LoadRow(static_cast<unsigned>(nRow));
        // The record is read back from the store by guid, so assertions see what was saved rather
        // than what the editor holds.
        EXPECT_TRUE(g_f_LoadRecord(View()->GetModel()->GetRowText(nRow, "guid"), *p));
        return p;
    }
    static std::string FieldOf(const CTcpDataTreeItem& rec, const char* szField)
    {
        // Expects the record to have Row/row_data_tree, as every stored record here does.
        return rec.FindChild("Row")->FindChild("row_data_tree")->GetChildText(szField);
    }
    static std::string HeaderOf(const CTcpDataTreeItem& rec)
    {
        return rec.FindChild("Row")->GetChildText("row_header");
    }
    static int RecordCount()
    {
        // Counts every row of vh_row, read through the query's "n" column.
        return std::stoi(vhtest::QueryOne("select count(*) as n from vh_row;", "n"));
    }
    static std::vector<std::string> Remembered(const char* szKey)
    {
        // Collects the child names of the configuration list under szKey, in order. It stays empty
        // when GetConf finds no list. These are the values the auto-complete boxes keep.
        std::vector<std::string> v;
        CTcpDataTreeItem list;
        if (GetConf(szKey, &list))
            for (const CTcpDataTreeItem* p = list.GetFirstChild(); p; p = p->GetNext())
                v.push_back(p->GetName());
        return v;
    }
    // Stores a contact directly, filed under the categories, and shows the safe.
    std::string StoreContact(std::initializer_list<std::pair<const char*, const char*>> fields,
                             std::initializer_list<const char*> categories = {})
    {
        CTcpDataTreeItem rec;
        // Builds a new Contact through MakeNewRecord without opening any editor.
        MakeNewRecord(rec, "Contact", "");
        CTcpDataTreeItem* pFields = rec.FindChild("Row")->FindChild("row_data_tree");
        for (const auto& f : fields)
            pFields->SetChildText(f.first, f.second);
        // Each category becomes a child of "categorys", named and valued with its key and marked
        // unchecked "0".
        for (const char* c : categories)
            pFields->GetChild("categorys")->SetChildText(c, c)->SetAttr("unchecked", "0");
        // The header is the first name, two blanks, then the last name, for example "Ann  Lee"
        // with an empty last name giving "Ann  ".
        SetRowHeader(rec,
                     pFields->GetChildText("FirstName") + "  " + pFields->GetChildText("LastName"));
        EXPECT_TRUE(StoreRecord(rec, false));
        // Reloads the model so the new row is listed, then selects it so ID_vhROW_EDIT acts on it.
        View()->GetModel()->LoadDataFromDb();
        const std::string sGuid = rec.FindChild("Row")->GetChildText("guid");
        EXPECT_TRUE(View()->SelectByGuid(sGuid));
        return sGuid;
    }
};

TEST_F(RecordEditorTest, EachTypeIsCreatedChangedAndClonedThroughItsEditor)
{
    OpenSafe();
    const struct {
        const char* szType;
        int nNewId;
        std::function<void(wxWindow*)> fnFill, fnChange;
        const char* szHeader;  // as stored after creation
        const char* szField;   // a field of the type and its value after creation, change
        const char* szCreated;
        const char* szChanged;
    } cases[] = {
        {"Note", ID_vhROW_NEW_NOTE,
         [](wxWindow* p) {
             // Surrounding blanks are trimmed on store, so "  Shopping " is stored as "Shopping"
             // and "\n milk \t" as "milk".
             Type(p, "row_header", "  Shopping ");
             Type(p, "note", "\n milk \t");
         },
         [](wxWindow* p) { Type(p, "note", "bread"); }, "Shopping", "note", "milk", "bread"},
        {"Contact", ID_vhROW_NEW_CONTACT,
         [](wxWindow* p) {
             // The first name goes through its auto-complete box, not a plain text box.
             Combo(p, "ac_first_name")->SetValue("Ann");
             Type(p, "LastName", "Lee");
             Type(p, "EmailWork", "ann@work.example");
         },
         [](wxWindow* p) { Type(p, "EmailWork", "ann@new.example"); }, "Ann  Lee", "EmailWork",
         "ann@work.example", "ann@new.example"},
        {"Url", ID_vhROW_NEW_URL,
         [](wxWindow* p) {
             // Unlike the note's, this header keeps its trailing blank when stored ("Mail ").
             Type(p, "row_header", "Mail ");
             Type(p, "host", "mail.example.org");
             Find<CvhSecretBox>(p, "passwd")->SetValue("s3cret");
         },
         [](wxWindow* p) { Find<CvhSecretBox>(p, "passwd")->SetValue("n3w"); }, "Mail ", "passwd",
         "s3cret", "n3w"},
        {"Ccard", ID_vhROW_NEW_CCARD,
         [](wxWindow* p) {
             Type(p, "row_header", "Visa card");
             // Typed as the user types it: the box puts the separators in.
             Find<wxTextCtrl>(p, "CardNum")->SetValue("4111111111111111");
         },
         [](wxWindow* p) { Find<wxTextCtrl>(p, "CardNum")->SetValue("5500000000000004"); },
         "Visa card", "CardNum", "4111-1111-1111-1111", "5500-0000-0000-0004"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.szType);
        // Counting before each case lets every case check only the rows it adds.
        const int nBefore = RecordCount();
        InEditor(k.nNewId, [&](CvhDlgBase* p) {
            // The editor is named "qpDlgEdit" plus the type, and its title is the "lbl-" text of
            // the type.
            EXPECT_EQ(p->GetName(), wxString("qpDlgEdit") + k.szType);
            EXPECT_EQ(p->GetTitle(), g_f_Text(wxString("lbl-") + k.szType));
            k.fnFill(p);
            Press(p, CvhDlgBase::ID_SAVE);
            // A successful save ends the modal loop, so IsModal is false afterwards.
            EXPECT_FALSE(p->IsModal());
        });
        ASSERT_EQ(RecordCount(), nBefore + 1);
        auto rec = Current();
        EXPECT_EQ(rec->FindChild("Row")->GetChildText("row_type_name"), k.szType);
        EXPECT_EQ(HeaderOf(*rec), k.szHeader);
        EXPECT_EQ(FieldOf(*rec, k.szField), k.szCreated);
        const std::string sGuid = rec->FindChild("Row")->GetChildText("guid");

        // Edit acts on the current row, which after the save is the record just created.
        InEditor(ID_vhROW_EDIT, [&](CvhDlgBase* p) {
            k.fnChange(p);
            Press(p, CvhDlgBase::ID_SAVE);
        });
        // The change updates the same record: the count and the guid are unchanged.
        EXPECT_EQ(RecordCount(), nBefore + 1);
        rec = Current();
        EXPECT_EQ(rec->FindChild("Row")->GetChildText("guid"), sGuid);
        EXPECT_EQ(FieldOf(*rec, k.szField), k.szChanged);

        // The clone is saved unchanged, so it must carry the changed value under a new guid,
        // bringing the count to two more than before.
        InEditor(ID_vhROW_CLONE, [&](CvhDlgBase* p) { Press(p, CvhDlgBase::ID_SAVE); });
        EXPECT_EQ(RecordCount(), nBefore + 2);
        rec = Current();
        EXPECT_NE(rec->FindChild("Row")->GetChildText("guid"), sGuid);
        // A contact's header is its names; the other types' copies say they are copies.
        if (std::string(k.szType) == "Contact")
            EXPECT_EQ(HeaderOf(*rec), k.szHeader);
        else
            EXPECT_EQ(HeaderOf(*rec).rfind(g_f_TextUtf8("lbl-clone"), 0), 0u) << HeaderOf(*rec);
        // The copy holds the value set by the edit, not the one set at creation.
        EXPECT_EQ(FieldOf(*rec, k.szField), k.szChanged);
    }
}

TEST_F(RecordEditorTest, ClosingStoresNothingAndABlankHeaderIsRefusedWithATip)
{
    OpenSafe({{"Note", "Kept", "as it was"}});
    InEditor(ID_vhROW_NEW_NOTE, [](CvhDlgBase* p) {
        // A header of only blanks and a tab counts as empty.
        Type(p, "row_header", " \t ");
        Type(p, "note", "typed");
        Press(p, CvhDlgBase::ID_SAVE);
        // The refused save keeps the editor open, shows a tip naming the header field, and keeps
        // the typed note.
        EXPECT_TRUE(p->IsModal());
        EXPECT_EQ(vhLastTip(), vhTextWith("msg-Fill-field", g_f_Text("lbl-header")));
        EXPECT_EQ(Find<wxTextCtrl>(p, "note")->GetValue(), "typed");
        Press(p, CvhDlgBase::ID_CLOSE);
    });
    // Only the record made with the safe exists, so the refused note was never stored.
    EXPECT_EQ(RecordCount(), 1);

    InEditor(ID_vhROW_EDIT, [](CvhDlgBase* p) {
        Type(p, "note", "changed, then closed");
        Press(p, CvhDlgBase::ID_CLOSE);
    });
    // The edit that was closed without saving leaves the stored note as it was.
    EXPECT_EQ(FieldOf(*Current(), "note"), "as it was");
}

TEST_F(RecordEditorTest, EachTypeRemembersItsSizeAndSash)
{
    OpenSafe();
    // Each type's editor has its own splitter, named "m_pSplitterVDlg_" plus the type.
    const auto sash = [](wxWindow* p, const char* szType) {
        return Find<wxSplitterWindow>(p, wxString("m_pSplitterVDlg_") + szType);
    };
    InEditor(ID_vhROW_NEW_NOTE, [&](CvhDlgBase* p) {
        EXPECT_EQ(p->GetSize(), wxSize(CvhDlgBase::kWidth, CvhDlgBase::kHeight));
        EXPECT_EQ(sash(p, "Note")->GetSashPosition(), 250);
        // The new size and sash, 920×580 and 310, are what the next Note editor must open with.
        p->SetSize(920, 580);
        sash(p, "Note")->SetSashPosition(310);
    });
    InEditor(ID_vhROW_NEW_NOTE, [&](CvhDlgBase* p) {
        EXPECT_EQ(p->GetSize(), wxSize(920, 580));
        EXPECT_EQ(sash(p, "Note")->GetSashPosition(), 310);
    });
    // A Url editor still opens at the defaults, so the remembered values belong to the Note type
    // only.
    InEditor(ID_vhROW_NEW_URL, [&](CvhDlgBase* p) {
        EXPECT_EQ(p->GetSize(), wxSize(CvhDlgBase::kWidth, CvhDlgBase::kHeight));
        EXPECT_EQ(sash(p, "Url")->GetSashPosition(), 250);
    });
}

TEST_F(RecordEditorTest, ARowActivatedInTheListOrAPageDoubleClickedOpensTheEditor)
{
    OpenSafe({{"Note", "Kept", "text"}});
    // Selects the safe's only record so the list has a current row.
    View()->SelectByGuid(vhtest::QueryOne("select guid from vh_row;", "guid"));
    const auto opened = [&](const std::function<void()>& fnAct) {
        bool bOpened = false;
        vhModalTest::PushDialog([&](wxDialog* p) {
            // The flag is set only if the dialog shown is the note editor.
            bOpened = p->GetName() == "qpDlgEditNote";
            p->EndModal(CvhDlgBase::ID_CLOSE);
        });
        fnAct();
        Flush();
        return bOpened;
    };
    EXPECT_TRUE(opened([&] {
        // An activation event with an empty item must still open the editor for the selected note.
        wxDataViewEvent evt(wxEVT_DATAVIEW_ITEM_ACTIVATED, View()->m_pList, wxDataViewItem());
        View()->m_pList->GetEventHandler()->ProcessEvent(evt);
    }));
    EXPECT_TRUE(opened([&] {
        // vhEVT_ROW_EDIT carries the record's guid as its string, as a double-click on a page
        // sends it.
        wxCommandEvent evt(vhEVT_ROW_EDIT);
        evt.SetString(wxString::FromUTF8(Current()->FindChild("Row")->GetChildText("guid")));
        View()->GetEventHandler()->ProcessEvent(evt);
    }));
}

TEST_F(RecordEditorTest, AClearedCategoryLeavesTheRecordAndItsSearchRow)
{
    OpenSafe();
    const std::string sGuid = StoreContact({{"FirstName", "Ann"}}, {"Banks", "Contacts-work"});
    InEditor(ID_vhROW_EDIT, [](CvhDlgBase* p) {
        auto* pList = Find<wxCheckListBox>(p, "ListCategory");
        // The editor lists exactly the contact's two categories, both checked.
        ASSERT_EQ(pList->GetCount(), 2u);
        EXPECT_TRUE(pList->IsChecked(0) && pList->IsChecked(1));
        // The list order is taken from GetListedCategories, so the index of "Banks" is looked up
        // rather than assumed.
        const int nBanks = p->GetPanel()->GetListedCategories()[0].first == "Banks" ? 0 : 1;
        // Check sends no event, so the check-list event is sent by hand with the item index as its
        // int, as a click would.
        pList->Check(static_cast<unsigned>(nBanks), false);
        wxCommandEvent evt(wxEVT_CHECKLISTBOX, pList->GetId());
        evt.SetEventObject(pList);
        evt.SetInt(nBanks);
        pList->GetEventHandler()->ProcessEvent(evt);
        Press(p, CvhDlgBase::ID_SAVE);
    });
    CTcpDataTreeItem rec;
    ASSERT_TRUE(g_f_LoadRecord(sGuid, rec));
    const CTcpDataTreeItem* pCats =
        rec.FindChild("Row")->FindChild("row_data_tree")->FindChild("categorys");
    EXPECT_EQ(pCats->FindChild("Banks"), nullptr);
    EXPECT_NE(pCats->FindChild("Contacts-work"), nullptr);
    // The record's search row in vh_row_keys must also drop "Banks" and keep "Contacts-work".
    const std::string sIndexed = vhtest::QueryOne(
        "select vh_categorys from vh_row_keys where parent_guid='" + sGuid + "';", "vh_categorys");
    EXPECT_EQ(sIndexed.find("Banks"), std::string::npos) << sIndexed;
    EXPECT_NE(sIndexed.find("Contacts-work"), std::string::npos) << sIndexed;
}

TEST_F(RecordEditorTest, ContactKeepsHiddenMiddleNameEmptyBirthdayAndRemembersLongValues)
{
    OpenSafe();
    // Hides the middle-name box for the editor opened next.
    g_pGlobals->SetOption("ShowMiddleName", false);
    StoreContact({{"FirstName", "Ann"}, {"MiddleName", "Quincy"}, {"birthday", "1970-05-17"}});
    InEditor(ID_vhROW_EDIT, [](CvhDlgBase* p) {
        EXPECT_FALSE(Combo(p, "ac_MiddleName")->IsShown());
        auto* pBirthday = Find<wxDatePickerCtrl>(p, "birthday");
        EXPECT_EQ(pBirthday->GetValue().Format("%Y-%m-%d"), "1970-05-17");
        // An invalid date clears the birthday, which is then stored as an empty field.
        pBirthday->SetValue(wxInvalidDateTime);
        // Both address panels hold a box with the same list key "ac_adress_city", so each is
        // looked up within its own panel.
        Combo(Find<wxWindow>(p, "PanelAddressHome"), "ac_adress_city")->SetValue("Rome");
        Combo(Find<wxWindow>(p, "PanelAddressWork"), "ac_adress_city")->SetValue("Ny");
        Combo(p, "ac_CompanyName")->SetValue("Acme ");
        Press(p, CvhDlgBase::ID_SAVE);
    });
    auto rec = Current();
    EXPECT_EQ(FieldOf(*rec, "MiddleName"), "Quincy");
    // The editor builds the header itself, and it includes the hidden middle name: "Ann Quincy ".
    EXPECT_EQ(HeaderOf(*rec), "Ann Quincy ");
    EXPECT_EQ(FieldOf(*rec, "birthday"), "");
    EXPECT_EQ(FieldOf(*rec, "AddressCityHome"), "Rome");
    EXPECT_EQ(FieldOf(*rec, "AddressCityWork"), "Ny");
    // Both cities are stored, but only "Rome" is remembered and the two-letter "Ny" is not. "Acme
    // " is remembered trimmed.
    EXPECT_EQ(Remembered("ac_adress_city"), std::vector<std::string>{"Rome"});
    EXPECT_EQ(Remembered("ac_first_name"), std::vector<std::string>{"Ann"});
    EXPECT_EQ(Remembered("ac_CompanyName"), std::vector<std::string>{"Acme"});

    // Shown again, the box has the stored name.
    g_pGlobals->SetOption("ShowMiddleName", true);
    InEditor(ID_vhROW_EDIT, [](CvhDlgBase* p) {
        EXPECT_TRUE(Combo(p, "ac_MiddleName")->IsShown());
        EXPECT_EQ(Combo(p, "ac_MiddleName")->GetValue(), "Quincy");
        // The city typed before is offered.
        CzelComboAuto* pCity = Combo(Find<wxWindow>(p, "PanelAddressWork"), "ac_adress_city");
        // The work panel's box offers "Rome", typed in the home panel, because both boxes share
        // one list.
        ASSERT_NE(pCity->GetDbList().FindChild("Rome"), nullptr);
    });
}

TEST_F(RecordEditorTest, ChoosingHttpsPutsItsPortInAndThePasswordIsMaskedWithAHint)
{
    OpenSafe();
    InEditor(ID_vhROW_NEW_URL, [](CvhDlgBase* p) {
        CzelComboAuto* pProtocol = Combo(p, "ac_uri_protocol");
        // Opening the popup fills the rows. The index of "https" is found by walking them, so
        // their order is not assumed.
        pProtocol->ShowPopup();
        const CTcpDataTreeItem& rows = pProtocol->GetRows();
        unsigned nHttps = 0, i = 0;
        for (const CTcpDataTreeItem* r = rows.FindChild("Row"); r; r = r->FindNext("Row"), ++i)
            if (r->GetChildText("name") == "https")
                nHttps = i;
        // Activating the row sets the protocol and puts its port, 443, into the port box.
        pProtocol->ActivateRow(nHttps);
        EXPECT_EQ(pProtocol->GetValue(), "https");
        EXPECT_EQ(Find<wxTextCtrl>(p, "port")->GetValue(), "443");

        auto* pPasswd = Find<CvhSecretBox>(p, "passwd");
        // By default the password shows in the hidden box, which has the password flag.
        EXPECT_FALSE(pPasswd->IsRevealed());
        EXPECT_TRUE(Find<wxTextCtrl>(p, "passwdHidden")->HasFlag(wxTE_PASSWORD));
        EXPECT_TRUE(Find<wxTextCtrl>(p, "passwdHidden")->IsShown());
        auto* pStrength = Find<wxStaticText>(p, "PasswdStrength");
        Find<wxTextCtrl>(p, "passwdHidden")->SetValue("password");
        // "password" gets the lowest strength label.
        EXPECT_EQ(pStrength->GetLabel(), g_f_Text("lbl-pw-strength-0"));
        // Revealing shows the plain box with the same text.
        pPasswd->Reveal(true);
        EXPECT_TRUE(Find<wxTextCtrl>(p, "passwdShown")->IsShown());
        EXPECT_EQ(Find<wxTextCtrl>(p, "passwdShown")->GetValue(), "password");

        // The generator: its rules are asked for, used and kept for the safe.
        vhModalTest::PushDialog([](wxDialog* g) {
            EXPECT_EQ(g->GetName(), "DlgPasswordGen");
            Find<wxSpinCtrl>(g, "PwLength")->SetValue(20);
            Find<wxCheckBox>(g, "PwLower")->SetValue(false);
            Find<wxCheckBox>(g, "PwUpper")->SetValue(false);
            Find<wxCheckBox>(g, "PwSymbols")->SetValue(false);
            Find<wxCheckBox>(g, "PwDigits")->SetValue(false);
            // With all four kinds of character off, OK is refused and the generator stays open.
            Press(g, wxID_OK);  // no kind of character: refused
            EXPECT_TRUE(g->IsModal());
            Find<wxCheckBox>(g, "PwDigits")->SetValue(true);
            // With digits alone at length 20, the result must be 20 digits, which IsNumber checks.
            Press(g, wxID_OK);
        });
        Press(p, Find<wxWindow>(p, "GeneratePassword")->GetId());
        const wxString sMade = pPasswd->GetValue();
        EXPECT_EQ(sMade.length(), 20u);
        EXPECT_TRUE(sMade.IsNumber()) << sMade;
        // The rules chosen in the generator are kept and read back with length 20.
        EXPECT_EQ(g_f_LoadPasswordRules().nLength, 20);
        EXPECT_FALSE(pStrength->GetLabel().empty());
        // A header is required before the record can be saved.
        Type(p, "row_header", "Site");
        Press(p, CvhDlgBase::ID_SAVE);
    });
    auto rec = Current();
    EXPECT_EQ(FieldOf(*rec, "protocol"), "https");
    EXPECT_EQ(FieldOf(*rec, "port"), "443");
    EXPECT_EQ(FieldOf(*rec, "passwd").size(), 20u);
}

TEST_F(RecordEditorTest, PhotoIsChangedSavedAndDeleted)
{
    OpenSafe();
    // A 40×20 red PNG serves as the picture to load.
    wxImage image(40, 20);
    image.SetRGB(wxRect(0, 0, 40, 20), 200, 30, 30);
    const std::string sPicture = (m_dir / "pic.png").string();
    ASSERT_TRUE(image.SaveFile(sPicture, wxBITMAP_TYPE_PNG));
    const std::string sSaved = (m_dir / "saved.jpeg").string();
    StoreContact({{"FirstName", "Ann"}});

    InEditor(ID_vhROW_EDIT, [&](CvhDlgBase* p) {
        auto* pPanel = static_cast<CvhDlgPanelContact*>(p->GetPanel());
        const auto menu = [&](int nId) {
            wxCommandEvent evt(wxEVT_MENU, nId);
            pPanel->GetEventHandler()->ProcessEvent(evt);
        };
        // With no photo yet, only Change is enabled.
        auto pMenu = pPanel->MakePhotoMenu();
        EXPECT_TRUE(pMenu->IsEnabled(CvhDlgPanelContact::ID_PHOTO_CHANGE));
        EXPECT_FALSE(pMenu->IsEnabled(CvhDlgPanelContact::ID_PHOTO_SAVE));
        EXPECT_FALSE(pMenu->IsEnabled(CvhDlgPanelContact::ID_PHOTO_DEL));
        // PushText supplies the path the file dialog would ask for, first for loading and then for
        // saving.
        vhModalTest::PushText(wxString::FromUTF8(sPicture));
        menu(CvhDlgPanelContact::ID_PHOTO_CHANGE);
        EXPECT_TRUE(pPanel->HasPhoto());
        EXPECT_TRUE(pPanel->MakePhotoMenu()->IsEnabled(CvhDlgPanelContact::ID_PHOTO_DEL));
        vhModalTest::PushText(wxString::FromUTF8(sSaved));
        menu(CvhDlgPanelContact::ID_PHOTO_SAVE);
        Press(p, CvhDlgBase::ID_SAVE);
    });
    std::string sPhoto;
    {
        auto rec = Current();
        const CTcpDataTreeItem* pPhoto =
            rec->FindChild("Row")->FindChild("row_data_tree")->FindChild("photo");
        ASSERT_NE(pPhoto, nullptr);
        // The photo is a binary field, so its bytes are copied with their stored length.
        sPhoto.assign(pPhoto->GetData(), static_cast<size_t>(pPhoto->GetDataLen()));
    }
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(sPhoto.substr(0, 2), "\xFF\xD8");  // the thumbnail is a JPEG
    // The file written by Save Photo holds exactly the stored thumbnail bytes.
    EXPECT_EQ(Read("saved.jpeg"), sPhoto);

    InEditor(ID_vhROW_EDIT, [&](CvhDlgBase* p) {
        auto* pPanel = static_cast<CvhDlgPanelContact*>(p->GetPanel());
        // Answering No to the confirmation keeps the photo; Yes then removes it.
        vhModalTest::PushAnswer(wxNO);
        wxCommandEvent del(wxEVT_MENU, CvhDlgPanelContact::ID_PHOTO_DEL);
        pPanel->GetEventHandler()->ProcessEvent(del);
        EXPECT_TRUE(pPanel->HasPhoto());
        vhModalTest::PushAnswer(wxYES);
        pPanel->GetEventHandler()->ProcessEvent(del);
        EXPECT_FALSE(pPanel->HasPhoto());
        Press(p, CvhDlgBase::ID_SAVE);
    });
    // Saved without a photo, the record has no "photo" child at all.
    EXPECT_EQ(Current()->FindChild("Row")->FindChild("row_data_tree")->FindChild("photo"), nullptr);
}

TEST_F(RecordEditorTest, TheAttachmentsPageShowsAStoredRecordsFilesOnly)
{
    OpenSafe();
    const std::string sGuid = StoreContact({{"FirstName", "Ann"}});
    Write("letter.txt", "dear Ann");
    // The file is attached directly to the stored contact, not through the editor.
    g_f_AttachFile(sGuid, (m_dir / "letter.txt").string(), "");
    const auto count = [](CvhDlgBase* p) {
        wxNotebook* pBook = p->GetPanel()->GetBook();
        // The attachments page is the notebook's last page.
        wxWindow* pPage = pBook->GetPage(pBook->GetPageCount() - 1);
        EXPECT_EQ(pBook->GetPageText(pBook->GetPageCount() - 1), g_f_Text("lbl-Attach"));
        auto* pAttach = Find<CqpPanelAttach>(pPage, "PanelAttach");
        // Gives -1 when the panel is not found, so the count check fails as well.
        return pAttach ? pAttach->GetCount() : -1;
    };
    // Only the stored record's editor lists the file; a clone and a new note list none.
    InEditor(ID_vhROW_EDIT, [&](CvhDlgBase* p) { EXPECT_EQ(count(p), 1); });
    InEditor(ID_vhROW_CLONE, [&](CvhDlgBase* p) { EXPECT_EQ(count(p), 0); });
    InEditor(ID_vhROW_NEW_NOTE, [&](CvhDlgBase* p) { EXPECT_EQ(count(p), 0); });
}

TEST_F(RecordEditorTest, AFailedStoreKeepsTheEditorOpenWithTheInput)
{
    OpenSafe();
    // The trigger makes every insert into vh_row fail with the message "disk is full".
    g_oDbh.Do(
        "CREATE TRIGGER refuse BEFORE INSERT ON vh_row BEGIN SELECT RAISE(ABORT, 'disk is "
        "full'); END;");
    InEditor(ID_vhROW_NEW_NOTE, [](CvhDlgBase* p) {
        Type(p, "row_header", "Draft");
        Type(p, "note", "precious words");
        // Counting the recorded calls first lets the test check that the failed save adds exactly
        // one message.
        const size_t nCalls = vhModalTest::Calls().size();
        Press(p, CvhDlgBase::ID_SAVE);
        EXPECT_TRUE(p->IsModal());
        ASSERT_EQ(vhModalTest::Calls().size(), nCalls + 1);
        EXPECT_EQ(vhModalTest::Calls().back().sKind, "message");
        EXPECT_TRUE(vhModalTest::Calls().back().sText.Contains("disk is full"))
            << vhModalTest::Calls().back().sText;
        EXPECT_EQ(Find<wxTextCtrl>(p, "note")->GetValue(), "precious words");

        // Once the trigger is dropped, saving the same input succeeds and closes the editor.
        g_oDbh.Do("DROP TRIGGER refuse;");
        Press(p, CvhDlgBase::ID_SAVE);
        EXPECT_FALSE(p->IsModal());
    });
    // Only the record from the second save exists, holding the typed note.
    EXPECT_EQ(RecordCount(), 1);
    EXPECT_EQ(FieldOf(*Current(), "note"), "precious words");
}

}  // namespace
