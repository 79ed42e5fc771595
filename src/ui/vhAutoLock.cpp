#include "ui/vhAutoLock.h"

#include <algorithm>

CvhAutoLock::CvhAutoLock(std::function<void()> fnLock)
    : m_fnLock(std::move(fnLock)), m_oTicker(this), m_tLastInput(std::chrono::steady_clock::now())
{
    Bind(wxEVT_TIMER, &CvhAutoLock::OnTick, this);
    wxEvtHandler::AddFilter(this);
    wxModalDialogHook::Register();
}

CvhAutoLock::~CvhAutoLock()
{
    m_oTicker.Stop();
    wxModalDialogHook::Unregister();
    wxEvtHandler::RemoveFilter(this);
}

void CvhAutoLock::Start(long nMilliseconds)
{
    m_oTicker.Stop();
    m_tLastInput = std::chrono::steady_clock::now();
    m_oIdleLimit = std::chrono::milliseconds(std::max(0L, nMilliseconds));
    if (nMilliseconds <= 0)
        return;
    // A tenth of the limit is precise enough, and a long limit still wakes seldom.
    m_oTicker.Start(static_cast<int>(std::clamp(nMilliseconds / 10, 50L, 5000L)));
}

void CvhAutoLock::Stop()
{
    m_oTicker.Stop();
    m_bPending = false;
}

void CvhAutoLock::Request()
{
    if (m_nModal > 0) {
        m_bPending = true;
        return;
    }
    m_bPending = false;
    m_fnLock();
}

int CvhAutoLock::FilterEvent(wxEvent& event)
{
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_KEY_DOWN || t == wxEVT_CHAR_HOOK || t == wxEVT_MOTION || t == wxEVT_LEFT_DOWN ||
        t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_AUX1_DOWN ||
        t == wxEVT_AUX2_DOWN || t == wxEVT_MOUSEWHEEL || t == wxEVT_MENU_OPEN)
        m_tLastInput = std::chrono::steady_clock::now();
    return Event_Skip;
}

int CvhAutoLock::Enter(wxDialog* WXUNUSED(pDlg))
{
    ++m_nModal;
    return wxID_NONE;  // the dialog is shown as usual
}

void CvhAutoLock::Exit(wxDialog* WXUNUSED(pDlg))
{
    if (m_nModal > 0)
        --m_nModal;
    // From the queue: the code that showed the dialog finishes (saves what it edited)
    // before the safe goes. Another dialog shown meanwhile makes it wait again.
    if (m_nModal == 0 && m_bPending)
        CallAfter([this] {
            if (m_bPending)
                Request();
        });
}

void CvhAutoLock::OnTick(wxTimerEvent& WXUNUSED(event))
{
    if (m_oIdleLimit.count() <= 0 || m_bPending)
        return;
    if (std::chrono::steady_clock::now() - m_tLastInput < m_oIdleLimit)
        return;
    m_oTicker.Stop();
    Request();
}
