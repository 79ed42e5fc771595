// The main window's backup commands: the file dialogs they ask, the files they write, the
// safe they bring back into the login panel, and what they say when they fail.
#include <gtest/gtest.h>

#include <iterator>

#include <filesystem>

#include "SafeViewFixture.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"

namespace fs = std::filesystem;

namespace {

class BackupCommandsTest : public vhtest::SafeViewTest {
protected:
    void Command(int nId)
    {
        wxCommandEvent evt(wxEVT_MENU, nId);
        m_pFrame->GetEventHandler()->ProcessEvent(evt);
        Flush();
    }
    std::string Selected() const
    {
        const Strata::CTcpDataTreeItem* p = Login()->GetSelectedSafe();
        return p ? p->GetChildText("dbguid") : std::string();
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> v;
        wxChoice* pChoice = Login()->m_pChoice;
        for (unsigned i = 0; i < pChoice->GetCount(); ++i)
            if (auto* p = static_cast<Strata::CTcpDataTreeItem*>(pChoice->GetClientData(i)))
                v.push_back(p->GetChildText("dbguid"));
        return v;
    }
    fs::path SafeFile(const std::string& id, const char* szDir, const char* szExt) const
    {
        return m_dir / szDir / (id + szExt);
    }
    const vhModalTest::Call& LastCall() const { return vhModalTest::Calls().back(); }
};

TEST_F(BackupCommandsTest, ABackupSavedFromTheMenuIsRestoredAndSelectedInTheLoginPanel)
{
    const std::string home = MakeSafe("Home", Notes(2));
    const std::string other = MakeSafe("Other", Notes(1));
    StartFrame();
    Open(home);

    // A name typed without the extension gets it.
    vhModalTest::PushText(wxString::FromUTF8((m_dir / "backups" / "mine").string()));
    Command(ID_vhSAFE_BACKUP);
    EXPECT_EQ(LastCall().sKind, "file");
    EXPECT_EQ(LastCall().sText, "Save Backup file");
    // It starts in the backups folder with the default name of the open safe.
    EXPECT_TRUE(LastCall().sCaption.StartsWith(g_pGlobals->m_sBackupsDir + "|"));
    EXPECT_TRUE(LastCall().sCaption.EndsWith(" Home.vhbak")) << LastCall().sCaption;
    const fs::path backup = m_dir / "backups" / "mine.vhbak";
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_TRUE(m_pFrame->IsSafeOpen());

    // The safe is lost; the backup brings it back while another safe is open.
    PressEscape();
    Open(other);
    fs::remove(SafeFile(home, "safes", ".dat"));
    fs::remove(SafeFile(home, "base", ".base"));
    m_pFrame->LoadSafes(wxEmptyString);
    ASSERT_EQ(Listed(), std::vector<std::string>{other});

    vhModalTest::PushText(wxString::FromUTF8(backup.string()));
    Command(ID_vhSAFE_RESTORE_BACKUP);
    EXPECT_EQ(LastCall().sText, "Restore Backup file");
    EXPECT_FALSE(m_pFrame->IsSafeOpen());
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(Selected(), home);
    EnterPassword("pw1");
    EXPECT_TRUE(m_pFrame->IsSafeOpen());

    // Restored over the present safe, the backup replaces it, and the safe it replaced is
    // kept in a backup of its own.
    PressEscape();
    const auto nBefore =
        std::distance(fs::directory_iterator(m_dir / "backups"), fs::directory_iterator());
    vhModalTest::PushText(wxString::FromUTF8(backup.string()));
    Command(ID_vhSAFE_RESTORE_BACKUP);
    EXPECT_EQ(Selected(), home);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "backups"), fs::directory_iterator()),
              nBefore + 1);
}

TEST_F(BackupCommandsTest, FailuresAreToldAndChangeNothingAndCancelDoesNothing)
{
    const std::string home = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(home);

    // Cancelled: no file, no message.
    Command(ID_vhSAFE_BACKUP);
    EXPECT_TRUE(!fs::exists(m_dir / "backups") || fs::is_empty(m_dir / "backups"));
    EXPECT_EQ(LastCall().sKind, "file");

    vhModalTest::PushText(wxString::FromUTF8((m_dir / "no such folder" / "b.vhbak").string()));
    Command(ID_vhSAFE_BACKUP);
    EXPECT_EQ(LastCall().sKind, "message");
    // What failed, then why.
    EXPECT_TRUE(LastCall().sText.StartsWith(g_f_Text("msg-Not-make-backup") + "\n"))
        << LastCall().sText;
    EXPECT_NE(LastCall().sText.Find("no such folder"), wxNOT_FOUND) << LastCall().sText;
    EXPECT_TRUE(m_pFrame->IsSafeOpen());

    // A file that is no backup replaces nothing.
    const std::string dat = Read(SafeFile(home, "safes", ".dat"));
    const std::string base = Read(SafeFile(home, "base", ".base"));
    Write("backups/bad.vhbak", "PK not an archive");
    vhModalTest::PushText(wxString::FromUTF8((m_dir / "backups" / "bad.vhbak").string()));
    Command(ID_vhSAFE_RESTORE_BACKUP);
    EXPECT_TRUE(LastCall().sText.StartsWith(g_f_Text("msg-Not-restore-backup") + "\n"))
        << LastCall().sText;
    EXPECT_EQ(Read(SafeFile(home, "safes", ".dat")), dat);
    EXPECT_EQ(Read(SafeFile(home, "base", ".base")), base);
    EXPECT_EQ(Selected(), home);
}

}  // namespace
