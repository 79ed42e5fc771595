#pragma once
// What varnholt-cli tells the user, on standard error, one line per message: the store's
// messages (its notifier points here) and the program's own notes.
#include <string>

// Installs the notifier of the store.
void g_f_CliInstallNotifier();
// Writes "varnholt-cli: " and the text, its line breaks turned into blanks.
void g_f_CliNote(const std::string& sText);
// How many messages the store has shown so far: whether a failing call told the user why.
int g_f_CliMessageCount();
