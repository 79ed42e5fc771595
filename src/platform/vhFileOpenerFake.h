#pragma once
// An opener for tests: runs a given command with the file's path as its last argument, as
// the registered program would be run, and remembers every path it was asked to open.
// Without a command it answers as the desktop's default opening does (kDefault).
#include <string>
#include <vector>

#include "platform/vhFileOpener.h"

class CvhFileOpenerFake : public CvhFileOpener {
public:
    // vArgs: the program and its first arguments (UTF-8), e.g. {"/bin/sh", "-c", "...", "sh"}.
    explicit CvhFileOpenerFake(std::vector<std::string> vArgs = {});

    EResult Open(const wxString& sPath, wxProcess* pProcess) override;

    std::vector<std::string> m_vArgs;
    std::vector<std::string> m_opened;
    std::vector<long> m_pids;  // of the programs started
};
