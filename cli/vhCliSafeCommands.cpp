/*
 * Runs the commands that act on whole safes. Safes lists the registry. Create makes a new safe
 * from the template, and Passwd reopens a safe to change its password and hint. Backup and
 * RestoreBackup write and read backup files. Dump prints a safe file through g_f_CliDump without
 * opening it. Check runs the store's integrity checks. Commands that need an open safe get it from
 * CvhCliSafe, which closes it when they return. Answers are printed as JSON lines; notes and
 * failures go through g_f_CliNote and CvhCliError.
 */
#include "cli/vhCliSafeCommands.h"

#include <wx/filename.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/vhCliArgs.h"
#include "cli/vhCliDump.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliNotify.h"
#include "cli/vhCliSafe.h"
#include "platform/vhOsProcess.h"
#include "store/vhBackup.h"
#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeIntegrity.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// A path as the user gave it, taken relative to the working directory.
wxString AbsolutePath(const std::string& sPath)
{
    wxFileName oName(wxString::FromUTF8(sPath));
    oName.MakeAbsolute();
    return oName.GetFullPath();
}

}  // namespace

CvhCliSafeCommands::CvhCliSafeCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliSafeCommands::Safes()
{
    CTcpDataTreeItem oSafes;
    oSafes.SetName("Safes");
    int nSelected = 0;
    std::vector<std::string> vSkipped;
    // vSkipped collects the entries the list loader passed over; each one becomes a note after the
    // list is printed.
    g_f_LoadSafeList(&oSafes, "", &nSelected, &vSkipped);
    for (const CTcpDataTreeItem* p = oSafes.GetFirstChild(); p; p = p->GetNext()) {
        CvhCliJson()
            .Add("dbguid", p->GetChildText("dbguid"))
            .Add("name", p->GetChildText("name"))
            .Add("owner", p->GetChildText("owner"))
            .Add("file", Utf8(g_pGlobals->m_sSafesDir) + "/" + p->GetName())
            .Print();
    }
    for (const std::string& s : vSkipped)
        g_f_CliNote("passed over " + s);
}

void CvhCliSafeCommands::Create()
{
    SvhSafeFields oFields;
    oFields.sName = m_oArgs.Value("name");
    oFields.sOwner = m_oArgs.Value("owner");
    oFields.sEmail = m_oArgs.Value("email");
    oFields.sEmail2 = m_oArgs.Value("email2");
    oFields.sHint = m_oArgs.Value("hint");
    oFields.sPassword = m_oInput.ReadNewPassword("Password for the new safe: ", "password");
    CvhWipeOnExit oWipe(oFields.sPassword);
    // The fields and the password are checked before the template is looked for.
    if (const SvhFieldProblem oProblem = g_f_CheckNewSafeFields(oFields))
        throw CvhCliError(oProblem.sMessage);
    // CreateSafe needs the template empty1.base in the base folder. Its absence is reported by
    // path before any safe is made.
    const wxString sTemplate = g_pGlobals->m_sBaseDir + "/empty1.base";
    if (!wxFileName::FileExists(sTemplate))
        throw CvhCliError("can't create a safe: the template safe '" + Utf8(sTemplate) +
                          "' is missing");
    std::string sDbguid;
    try {
        sDbguid = CreateSafe(oFields.sName, oFields.sOwner, oFields.sEmail, oFields.sEmail2,
                             oFields.sPassword, oFields.sHint);
    } catch (...) {
        g_f_CloseSafe();
        throw;
    }
    // Like a safe made by the wizard, it is opened afterwards with its password.
    g_f_CloseSafe();
    CvhCliJson().Add("dbguid", sDbguid).Print();
}

void CvhCliSafeCommands::Passwd()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    // The safe must open with its current password before the new one is read.
    oSafe.Open(m_oInput, "Current password");
    std::string sPassword = m_oInput.ReadNewPassword("New password: ", "new password");
    CvhWipeOnExit oWipe(sPassword);
    std::string sHint = m_oInput.ReadLine("Password hint: ", "password hint");
    // The new password and the hint are checked together; ChangePassword runs only when both pass.
    if (const SvhFieldProblem oProblem = g_f_CheckNewPassword(sPassword, sHint))
        throw CvhCliError(oProblem.sMessage);
    ChangePassword(sPassword, sHint);
    g_f_CliNote("the password of " + g_f_SafeTitle(oSafe.Info()) + " was changed");
}

void CvhCliSafeCommands::Backup()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // Without --out an empty path is passed. The printed file is the path g_f_MakeBackup returns.
    const wxString sOut = m_oArgs.Has("out") ? AbsolutePath(m_oArgs.Value("out")) : wxString();
    CvhCliJson().Add("file", Utf8(g_f_MakeBackup(sOut))).Print();
}

void CvhCliSafeCommands::RestoreBackup()
{
    const wxString sPath = AbsolutePath(m_oArgs.Arg(0));
    if (!wxFileName::FileExists(sPath))
        throw CvhCliError("no such file '" + Utf8(sPath) + "'");
    // The backup names its safe's dbguid. The safe counts as present when either its info file or
    // its database file exists.
    const std::string sDbguid = g_f_BackupSafeId(sPath);
    const bool bPresent = wxFileName::FileExists(g_f_SafeInfoPath(sDbguid)) ||
                          wxFileName::FileExists(g_f_SafeDbPath(sDbguid));
    // A script that restores the wrong file must not lose a safe: replacing one is asked
    // for, and even then the replaced safe is kept in a backup of its own first.
    wxString sReplaced;
    if (bPresent) {
        if (!m_oArgs.Has("replace"))
            throw CvhCliError("the safe " + sDbguid +
                              " is present; give --replace to replace it (it is backed up first)");
        // The present safe is backed up before g_f_RestoreBackup runs.
        sReplaced = g_f_BackupStoredSafe(sDbguid);
        g_f_CliNote("the present safe was backed up to '" + Utf8(sReplaced) + "'");
    }
    CvhCliJson o;
    o.Add("dbguid", g_f_RestoreBackup(sPath));
    // "replaced_backup" appears only when a safe was replaced.
    if (bPresent)
        o.Add("replaced_backup", Utf8(sReplaced));
    o.Print();
}

void CvhCliSafeCommands::Dump()
{
    // Dump opens no safe and reads no password. The key defaults to g_f_SafeInfoKey() unless --key
    // is given.
    g_f_CliDump(Utf8(AbsolutePath(m_oArgs.Arg(0))), m_oArgs.Value("key", g_f_SafeInfoKey()),
                std::cout);
}

void CvhCliSafeCommands::Check()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    const SvhSafeCheck oCheck = CheckSafe();
    // Prints one JSON object per problem; "guid" is left out when the problem has none.
    for (const SvhSafeProblem& p : oCheck.vProblems) {
        CvhCliJson o;
        o.Add("check", p.sCheck);
        if (!p.sGuid.empty())
            o.Add("guid", p.sGuid);
        o.Add("message", p.sMessage).Print();
    }
    const size_t nProblems = oCheck.vProblems.size();
    // Any problem fails the command after every problem is printed. One problem reads "1 problem
    // found in ...", three read "3 problems found in ...".
    if (nProblems > 0)
        throw CvhCliError(std::to_string(nProblems) + (nProblems == 1 ? " problem" : " problems") +
                          " found in " + g_f_SafeTitle(oSafe.Info()));
    g_f_CliNote("no problems found in " + g_f_SafeTitle(oSafe.Info()) + " (" +
                std::to_string(oCheck.nRecords) + " records, " +
                std::to_string(oCheck.nHistoryEntries) + " history entries)");
}
