#pragma once
// A command that cannot go on: the one-line message for the user and the exit code.
#include <stdexcept>
#include <string>

class CvhCliError : public std::runtime_error {
public:
    // Exit codes of the program.
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;

    explicit CvhCliError(const std::string& sMessage, int nExitCode = kFailed)
        : std::runtime_error(sMessage), m_nExitCode(nExitCode)
    {
    }
    int ExitCode() const { return m_nExitCode; }
    // A usage error: the message is followed by the usage of the command.
    bool IsUsage() const { return m_nExitCode == kUsage; }

private:
    int m_nExitCode;
};
