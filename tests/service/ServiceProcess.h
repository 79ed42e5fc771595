#pragma once
// vhService as a child process on 127.0.0.1 (any free port) over HTTPS, with a certificate
// made at test time. Shared by the service's own tests, the command-line tests and the GUI
// tests that drive the program's web dialogs against it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../sync/TlsTestServer.h"

namespace vhtest {

// The service process: started in the constructor, ended (SIGTERM, then waited for) in the
// destructor.
class CServiceProcess {
public:
    CServiceProcess(const std::filesystem::path& data, const std::filesystem::path& cert,
                    const std::filesystem::path& key)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        m_nPid = fork();
        if (m_nPid == 0) {
            // A test run that is killed takes its service along.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execl(VH_SERVICE_EXE, VH_SERVICE_EXE, "--data", data.c_str(), "--listen", "127.0.0.1:0",
                  "--cert", cert.c_str(), "--key", key.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The first line tells the port: "vhService listening on https://127.0.0.1:N/".
        std::string sLine;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            sLine += c;
        close(fds[0]);
        const size_t nAt = sLine.rfind(':');
        if (nAt == std::string::npos)
            throw std::runtime_error("vhService did not start: '" + sLine + "'");
        m_nPort = std::stoi(sLine.substr(nAt + 1));
    }
    ~CServiceProcess()
    {
        kill(m_nPid, SIGTERM);
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
    }
    std::string Url() const { return "https://localhost:" + std::to_string(m_nPort) + "/"; }

private:
    pid_t m_nPid = -1;
    int m_nPort = 0;
};

inline void WritePem(const std::filesystem::path& p, EVP_PKEY* pKey, X509* pCert)
{
    FILE* f = std::fopen(p.c_str(), "w");
    const bool bOk =
        f && (pKey ? PEM_write_PrivateKey(f, pKey, nullptr, nullptr, 0, nullptr, nullptr)
                   : PEM_write_X509(f, pCert)) == 1;
    if (f)
        std::fclose(f);
    if (!bOk)
        throw std::runtime_error("cannot write " + p.string());
}

// Writes a server key and certificate for localhost (cert.pem, key.pem) and the authority
// that issued it (ca.pem, what the client is told to trust) into dir.
inline void WriteServiceTls(const std::filesystem::path& dir)
{
    const CTestAuthority oAuthority("vhService test authority");
    const STlsIdentity oServer = oAuthority.Issue("DNS:localhost,IP:127.0.0.1");
    WritePem(dir / "cert.pem", nullptr, oServer.pCert);
    WritePem(dir / "key.pem", oServer.pKey, nullptr);
    oAuthority.WritePem((dir / "ca.pem").string());
}

// A running service with a folder of its own (removed again at the end): data/ is its data
// folder, ca.pem the authority a client must trust.
class CServiceHost {
public:
    CServiceHost()
    {
        std::string sTempl = (std::filesystem::temp_directory_path() / "vh-host-XXXXXX").string();
        if (!mkdtemp(&sTempl[0]))
            throw std::runtime_error("mkdtemp");
        m_dir = sTempl;
        std::filesystem::create_directories(Data());
        WriteServiceTls(m_dir);
        m_pProcess =
            std::make_unique<CServiceProcess>(Data(), m_dir / "cert.pem", m_dir / "key.pem");
    }
    ~CServiceHost()
    {
        m_pProcess.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Url() const { return m_pProcess->Url(); }
    std::filesystem::path CaFile() const { return m_dir / "ca.pem"; }
    std::filesystem::path Data() const { return m_dir / "data"; }
    // The messages the service has mailed, whole, as its outbox holds them.
    std::vector<std::string> Outbox() const
    {
        std::vector<std::string> a;
        if (std::filesystem::exists(Data() / "outbox"))
            for (const auto& e : std::filesystem::directory_iterator(Data() / "outbox")) {
                std::ifstream in(e.path(), std::ios::binary);
                a.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
            }
        return a;
    }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<CServiceProcess> m_pProcess;
};

}  // namespace vhtest
