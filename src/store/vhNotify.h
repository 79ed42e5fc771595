#pragma once
// One way for the data layer to tell the user something. The program points it at a
// message box with the caption "Message"; tests point it at a recorder. The default
// writes to stderr, so nothing is ever lost silently.
#include <string>

using vhNotifyFn = void (*)(const std::string& text);

extern vhNotifyFn g_f_ShowMessage;

// Restores the default (stderr) notifier.
void g_f_ResetShowMessage();

// Points the notifier at another function for as long as it lives, then puts back
// whatever was there, also when an exception passes:
//
//     CvhNotifyGuard oQuiet(&HoldMessage);
class CvhNotifyGuard {
public:
    explicit CvhNotifyGuard(vhNotifyFn fn) : m_pOld(g_f_ShowMessage) { g_f_ShowMessage = fn; }
    CvhNotifyGuard(const CvhNotifyGuard&) = delete;
    CvhNotifyGuard& operator=(const CvhNotifyGuard&) = delete;
    ~CvhNotifyGuard() { g_f_ShowMessage = m_pOld; }

private:
    vhNotifyFn m_pOld;
};
