// Locking the open safe: by the menu command, after a time without input, and never while a
// modal dialog is open.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>

#include "SafeViewFixture.h"
#include "platform/vhSessionLock.h"
#include "store/vhDb.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgChangePass.h"

namespace {

class LockTest : public vhtest::SafeViewTest {
protected:
    void OpenSafe(const std::string& sName = "Home")
    {
        m_id = MakeSafe(sName, Notes(3));
        StartFrame();
        Open(m_id);
    }
    // Lets the toolkit run (timers included) until fnDone holds or nMs pass; on each turn
    // fnTurn runs first. True when fnDone held.
    static bool RunFor(int nMs, const std::function<bool()>& fnDone,
                       const std::function<void()>& fnTurn = {})
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (std::chrono::steady_clock::now() < tEnd) {
            if (fnTurn)
                fnTurn();
            wxYield();
            Flush();
            if (fnDone && fnDone())
                return true;
            wxMilliSleep(10);
        }
        return fnDone && fnDone();
    }
    void SendMenu(int nId)
    {
        wxCommandEvent evt(wxEVT_MENU, nId);
        m_pFrame->GetEventHandler()->ProcessEvent(evt);
    }
    // What a user sees after a lock: the login panel asking for the same safe, and no
    // connection to its database.
    void ExpectLockedOnTheSafe()
    {
        EXPECT_FALSE(m_pFrame->IsSafeOpen());
        EXPECT_FALSE(g_oDbh.IsConnected());
        EXPECT_TRUE(Login()->IsShown());
        ASSERT_NE(Login()->GetSelectedSafe(), nullptr);
        EXPECT_EQ(Login()->GetSelectedSafe()->GetChildText("dbguid"), m_id);
        EXPECT_TRUE(Login()->m_pPassword->IsEmpty());
        EXPECT_EQ(m_pFrame->GetTitle(), "Varnholt");
    }
    bool Locked() const { return !m_pFrame->IsSafeOpen(); }

    std::string m_id;
};

TEST_F(LockTest, MenuCommandLocksAtOnceAndThePasswordOpensTheSafeAgain)
{
    OpenSafe();
    SendMenu(ID_vhSAFE_LOCK);
    Flush();
    ExpectLockedOnTheSafe();
    EnterPassword("pw1");
    EXPECT_TRUE(m_pFrame->IsSafeOpen());
}

TEST_F(LockTest, IdleSafeLocksAfterTheTimeAndInputPutsItOff)
{
    OpenSafe();
    m_pFrame->SetLockAfter(300);
    // Key presses every few milliseconds keep it open well past the limit...
    wxWindow* pFocus = m_pFrame->GetDbFrame()->GetFocusControl();
    const bool bLockedWhileTyping = RunFor(
        900, [&] { return Locked(); },
        [&] {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = WXK_SHIFT;
            key.SetEventObject(pFocus);
            pFocus->GetEventHandler()->ProcessEvent(key);
        });
    ASSERT_FALSE(bLockedWhileTyping);
    // ...and without input it locks.
    EXPECT_TRUE(RunFor(5000, [&] { return Locked(); }));
    ExpectLockedOnTheSafe();
}

TEST_F(LockTest, OptionSetsTheIdleTimeAndZeroMeansNever)
{
    Init();
    StartFrame();
    EXPECT_EQ(m_pFrame->GetLockAfter(), 10 * 60 * 1000);
    g_pGlobals->SetOption("LockAfterMinutes", 3L);
    EXPECT_EQ(m_pFrame->GetLockAfter(), 3 * 60 * 1000);
    g_pGlobals->SetOption("LockAfterMinutes", 0L);
    EXPECT_EQ(m_pFrame->GetLockAfter(), 0);
    m_pFrame->SetLockAfter(250);
    EXPECT_EQ(m_pFrame->GetLockAfter(), 250);
    m_pFrame->SetLockAfter(-1);
    EXPECT_EQ(m_pFrame->GetLockAfter(), 0);

    // With 0 an idle safe stays open.
    CloseFrame();
    m_id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(m_id);
    EXPECT_FALSE(RunFor(400, [&] { return Locked(); }));
}

// A lock asked for while a dialog is open (by the menu, or by the idle time running out
// inside the dialog) waits for it; the dialog keeps what was typed, and the safe locks once
// it closes.
TEST_F(LockTest, LockWaitsForAnOpenModalDialog)
{
    for (bool bByIdle : {false, true}) {
        SCOPED_TRACE(bByIdle ? "idle" : "menu");
        OpenSafe(bByIdle ? "Idle" : "Menu");
        bool bRan = false;
        vhModalTest::PushDialog([&](wxDialog* pDlg) {
            bRan = true;
            auto* pChange = static_cast<CvhDlgChangePass*>(pDlg);
            pChange->m_pPassword->ChangeValue("half typed");
            if (bByIdle) {
                m_pFrame->SetLockAfter(100);
                RunFor(600, {});
            } else {
                SendMenu(ID_vhSAFE_LOCK);
            }
            EXPECT_TRUE(m_pFrame->IsSafeOpen());
            EXPECT_TRUE(m_pFrame->IsLockPending());
            EXPECT_TRUE(pDlg->IsShown());
            EXPECT_EQ(pChange->m_pPassword->GetValue(), "half typed");
            pDlg->EndModal(wxID_CANCEL);
        });
        SendMenu(ID_vhCHANGE_PASSWD);
        EXPECT_TRUE(bRan);
        Flush();
        ExpectLockedOnTheSafe();
        EXPECT_FALSE(m_pFrame->IsLockPending());
        CloseFrame();
    }
}

// The screen locker's signal on the session bus locks the open safe; its "unlocked" does
// nothing. A private bus stands in for the desktop's.
TEST_F(LockTest, DesktopSessionLockLocksTheSafe)
{
    const char* szOld = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string sOld = szOld ? szOld : "";
    GTestDBus* pBus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(pBus);
    GDBusConnection* pSender = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(pBus),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(pSender, nullptr);
    const auto send = [&](const char* szInterface, bool bActive) {
        g_dbus_connection_emit_signal(pSender, nullptr, "/org/freedesktop/ScreenSaver", szInterface,
                                      "ActiveChanged", g_variant_new("(b)", bActive), nullptr);
        g_dbus_connection_flush_sync(pSender, nullptr, nullptr);
    };

    for (const char* szInterface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
        SCOPED_TRACE(szInterface);
        OpenSafe(szInterface);
        send(szInterface, false);
        EXPECT_FALSE(RunFor(300, [&] { return Locked(); }));
        send(szInterface, true);
        EXPECT_TRUE(RunFor(5000, [&] { return Locked(); }));
        ExpectLockedOnTheSafe();
        CloseFrame();
    }

    g_dbus_connection_close_sync(pSender, nullptr, nullptr);
    g_object_unref(pSender);
    g_test_dbus_down(pBus);
    g_object_unref(pBus);
    if (szOld)
        setenv("DBUS_SESSION_BUS_ADDRESS", sOld.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");

    // Without a session bus there is nothing to listen to, and no error.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(CvhSessionLockWatch::Start([] {})->IsListening());
    if (szOld)
        setenv("DBUS_SESSION_BUS_ADDRESS", sOld.c_str(), 1);
}

}  // namespace
