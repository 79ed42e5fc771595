// The dialog base: its button row in the program's language, the geometry kept under the
// dialog's name, OK that waits for the dialog's own check, and the modal seam.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/textctrl.h>

#include "UiFixture.h"
#include "store/vhGlobals.h"
#include "ui/vhDialog.h"

namespace {

// A dialog of one field that must not be empty, with a button of its own at the left.
class CDlgSample : public CvhDialog {
public:
    explicit CDlgSample(const wxString& sName = "DlgSample") : CvhDialog(nullptr, "Sample", sName)
    {
        m_pField = new wxTextCtrl(this, wxID_ANY);
        GetContentSizer()->Add(m_pField, 1, wxEXPAND | wxALL, 10);
        m_pExtra = AddButton(wxID_ANY, "btn-rename", true);
        AddButton(wxID_OK);
        AddButton(wxID_CANCEL);
        FinishLayout(wxSize(300, 150));
    }
    wxButton* Button(int nId) const { return wxDynamicCast(FindWindow(nId), wxButton); }
    void Click(int nId)
    {
        wxCommandEvent click(wxEVT_BUTTON, nId);
        click.SetEventObject(Button(nId));
        Button(nId)->GetEventHandler()->ProcessEvent(click);
    }

    wxTextCtrl* m_pField = nullptr;
    wxButton* m_pExtra = nullptr;
    int m_nAccepts = 0;

private:
    bool Accept() override
    {
        ++m_nAccepts;
        return !m_pField->IsEmpty();
    }
};

class DialogTest : public vhtest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Init();
    }
};

TEST_F(DialogTest, ButtonRowIsLabelledInTheProgramsLanguage)
{
    struct Case {
        const char* szLang;
        const char* szOk;
        const char* szCancel;
        const char* szRename;
    };
    const Case cases[] = {{"English", "OK", "Cancel", "Rename"},
                          {"Russian", "ОК", "Отмена", "Переименовать"}};
    for (const Case& c : cases) {
        g_pGlobals->m_sLang = c.szLang;
        CDlgSample dlg;
        EXPECT_EQ(dlg.Button(wxID_OK)->GetLabel(), wxString::FromUTF8(c.szOk)) << c.szLang;
        EXPECT_EQ(dlg.Button(wxID_CANCEL)->GetLabel(), wxString::FromUTF8(c.szCancel));
        EXPECT_EQ(dlg.m_pExtra->GetLabel(), wxString::FromUTF8(c.szRename));
        EXPECT_EQ(dlg.GetDefaultItem(), dlg.Button(wxID_OK));
        // The dialog's own button at the left end, then OK and Cancel at the right.
        dlg.Layout();
        EXPECT_LT(dlg.m_pExtra->GetPosition().x, dlg.Button(wxID_OK)->GetPosition().x);
        EXPECT_LT(dlg.Button(wxID_OK)->GetPosition().x, dlg.Button(wxID_CANCEL)->GetPosition().x);
    }
}

TEST_F(DialogTest, GeometryIsKeptUnderTheDialogsNameBetweenOpenings)
{
    wxSize fitted;
    {
        CDlgSample dlg;
        fitted = dlg.GetSize();
        EXPECT_GE(fitted.x, 300);
        EXPECT_GE(fitted.y, 150);
        vhModalTest::PushDialog([](wxDialog* p) {
            p->SetSize(140, 110, 520, 380);
            p->EndModal(wxID_CANCEL);
        });
        dlg.ShowModal();
    }
    {
        CDlgSample dlg;
        EXPECT_EQ(dlg.GetSize(), wxSize(520, 380));
        EXPECT_EQ(dlg.GetPosition(), wxPoint(140, 110));
    }
    CDlgSample other("DlgOther");
    EXPECT_EQ(other.GetSize(), fitted);
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("Persistent_Options/Frame/DlgSample/w", 0), 520);
}

TEST_F(DialogTest, OkEndsTheDialogOnlyOnceItsCheckPassesAndCancelSkipsTheCheck)
{
    CDlgSample dlg;
    vhModalTest::PushDialog([](wxDialog* p) {
        auto* pDlg = static_cast<CDlgSample*>(p);
        pDlg->Click(wxID_OK);
        EXPECT_TRUE(pDlg->IsModal());
        EXPECT_EQ(pDlg->m_nAccepts, 1);
        pDlg->m_pField->SetValue("filled");
        pDlg->Click(wxID_OK);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.m_nAccepts, 2);

    vhModalTest::PushDialog([](wxDialog* p) { static_cast<CDlgSample*>(p)->Click(wxID_CANCEL); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dlg.m_nAccepts, 2);
    // Each showing goes through the seam once, also when asked for through the seam itself;
    // with no answer queued it shows nothing.
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(vhShowModal(&dlg), wxID_CANCEL);
    ASSERT_EQ(vhModalTest::Calls().size(), 4u);
    EXPECT_EQ(vhModalTest::Calls()[0].sKind, "dialog");
    EXPECT_EQ(vhModalTest::Calls()[0].sText, "DlgSample");
}

}  // namespace
