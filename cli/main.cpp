// varnholt-cli: the command-line companion of Varnholt. It works on the safes of a program
// folder through the same store code as the desktop program.
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/vhCliArgs.h"
#include "cli/vhCliCommands.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliNotify.h"
#include "platform/vhUsbDrives.h"
#include "store/vhBackup.h"
#include "store/vhGlobals.h"
#include "store/vhSafe.h"

namespace {
wxString ExecutableDir()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

// The language files come with the program; a --home folder made for scripts may have
// none, and the texts are then taken from beside the executable.
void FindLanguageFiles()
{
    const wxString sFile = "/" + g_pGlobals->m_sLang + ".txt";
    if (wxFileName::FileExists(g_pGlobals->m_sLangDir + sFile))
        return;
    const wxString sOwn = ExecutableDir() + "/lang";
    if (wxFileName::FileExists(sOwn + sFile))
        g_pGlobals->m_sLangDir = sOwn;
}

// Gives an option of options.ini another value for this run only: the file keeps what it
// had, also when the run fails.
class COptionForRun {
public:
    COptionForRun(const CvhCliArgs& oArgs, const char* szArg, const wxString& sKey) : m_sKey(sKey)
    {
        if (!oArgs.Has(szArg))
            return;
        wxFileConfig& o = *g_pGlobals->m_pOptions;
        m_bSet = true;
        m_bHad = o.Read(sKey, &m_sOld);
        o.Write(sKey, wxString::FromUTF8(oArgs.Value(szArg)));
    }
    ~COptionForRun()
    {
        if (!m_bSet || !g_pGlobals)
            return;
        wxFileConfig& o = *g_pGlobals->m_pOptions;
        if (m_bHad)
            o.Write(m_sKey, m_sOld);
        else
            o.DeleteEntry(m_sKey, false);
    }

private:
    wxString m_sKey;
    wxString m_sOld;
    bool m_bSet = false;
    bool m_bHad = false;
};

int Fail(const CvhCliError& e, const std::string& sCommand)
{
    g_f_CliNote(*e.what() ? e.what() : "failed (no reason given)");
    if (e.IsUsage())
        std::cerr << CvhCliArgs::Usage(sCommand);
    return e.ExitCode();
}
}  // namespace

int main(int argc, char** argv)
{
    CvhCliArgs oArgs;
    try {
        oArgs.Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const CvhCliError& e) {
        return Fail(e, oArgs.Command());
    }
    if (oArgs.WantsHelp()) {
        std::cout << CvhCliArgs::Usage(oArgs.Command());
        return 0;
    }
    if (oArgs.WantsVersion()) {
        std::cout << "varnholt-cli " << VH_VERSION << "\n";
        return 0;
    }

    wxInitializer oInit;
    if (!oInit.IsOk()) {
        g_f_CliNote("the toolkit could not be initialised");
        return CvhCliError::kFailed;
    }
    wxLog::DisableTimestamp();
    // A folder that is not there is a typing error, not the wish for a new, empty program
    // folder in which every safe would seem to be missing.
    const wxString sHome =
        oArgs.Home().empty() ? ExecutableDir() : wxString::FromUTF8(oArgs.Home());
    if (!oArgs.Home().empty() && !wxFileName::DirExists(sHome))
        return Fail(CvhCliError("--home '" + oArgs.Home() + "' is not an existing folder",
                                CvhCliError::kUsage),
                    oArgs.Command());
    g_f_InitGlobalsAt("Varnholt", sHome);
    FindLanguageFiles();
    g_f_CliInstallNotifier();
    // Backups on a flash drive keep their older copies, as the desktop's do.
    g_f_KeepDuplicatesIn = g_f_IsOnRemovableMedia;

    int nExit = 0;
    try {
        const COptionForRun oService(oArgs, "service", "WebServiceUrl");
        const COptionForRun oCaFile(oArgs, "ca-file", "CaFile");
        CvhCliInput oInput;
        CvhCliCommands(oArgs, oInput).Run();
    } catch (const CvhCliError& e) {
        nExit = Fail(e, oArgs.Command());
    } catch (const std::exception& e) {
        // Every failure has its line, also one that came without a text.
        g_f_CliNote(*e.what() ? e.what() : "failed (no reason given)");
        nExit = CvhCliError::kFailed;
    } catch (...) {
        g_f_CliNote("unknown error");
        nExit = CvhCliError::kFailed;
    }
    std::cout.flush();
    g_f_CloseSafe();
    g_f_FreeGlobals();
    return nExit;
}
