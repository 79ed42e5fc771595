#pragma once
// One way for the data layer to tell the user something. The program points it at a
// message box with the caption "Message"; tests point it at a recorder. The default
// writes to stderr, so nothing is ever lost silently.
#include <string>

using vhNotifyFn = void (*)(const std::string& text);

extern vhNotifyFn g_f_ShowMessage;

// Restores the default (stderr) notifier.
void g_f_ResetShowMessage();
