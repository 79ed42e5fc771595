#include <gio/gio.h>

#include <cstdlib>

#include "platform/vhSessionLock.h"

namespace {
// Interfaces that send ActiveChanged(bool) when the screen locker comes on or goes off.
const char* const s_interfaces[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

class CGioSessionLockWatch : public CvhSessionLockWatch {
public:
    explicit CGioSessionLockWatch(std::function<void()> fnLocked) : m_fnLocked(std::move(fnLocked))
    {
        // Without an address GIO would try to launch a bus; a program without a desktop
        // session has nothing to watch.
        const char* szAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!szAddress || !*szAddress)
            return;
        GError* pError = nullptr;
        m_pBus = g_dbus_connection_new_for_address_sync(
            szAddress,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &pError);
        if (!m_pBus) {
            g_clear_error(&pError);
            return;
        }
        for (const char* szInterface : s_interfaces)
            m_subscriptions[m_nSubscriptions++] = g_dbus_connection_signal_subscribe(
                m_pBus, nullptr, szInterface, "ActiveChanged", nullptr, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, &CGioSessionLockWatch::OnSignal, this, nullptr);
        // The bus handles a connection's messages in order: once it answers this, the
        // subscriptions above are in place and no signal sent from now on is missed.
        GVariant* pReply = g_dbus_connection_call_sync(
            m_pBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer",
            "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (pReply)
            g_variant_unref(pReply);
    }
    ~CGioSessionLockWatch() override
    {
        if (!m_pBus)
            return;
        for (int i = 0; i < m_nSubscriptions; ++i)
            g_dbus_connection_signal_unsubscribe(m_pBus, m_subscriptions[i]);
        g_dbus_connection_close_sync(m_pBus, nullptr, nullptr);
        g_object_unref(m_pBus);
    }
    bool IsListening() const override { return m_pBus != nullptr; }

private:
    static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* pParameters, gpointer pThis)
    {
        if (!g_variant_is_of_type(pParameters, G_VARIANT_TYPE("(b)")))
            return;
        gboolean bActive = FALSE;
        g_variant_get(pParameters, "(b)", &bActive);
        if (bActive)
            static_cast<CGioSessionLockWatch*>(pThis)->m_fnLocked();
    }

    std::function<void()> m_fnLocked;
    GDBusConnection* m_pBus = nullptr;
    guint m_subscriptions[2] = {0, 0};
    int m_nSubscriptions = 0;
};
}  // namespace

std::unique_ptr<CvhSessionLockWatch> CvhSessionLockWatch::Start(std::function<void()> fnLocked)
{
    return std::make_unique<CGioSessionLockWatch>(std::move(fnLocked));
}
