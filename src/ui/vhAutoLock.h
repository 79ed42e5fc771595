#pragma once
// When the open safe should lock: after a stretch without keyboard or mouse input anywhere
// in the program, or when asked. A lock never throws away a modal dialog the user is
// working in: while one is open, the lock waits until the last one closes.
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

class CvhAutoLock : public wxEvtHandler, private wxEventFilter, private wxModalDialogHook {
public:
    // fnLock carries the lock out; it is called on the UI thread, never inside a modal
    // dialog's loop of this program.
    explicit CvhAutoLock(std::function<void()> fnLock);
    ~CvhAutoLock() override;
    CvhAutoLock(const CvhAutoLock&) = delete;
    CvhAutoLock& operator=(const CvhAutoLock&) = delete;

    // Starts (or restarts) the watch: a lock is asked for once nMilliseconds pass without
    // input. The time counts from now. 0 or less: never by idleness.
    void Start(long nMilliseconds);
    // Ends the watch and forgets a lock that waits for a dialog.
    void Stop();
    // Asks for the lock: at once when no modal dialog is open, else when the last one
    // closes.
    void Request();
    // True while a lock waits for a modal dialog to close.
    bool IsPending() const { return m_bPending; }

private:
    int FilterEvent(wxEvent& event) override;
    int Enter(wxDialog* pDlg) override;
    void Exit(wxDialog* pDlg) override;
    void OnTick(wxTimerEvent& event);

    std::function<void()> m_fnLock;
    wxTimer m_oTicker;
    std::chrono::steady_clock::time_point m_tLastInput;
    std::chrono::milliseconds m_oIdleLimit{0};
    int m_nModal = 0;
    bool m_bPending = false;
};
