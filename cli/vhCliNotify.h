#pragma once
// What varnholt-cli tells the user, on standard error, one line per message: the program's
// own notes, and what the store says while no command holds its messages back (a command
// that turns a store failure into its error line holds them with CvhHeldMessages).
#include <string>

// Points the store's notifier at g_f_CliNote.
void g_f_CliInstallNotifier();
// Writes "varnholt-cli: " and the text, its line breaks turned into blanks.
void g_f_CliNote(const std::string& sText);
