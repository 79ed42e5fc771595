// vhUpdater: puts a downloaded main program in place and starts it. Varnholt writes the
// new program file into its update folder, starts this program from there with its own
// process id and closes. The updater waits for it to end, copies the new file to a
// temporary file beside the installed one and renames that over the installed file, so
// the installed program is at every moment either the old one or the new one, whole. The
// old file stays as Varnholt.old until the new program has started.
//
// Usage: update/vhUpdater [PID]     exit code 1 when a file check fails, 0 otherwise;
// every report goes to standard output (the console is hidden when Varnholt starts it).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "vhUpdaterOs.h"

namespace {
#ifdef _WIN32
const char* const kNewFile = "Varnholt.exe";
const char* const kOldFile = "..\\Varnholt.exe";
const char* const kPartFile = "..\\Varnholt.exe.new";
const char* const kKeptFile = "..\\Varnholt.exe.old";
#else
const char* const kNewFile = "Varnholt";
const char* const kOldFile = "../Varnholt";
const char* const kPartFile = "../Varnholt.new";
const char* const kKeptFile = "../Varnholt.old";
#endif
// How long the program that started us may take to close.
const int kWaitSeconds = 30;
const size_t kBlock = 512;

// The folder part of the updater's own path ("" when it has none).
std::string FolderOf(const std::string& sPath)
{
    const size_t n = sPath.find_last_of("/\\");
    return n == std::string::npos ? std::string() : sPath.substr(0, n + 1);
}

// Copies the open new file into kPartFile in blocks; false (the part file removed) when
// it cannot be written whole.
bool CopyToPart(FILE* pNew)
{
    FILE* pOut = std::fopen(kPartFile, "wb");
    if (!pOut)
        return false;
    char buf[kBlock];
    long long nCopied = 0;
    bool bOk = true;
    size_t n;
    while (bOk && (n = std::fread(buf, 1, sizeof buf, pNew)) > 0) {
        bOk = std::fwrite(buf, 1, n, pOut) == n;
        nCopied += static_cast<long long>(n);
    }
    bOk = bOk && !std::ferror(pNew);
    bOk = bOk && std::fflush(pOut) == 0 && std::ftell(pOut) == nCopied;
    bOk = std::fclose(pOut) == 0 && bOk;
    bOk = bOk && g_f_UpdOs_SyncFile(kPartFile);
    if (!bOk)
        g_f_UpdOs_RemoveFile(kPartFile);
    return bOk;
}

int Run(int argc, char** argv)
{
    std::cout << "Start vhUpdater..\n" << std::flush;
    const std::string sFolder = argc > 0 && argv[0] ? FolderOf(argv[0]) : std::string();
    if (!sFolder.empty())
        g_f_UpdOs_ChangeDir(sFolder);

    if (argc > 1) {
        const long nPid = std::strtol(argv[1], nullptr, 10);
        if (nPid > 0 && !g_f_UpdOs_WaitForExit(nPid, kWaitSeconds)) {
            std::cout << "!program still running (" << nPid << ")\n";
            return 1;
        }
    }

    FILE* pNew = std::fopen(kNewFile, "rb");
    if (!pNew) {
        std::cout << "!open new file '" << kNewFile << "'\n";
        return 1;
    }
    FILE* pOld = std::fopen(kOldFile, "rb");
    if (!pOld) {
        std::fclose(pNew);
        std::cout << "!open old file '" << kOldFile << "'\n";
        return 1;
    }
    std::fclose(pOld);

    const bool bCopied = CopyToPart(pNew);
    std::fclose(pNew);
    if (!bCopied) {
        std::cout << "!write file '" << kPartFile << "'\n";
        return 1;
    }
    g_f_UpdOs_CopyMode(kOldFile, kPartFile);
    if (!g_f_UpdOs_KeepOld(kOldFile, kKeptFile) || !g_f_UpdOs_ReplaceFile(kPartFile, kOldFile)) {
        g_f_UpdOs_RemoveFile(kPartFile);
        std::cout << "!replace file '" << kOldFile << "'\n";
        return 1;
    }
    std::cout << "Installed '" << kOldFile << "'\n" << std::flush;

    if (g_f_UpdOs_StartProgram(kOldFile)) {
        g_f_UpdOs_RemoveFile(kKeptFile);
        return 0;
    }
    // The new program does not start: the old one goes back in its place.
    std::cout << "!start '" << kOldFile << "', the old program is put back\n";
    g_f_UpdOs_ReplaceFile(kKeptFile, kOldFile);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cout << "Ex: " << (*e.what() ? e.what() : "unknown") << "\n";
    } catch (...) {
        std::cout << "Ex: unknown\n";
    }
    return 1;
}
