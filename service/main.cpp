// vhService: the self-hostable web service of Varnholt. Started with its data folder, the
// address to listen on and a certificate; answers until it gets SIGINT or SIGTERM.
#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "platform/vhOsFiles.h"
#include "platform/vhOsProcess.h"
#include "service/vhReleaseSigner.h"
#include "service/vhService.h"
#include "service/vhServiceConfig.h"

namespace {
std::atomic<bool> g_bStop{false};

extern "C" void OnSignal(int)
{
    g_bStop = true;
}
}  // namespace

int main(int argc, char** argv)
{
    SvhServiceConfig oConfig;
    try {
        if (!g_f_ServiceParseArgs(std::vector<std::string>(argv + 1, argv + argc), &oConfig)) {
            std::cout << g_f_ServiceUsage();
            return 0;
        }
        if (!oConfig.bMakeReleaseKey && (oConfig.sCertFile.empty() || oConfig.sKeyFile.empty()))
            throw std::invalid_argument("--cert FILE and --key FILE are required");
    } catch (const std::exception& e) {
        std::cerr << "vhService: " << e.what() << "\n\n" << g_f_ServiceUsage();
        return 2;
    }

    wxInitializer oInit;
    if (!oInit.IsOk()) {
        std::cerr << "vhService: the toolkit could not be initialised\n";
        return 1;
    }
    wxLog::DisableTimestamp();
    // Safe files, accounts and mail are the users' business only; passwords pass through
    // memory and must not reach a core file.
    g_f_OsOwnerOnlyFiles();
    g_f_OsNoCoreDumps();

    if (oConfig.bMakeReleaseKey) {
        try {
            const std::string sPublic = CvhReleaseSigner::MakeKey(oConfig.sReleaseKeyFile);
            std::cout << "Release key written to " << oConfig.sReleaseKeyFile << "\n"
                      << "UpdatePublicKey = " << sPublic << std::endl;
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "vhService: " << e.what() << "\n";
            return 1;
        }
    }

    try {
        CvhService oService(oConfig);
        const int nPort = oService.Bind();
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::thread oWatch([&oService] {
            while (!g_bStop)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            oService.Stop();
        });
        std::cout << "vhService listening on https://" << oConfig.sHost << ":" << nPort << "/"
                  << std::endl;
        const bool bOk = oService.Run();
        g_bStop = true;
        oWatch.join();
        return bOk ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "vhService: " << e.what() << "\n";
        return 1;
    }
}
