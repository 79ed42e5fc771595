#pragma once
// Where passwords and answers come from: the lines of standard input when it is not a
// terminal (the first line is the first answer, and so on), else the terminal, with a
// prompt on stderr and, for passwords, without echo. Passwords are never taken from the
// command line, where other users of the machine could read them.
#include <string>

class CvhCliInput {
public:
    CvhCliInput();
    bool IsTerminal() const { return m_bTerminal; }

    // The next answer, its line end removed. Raises CvhCliError when standard input
    // ends before it (sWhat names what was expected).
    std::string ReadPassword(const std::string& sPrompt, const std::string& sWhat);
    std::string ReadLine(const std::string& sPrompt, const std::string& sWhat);
    // A new password: on a terminal it is typed twice, and two different ones are refused.
    std::string ReadNewPassword(const std::string& sPrompt, const std::string& sWhat);
    // Everything left on standard input, up to its end (on a terminal: after the prompt,
    // up to the end of input the user types).
    std::string ReadRest(const std::string& sPrompt);

private:
    std::string Read(const std::string& sPrompt, const std::string& sWhat, bool bSecret);
    bool m_bTerminal;
};
