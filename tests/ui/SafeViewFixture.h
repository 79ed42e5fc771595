#pragma once
// GUI tests of the login panel and the safe view: a program folder with the template safe,
// safes made with records in them, and the real main window driven by events.
#include <gtest/gtest.h>
#include <wx/config.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/vhInstanceFinderFake.h"
#include "store/vhDb.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "tests/store/SafeTemplate.h"
#include "zel-lib/src/zelDataModel.h"
#include "ui/VarnholtFrame.h"
#include "ui/vhDbFrame.h"
#include "ui/vhIds.h"
#include "ui/vhLoginPanel.h"
#include "ui/vhTip.h"

namespace vhtest {

struct SRecord {
    std::string sType;
    std::string sHeader;
    std::string sNote;
};

class SafeViewTest : public UiTest {
protected:
    // The open safe's view of the main window, its record list, and one of its commands
    // carried out as the menu would.
    CvhDbFrame* View() const { return m_pFrame->GetDbFrame(); }
    CzelDataModel* Model() const { return View()->GetModel(); }
    void Command(int nId)
    {
        wxCommandEvent evt(wxEVT_MENU, nId);
        View()->GetEventHandler()->ProcessEvent(evt);
        Flush();
    }

    void SetUp() override
    {
        UiTest::SetUp();
        InstallTemplate(m_dir);
        Init();
        vhResetLastTip();
        auto pFinder = std::make_unique<CvhInstanceFinderFake>();
        m_pFinder = pFinder.get();
        CvhInstanceFinder::Install(std::move(pFinder));
    }
    void TearDown() override
    {
        CloseFrame();
        g_f_CloseSafe();
        CvhInstanceFinder::Install(nullptr);
        UiTest::TearDown();
    }

    // A safe with the records, stored in the order given: each later one is newer.
    std::string MakeSafe(const std::string& sName, const std::vector<SRecord>& records,
                         const std::string& sPassword = "pw1")
    {
        const std::string id =
            CreateSafe(sName, "Ann", "ann@example.com", "", sPassword, "the hint");
        {
            CvhTransaction oTx;
            int n = 0;
            for (const SRecord& r : records) {
                Strata::CTcpDataTreeItem rec;
                MakeNewRecord(rec, r.sType, "");
                SetRowHeader(rec, r.sHeader);
                Strata::CTcpDataTreeItem* pRow = rec.FindChild("Row");
                pRow->FindChild("row_data_tree")->SetChildText("note", r.sNote);
                char szTime[32];
                std::snprintf(szTime, sizeof szTime, "2024-03-%02d %02d:%02d:00", 1 + n / 1440,
                              (n / 60) % 24, n % 60);
                pRow->SetChildText("last_update", szTime);
                ++n;
                EXPECT_TRUE(StoreRecord(rec, false));
            }
            oTx.Commit();
        }
        g_f_CloseSafe();
        return id;
    }
    static std::vector<SRecord> Notes(int nCount)
    {
        std::vector<SRecord> v;
        for (int i = 0; i < nCount; ++i) {
            char sz[32];
            std::snprintf(sz, sizeof sz, "Note %03d", i);
            v.push_back({"Note", sz, "text"});
        }
        return v;
    }

    VarnholtFrame* StartFrame() { return UiTest::StartFrame(wxSize(900, 700)); }
    CvhLoginPanel* Login() const { return m_pFrame->GetLoginPanel(); }

    // Selects the safe in the login panel as a user's choice would.
    void ChooseSafe(const std::string& id)
    {
        wxChoice* pChoice = Login()->m_pChoice;
        for (unsigned i = 0; i < pChoice->GetCount(); ++i) {
            auto* p = static_cast<Strata::CTcpDataTreeItem*>(pChoice->GetClientData(i));
            if (p && p->GetChildText("dbguid") == id) {
                pChoice->SetSelection(static_cast<int>(i));
                wxCommandEvent evt(wxEVT_CHOICE, ID_vhSAFE_CHOICE);
                evt.SetEventObject(pChoice);
                evt.SetInt(static_cast<int>(i));
                pChoice->GetEventHandler()->ProcessEvent(evt);
                return;
            }
        }
        ADD_FAILURE() << "safe not listed: " << id;
    }
    // Types the password and presses Enter in the password field.
    void EnterPassword(const wxString& sPassword)
    {
        Login()->m_pPassword->ChangeValue(sPassword);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, Login()->m_pPassword->GetId());
        enter.SetEventObject(Login()->m_pPassword);
        Login()->m_pPassword->GetEventHandler()->ProcessEvent(enter);
        Flush();
    }
    void Open(const std::string& id, const wxString& sPassword = "pw1")
    {
        ChooseSafe(id);
        EnterPassword(sPassword);
        ASSERT_TRUE(m_pFrame->IsSafeOpen());
    }
    void PressEscape()
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        m_pFrame->GetEventHandler()->ProcessEvent(key);
        Flush();
    }

    static std::string ConfText(const wxString& sKey)
    {
        return wxConfigBase::Get()->Read(sKey, wxEmptyString).ToStdString(wxConvUTF8);
    }

    CvhInstanceFinderFake* m_pFinder = nullptr;
};

}  // namespace vhtest
