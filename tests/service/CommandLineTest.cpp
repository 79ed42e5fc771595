// How vhService is started: --help, and what it refuses before it listens.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../store/StoreFixture.h"

namespace vhtest {
namespace {

// Exit code and the combined stdout and stderr of one run of the service executable.
struct SRun {
    int nExit;
    std::string sOutput;
};

SRun RunService(const std::string& sArgs)
{
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "vh-service-cli.txt";
    // Output goes to one fixed temp file, so two runs must not overlap. The arguments are added
    // unquoted and split by the shell.
    const int rc =
        std::system(("'" VH_SERVICE_EXE "' " + sArgs + " > '" + out.string() + "' 2>&1").c_str());
    // -1 when the process did not exit normally, for example when a signal ended it.
    SRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out)};
    std::filesystem::remove(out);
    return r;
}

TEST(ServiceCommandLineTest, HelpAndRefusals)
{
    // "bad" holds a non-numeric max_rows. "unknown" holds a comment and a valid listen line before
    // the unknown key speed, so only speed is refused.
    const std::filesystem::path dir = MakeTempDir("vh-service-cli-");
    WriteFile(dir / "bad" / "service.ini", "max_rows = many\n");
    WriteFile(dir / "unknown" / "service.ini", "# comment\nlisten = 127.0.0.1:1\nspeed = 3\n");
    const std::string d = dir.string();
    struct {
        std::string sArgs;
        int nExit;
        // Exit 2 is for usage and settings errors, and exit 1 is for a certificate that cannot be
        // loaded. The cases with --cert c --key k fail on settings first, so settings are checked
        // before the certificate files.
        const char* szSays;
    } const cases[] = {
        {"--help", 0, "Usage: vhService --data DIR"},
        {"", 2, "--data DIR is required"},
        {"--data", 2, "--data needs a value"},
        {"--data " + d + " --port 3", 2, "unknown option '--port'"},
        {"--data " + d + "/bad --cert c --key k", 2, "max_rows: 'many' is not a number"},
        {"--data " + d + "/unknown --cert c --key k", 2, "unknown setting 'speed'"},
        {"--data " + d + " --listen nowhere --cert c --key k", 2, "not HOST:PORT"},
        {"--data " + d, 2, "--cert FILE and --key FILE are required"},
        {"--data " + d + " --cert " + d + "/none.pem --key " + d + "/none.pem", 1,
         "Can not use the certificate"},
    };
    for (const auto& c : cases) {
        const SRun r = RunService(c.sArgs);
        EXPECT_EQ(c.nExit, r.nExit) << c.sArgs << "\n" << r.sOutput;
        EXPECT_NE(std::string::npos, r.sOutput.find(c.szSays)) << c.sArgs << "\n" << r.sOutput;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vhtest
