/*
 * Moves records between an open safe and a row file. Export opens the safe and reads the file's
 * password. It builds a container of the named records with g_f_MakeRowContainer and checks that
 * every named guid came back before anything is written. Import opens the safe, checks the target
 * category, reads the file and asks for its password through a callback, then merges the container
 * into the safe. Paths are made absolute before the safe is opened. Each command prints one JSON
 * summary.
 */
#include "cli/vhCliRowFileCommands.h"

#include <wx/filename.h>

#include <set>
#include <string>
#include <vector>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "platform/vhOsProcess.h"
#include "store/vhCategories.h"
#include "store/vhRowContainer.h"
#include "store/vhRowFile.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
// A path as the user gave it, taken relative to the working directory.
std::string AbsolutePath(const std::string& sPath)
{
    wxFileName oName(wxString::FromUTF8(sPath));
    oName.MakeAbsolute();
    return oName.GetFullPath().ToStdString(wxConvUTF8);
}

// Counts the "Row" children of one table in the container; a missing table counts 0.
int Count(const CTcpDataTreeItem& oContainer, const char* szTable)
{
    const CTcpDataTreeItem* p = oContainer.FindChild(szTable);
    return p ? p->CountChilds("Row") : 0;
}
}  // namespace

CvhCliRowFileCommands::CvhCliRowFileCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliRowFileCommands::Export()
{
    if (!m_oArgs.Has("out"))
        throw CvhCliError("export needs --out FILE", CvhCliError::kUsage);
    const std::string sOut = AbsolutePath(m_oArgs.Value("out"));
    const std::vector<std::string>& args = m_oArgs.Positional();
    // Every positional argument after the safe is a guid to export.
    const std::vector<std::string> guids(args.begin() + 1, args.end());

    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    std::string sPassword =
        m_oInput.ReadNewPassword("Password for the file (empty for none): ",
                                 "the row file's password (an empty line for none)");
    // The row file's password is wiped however the command ends.
    CvhWipeOnExit oWipe(sPassword);

    CTcpDataTreeItem oContainer;
    g_f_MakeRowContainer(guids, oContainer);
    std::set<std::string> found;
    // Collects the guids the container actually holds, so a guid the safe lacks is caught before
    // the file is written.
    for (const CTcpDataTreeItem* p = oContainer.FindChild("vh_row")->FindChild("Row"); p;
         p = p->FindNext("Row"))
        found.insert(p->GetChildText("guid"));
    for (const std::string& sGuid : guids)
        if (!found.count(sGuid))
            throw CvhCliError("unknown record '" + sGuid + "'");

    g_f_WriteRowFile(wxString::FromUTF8(sOut), oContainer, sPassword);
    CvhCliJson()
        .Add("file", sOut)
        .AddNumber("records", Count(oContainer, "vh_row"))
        .AddNumber("attachments", Count(oContainer, "vh_attach"))
        .AddBool("password", sPassword.find_first_not_of(" \t\r\n") != std::string::npos)
        .Print();
}

void CvhCliRowFileCommands::Import()
{
    const std::string sFile = AbsolutePath(m_oArgs.Arg(1));
    const std::string sKey = m_oArgs.Value("category");
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // An empty key means no extra category. The root key is refused even though FindCategoryIn
    // finds it.
    if (!sKey.empty()) {
        const CTcpDataTreeItem* pCategory = FindCategoryIn(g_f_GetCategoryTree(), sKey);
        if (!pCategory || sKey == g_szCategoryRootKey)
            throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
    }

    CTcpDataTreeItem oContainer;
    // The callback reads the password from input each time it is called and always answers true.
    const auto fnAsk = [this](std::string& sPassword) {
        sPassword = m_oInput.ReadPassword("Password of the file: ", "the row file's password");
        return true;
    };
    g_f_ReadRowFile(wxString::FromUTF8(sFile), fnAsk, oContainer);
    const int nImported = g_f_ImportRowContainer(oContainer, sKey, true);
    CvhCliJson()
        .Add("file", sFile)
        .AddNumber("imported", nImported)
        .AddNumber("attachments", Count(oContainer, "vh_attach"))
        .Print();
}
