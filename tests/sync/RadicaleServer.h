/*
 * Runs a Radicale server as a child process for sync tests. The constructor lays out a temporary
 * storage folder holding one account and one address book, writes a config with plain htpasswd
 * logins and owner-only rights, forks and starts Python's radicale module, and then waits for the
 * port to accept connections. Url gives the address to use, and the destructor stops the child and
 * deletes the folder. RadicaleThere lets a test check first whether the module can be imported.
 */
#pragma once
// A Radicale CardDAV server for tests, started on 127.0.0.1 on a free port with a temporary
// storage folder, the user alice (password "secret") and her empty address book "contacts".
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vhtest {
namespace fs = std::filesystem;

// The interpreter used both to start the server and to probe for the module.
inline const char kPython[] = "/usr/bin/python3";

// Binds a loopback socket to port zero so the kernel picks a free port, reads that port back, and
// closes the socket.
inline int FreePort()
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in oAddr{};
    oAddr.sin_family = AF_INET;
    oAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(nSocket, reinterpret_cast<sockaddr*>(&oAddr), sizeof oAddr);
    socklen_t nLen = sizeof oAddr;
    getsockname(nSocket, reinterpret_cast<sockaddr*>(&oAddr), &nLen);
    close(nSocket);
    return ntohs(oAddr.sin_port);
}

// True once something accepts connections on that loopback port.
inline bool CanConnect(int nPort)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in oAddr{};
    oAddr.sin_family = AF_INET;
    oAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    oAddr.sin_port = htons(static_cast<uint16_t>(nPort));
    const bool bOk = connect(nSocket, reinterpret_cast<sockaddr*>(&oAddr), sizeof oAddr) == 0;
    close(nSocket);
    return bOk;
}

inline void WriteTextFile(const fs::path& oPath, const std::string& sText)
{
    // Binary mode writes each "\n" unchanged.
    std::ofstream(oPath, std::ios::binary) << sText;
}

// A Radicale with the user alice (password "secret") and her empty address book "contacts".
// Given a certificate and key (PEM files), it speaks TLS only.
class CRadicale {
public:
    CRadicale(const std::string& sCertFile = "", const std::string& sKeyFile = "")
    {
        // The process id and a free port number go into the folder name, so parallel test
        // processes use different folders.
        m_oDir = fs::temp_directory_path() /
                 ("vh-carddav-" + std::to_string(getpid()) + "-" + std::to_string(FreePort()));
        fs::create_directories(m_oDir / "collection-root" / "alice" / "contacts");
        WriteTextFile(m_oDir / "collection-root" / "alice" / "contacts" / ".Radicale.props",
                      "{\"tag\": \"VADDRESSBOOK\"}");
        WriteTextFile(m_oDir / "users", "alice:secret\n");
        m_nPort = FreePort();
        m_bTls = !sCertFile.empty();
        const std::string sTls =
            m_bTls ? "ssl = True\ncertificate = " + sCertFile + "\nkey = " + sKeyFile + "\n" : "";
        WriteTextFile(
            m_oDir / "config",
            "[server]\n" + sTls + "hosts = 127.0.0.1:" + std::to_string(m_nPort) +
                "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (m_oDir / "users").string() +
                "\nhtpasswd_encryption = plain\n[storage]\n"
                "filesystem_folder = " +
                m_oDir.string() + "\n[rights]\ntype = owner_only\n");

        const std::string sConfig = (m_oDir / "config").string();
        m_nPid = fork();
        // In the child, stderr is silenced and the process is replaced by radicale. If exec fails,
        // _exit(127) ends the child without running the parent's exit handlers.
        if (m_nPid == 0) {
            freopen("/dev/null", "w", stderr);
            execl(kPython, kPython, "-m", "radicale", "--config", sConfig.c_str(), nullptr);
            _exit(127);
        }
        // Waits at most 100 × 100 ms = 10 s. The constructor returns even if the server never
        // comes up, and the caller then sees the failure on its first request.
        for (int i = 0; i < 100 && !CanConnect(m_nPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~CRadicale()
    {
        // Only when fork produced a child: it is terminated and then reaped.
        if (m_nPid > 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, nullptr, 0);
        }
        std::error_code e;
        // The error_code overload keeps the destructor from throwing.
        fs::remove_all(m_oDir, e);
    }
    std::string Url() const
    {
        return (m_bTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_nPort);
    }

private:
    fs::path m_oDir;
    int m_nPort = 0;
    pid_t m_nPid = -1;
    bool m_bTls = false;
};

// True when Python can import radicale, so tests can skip when it is absent.
inline bool RadicaleThere()
{
    const std::string sCommand = std::string(kPython) + " -c 'import radicale' 2>/dev/null";
    return std::system(sCommand.c_str()) == 0;
}
}  // namespace vhtest
