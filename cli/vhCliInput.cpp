/*
 * Reads answers and passwords from standard input. Prompts go to stderr, and only when stdin is a
 * terminal. Read serves the three line readers and hides a terminal secret's echo through SetEcho.
 * On POSIX, SetEcho saves the terminal in s_oSaved and holds signal handlers until echo is
 * switched back on.
 */
#include "cli/vhCliInput.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "cli/vhCliError.h"

namespace {
bool StdinIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

#ifndef _WIN32
// The terminal as it was before echo was switched off: an interrupt while a password is
// typed must not leave the user's terminal without echo.
termios s_oSaved{};
void (*s_pOldInt)(int) = SIG_DFL;
void (*s_pOldTerm)(int) = SIG_DFL;

// Runs on SIGINT or SIGTERM while echo is off: it puts the saved terminal back, then raises the
// signal again under its default action, so the process still ends as that signal asks.
void RestoreAndRaise(int nSignal)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &s_oSaved);
    std::signal(nSignal, SIG_DFL);
    std::raise(nSignal);
}
#endif

// Switches the terminal's echo of typed characters; false when it cannot.
bool SetEcho(bool bOn)
{
#ifdef _WIN32
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD nMode = 0;
    if (!GetConsoleMode(h, &nMode))
        return false;
    nMode = bOn ? (nMode | ENABLE_ECHO_INPUT) : (nMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    return SetConsoleMode(h, nMode) != 0;
#else
    if (bOn) {
        const bool bDone = tcsetattr(STDIN_FILENO, TCSAFLUSH, &s_oSaved) == 0;
        std::signal(SIGINT, s_pOldInt);
        std::signal(SIGTERM, s_pOldTerm);
        return bDone;
    }
    if (tcgetattr(STDIN_FILENO, &s_oSaved) != 0)
        return false;
    termios t = s_oSaved;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    s_pOldInt = std::signal(SIGINT, RestoreAndRaise);
    s_pOldTerm = std::signal(SIGTERM, RestoreAndRaise);
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) != 0) {
        std::signal(SIGINT, s_pOldInt);
        std::signal(SIGTERM, s_pOldTerm);
        return false;
    }
    return true;
#endif
}

void Wipe(std::string& s)
{
    // Overwrites the characters before clearing, since clear alone need not touch the bytes in the
    // buffer.
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}
}  // namespace

CvhCliInput::CvhCliInput() : m_bTerminal(StdinIsTerminal()) {}

std::string CvhCliInput::Read(const std::string& sPrompt, const std::string& sWhat, bool bSecret)
{
    // Echo is hidden only when all three hold; if SetEcho fails, the secret is still read, with
    // echo.
    const bool bHideEcho = m_bTerminal && bSecret && SetEcho(false);
    if (m_bTerminal) {
        std::cerr << sPrompt << std::flush;
    }
    std::string sLine;
    const bool bGot = static_cast<bool>(std::getline(std::cin, sLine));
    if (bHideEcho) {
        // Echo comes back before any failure is raised, so an ended input never leaves the
        // terminal without echo.
        SetEcho(true);
        std::cerr << '\n';  // the user's Enter was not echoed either
    }
    if (!bGot) {
        Wipe(sLine);
        throw CvhCliError("standard input ended before the " + sWhat);
    }
    // Drops the carriage return of a CRLF line, so "abc\r\n" gives "abc".
    if (!sLine.empty() && sLine.back() == '\r')
        sLine.pop_back();
    return sLine;
}

std::string CvhCliInput::ReadPassword(const std::string& sPrompt, const std::string& sWhat)
{
    return Read(sPrompt, sWhat, true);
}

std::string CvhCliInput::ReadLine(const std::string& sPrompt, const std::string& sWhat)
{
    return Read(sPrompt, sWhat, false);
}

std::string CvhCliInput::ReadNewPassword(const std::string& sPrompt, const std::string& sWhat)
{
    std::string sPassword = Read(sPrompt, sWhat, true);
    // Input that is not a terminal gives the password once, with no second line to compare.
    if (!m_bTerminal)
        return sPassword;
    std::string sAgain = Read("Repeat to confirm: ", sWhat, true);
    const bool bSame = sAgain == sPassword;
    Wipe(sAgain);
    if (!bSame) {
        Wipe(sPassword);
        throw CvhCliError("the two passwords differ; nothing was changed");
    }
    return sPassword;
}

std::string CvhCliInput::ReadRest(const std::string& sPrompt)
{
    if (m_bTerminal)
        std::cerr << sPrompt << std::flush;
    // Reads the raw bytes to the end with no line-end stripping; an input that has already ended
    // gives an empty text, not an error.
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}
