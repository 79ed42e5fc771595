#pragma once
// Services of the operating system that concern this process and its memory: no core
// dumps, overwriting secrets in a way the compiler cannot leave out, and starting
// another program.
//
// Nothing here raises; each call tells by its result.
#include <wx/string.h>

#include <string>
#include <vector>

// Keeps the memory of this process out of core dumps from now on: no core file is
// written when it crashes and other processes of the same user cannot attach to it
// (on Linux: not dumpable and a zero core size limit). Passwords and keys held in memory
// thus never reach the disk by way of a crash. False when either step fails; the other is
// still taken.
bool g_f_OsNoCoreDumps();

// Overwrites the whole buffer of s (also the part beyond its length) with zeros and
// empties it. The stores are never optimised away, as a fill before a free may be.
void g_f_OsWipe(std::string& s);
void g_f_OsWipe(wxString& s);

// Wipes the string it refers to when it goes out of scope, on every way out.
class CvhWipeOnExit {
public:
    explicit CvhWipeOnExit(std::string& s) : m_s(s) {}
    ~CvhWipeOnExit() { g_f_OsWipe(m_s); }
    CvhWipeOnExit(const CvhWipeOnExit&) = delete;
    CvhWipeOnExit& operator=(const CvhWipeOnExit&) = delete;

private:
    std::string& m_s;
};

// Starts the program args[0] (looked up in the PATH) with the other elements as its
// arguments, each passed as it stands: no shell sees them, so quotes, blanks and
// semicolons in a value are just characters. Does not wait for it to end; it is reaped
// in the background. False when args is empty or the program could not be started.
bool g_f_OsStartProgram(const std::vector<std::string>& args);
