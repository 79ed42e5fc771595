#pragma once
// Mail the service sends (password reminders): each message is written to the data
// folder's outbox/, one file per message, so that an operator sees what went out; when a
// mail command is set, the file is also fed to its standard input. Safe from any thread.
#include <mutex>
#include <string>
#include <vector>

class CvhMailer {
public:
    // sOutbox: the folder for the message files (created when missing); sCommand: a shell
    // command that reads one message on its standard input, or empty.
    CvhMailer(const std::string& sOutbox, const std::string& sCommand);

    // Writes one message to the addresses (each must be a valid e-mail address, which
    // keeps header lines out of them) and hands it to the command. Returns false when it
    // could be neither written nor sent.
    bool Send(const std::vector<std::string>& aTo, const std::string& sSubject,
              const std::string& sBody);

private:
    std::string m_sOutbox;
    std::string m_sCommand;
    std::mutex m_oLock;
};
