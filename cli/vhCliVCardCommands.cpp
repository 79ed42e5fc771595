/*
 * Moves contacts between a safe and vCard files. Each command makes its file path absolute with
 * AbsolutePath, opens the safe (which reads its password) before touching contacts, and prints one
 * JSON line. Export turns the listed contacts into text and writes it through an atomic file.
 * Import checks the category, reads the whole file and hands the text to the converter.
 */
#include "cli/vhCliVCardCommands.h"

#include <wx/filename.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliInput.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "store/vhAtomicFile.h"
#include "store/vhCategories.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhVCardFile.h"

namespace {
std::string AbsolutePath(const std::string& sPath)
{
    wxFileName oName(wxString::FromUTF8(sPath));
    // Resolved against the current directory, so the printed "file" is a full path.
    oName.MakeAbsolute();
    return oName.GetFullPath().ToStdString(wxConvUTF8);
}
}  // namespace

CvhCliVCardCommands::CvhCliVCardCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliVCardCommands::Export()
{
    // Options are checked before the safe is opened, so a usage error does not read a password.
    if (!m_oArgs.Has("out"))
        throw CvhCliError("export-vcard needs --out FILE", CvhCliError::kUsage);
    const std::string sVersion = m_oArgs.Value("vcard-version", "3.0");
    if (sVersion != "3.0" && sVersion != "4.0")
        throw CvhCliError("--vcard-version is 3.0 or 4.0", CvhCliError::kUsage);
    const std::string sOut = AbsolutePath(m_oArgs.Value("out"));
    const std::vector<std::string>& args = m_oArgs.Positional();
    // Positional argument 0 names the safe; every later one is a contact guid.
    const std::vector<std::string> guids(args.begin() + 1, args.end());

    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    int nCards = 0;
    const std::string sText = g_f_ContactsToVCard(guids, sVersion, false, &nCards);
    CvhAtomicFile oFile(wxString::FromUTF8(sOut));
    // Nothing replaces the target file until Commit.
    oFile.Write(sText.data(), sText.size());
    oFile.Commit();
    CvhCliJson().Add("file", sOut).AddNumber("contacts", nCards).Print();
}

void CvhCliVCardCommands::Import()
{
    const std::string sFile = AbsolutePath(m_oArgs.Arg(1));
    const std::string sKey = m_oArgs.Value("category");
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    if (!sKey.empty()) {
        const Strata::CTcpDataTreeItem* pCategory = FindCategoryIn(g_f_GetCategoryTree(), sKey);
        // The root key is refused even though the tree lookup finds it.
        if (!pCategory || sKey == g_szCategoryRootKey)
            throw CvhCliError("unknown category '" + sKey + "' (see: varnholt-cli categories)");
    }
    // Binary mode keeps the file's bytes and line endings exactly as stored.
    std::ifstream oIn(sFile, std::ios::binary);
    if (!oIn)
        throw CvhCliError("cannot read '" + sFile + "'");
    const std::string sText{std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>()};
    const int nImported = g_f_ContactsFromVCard(sText, sKey);
    CvhCliJson().Add("file", sFile).AddNumber("imported", nImported).Print();
}
