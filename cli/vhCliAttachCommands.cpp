/*
 * Runs the four attachment commands: each opens the safe named by the first argument through
 * CvhCliSafe with the shared input, calls one store function on the record or attachment guid in
 * the second argument, and prints the result as JSON. Paths given by the user are made absolute
 * first, so messages and output name the full path.
 */
#include "cli/vhCliAttachCommands.h"

#include <wx/filename.h>

#include <string>

#include "cli/vhCliArgs.h"
#include "cli/vhCliError.h"
#include "cli/vhCliJson.h"
#include "cli/vhCliSafe.h"
#include "store/vhAtomicFile.h"
#include "store/vhAttachments.h"
#include "store/vhRecords.h"
#include "strata/TcpDataTreeItem.h"

namespace {
// wxFileName::MakeAbsolute with no base resolves against the working directory, so "a.pdf" run in
// /tmp becomes /tmp/a.pdf.
std::string AbsolutePath(const std::string& sPath)
{
    wxFileName oName(wxString::FromUTF8(sPath));
    oName.MakeAbsolute();
    return oName.GetFullPath().ToStdString(wxConvUTF8);
}

// Loads the record only to learn that it exists; the loaded item is thrown away, and an unknown
// guid becomes a plain failure (exit 1) naming it.
void RequireRecord(const std::string& sGuid)
{
    Strata::CTcpDataTreeItem oRecord;
    if (!g_f_LoadRecord(sGuid, oRecord))
        throw CvhCliError("unknown record '" + sGuid + "'");
}
}  // namespace

CvhCliAttachCommands::CvhCliAttachCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliAttachCommands::Attach()
{
    // The file is checked before the safe is opened, so a wrong path fails before any safe work is
    // done.
    const std::string sFile = AbsolutePath(m_oArgs.Arg(2));
    if (!wxFileName::FileExists(wxString::FromUTF8(sFile)))
        throw CvhCliError("no such file '" + sFile + "'");
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    RequireRecord(m_oArgs.Arg(1));
    // Without --title the title passed is empty, the default of Value.
    const std::string sGuid = g_f_AttachFile(m_oArgs.Arg(1), sFile, m_oArgs.Value("title"));
    CvhCliJson().Add("guid", sGuid).Print();
}

void CvhCliAttachCommands::Attachments()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    RequireRecord(m_oArgs.Arg(1));
    // One JSON object per line for each attachment; a record without attachments prints nothing.
    // The title field comes from sHeader.
    for (const SvhAttachment& a : g_f_ListAttachments(m_oArgs.Arg(1))) {
        CvhCliJson()
            .Add("guid", a.sGuid)
            .Add("title", a.sHeader)
            .Add("ext", a.sExt)
            .AddNumber("size", a.nSize)
            .Add("last_update", a.sLastUpdate)
            .Print();
    }
}

void CvhCliAttachCommands::GetAttachment()
{
    // A usage error (exit 2), so the command's usage follows the message.
    if (!m_oArgs.Has("out"))
        throw CvhCliError("get-attachment needs --out FILE", CvhCliError::kUsage);
    const std::string sOut = AbsolutePath(m_oArgs.Value("out"));
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    // The whole attachment is held in memory before the output file is opened.
    const std::string sData = g_f_AttachmentData(m_oArgs.Arg(1));
    // A failed write leaves the file that was there before.
    CvhAtomicFile oFile(wxString::FromUTF8(sOut));
    oFile.Write(sData.data(), sData.size());
    // Commit comes only after the full write.
    oFile.Commit();
    CvhCliJson()
        .Add("guid", m_oArgs.Arg(1))
        .Add("file", sOut)
        .AddNumber("size", static_cast<int64_t>(sData.size()))
        .Print();
}

void CvhCliAttachCommands::Detach()
{
    CvhCliSafe oSafe(m_oArgs.Arg(0));
    oSafe.Open(m_oInput);
    g_f_DeleteAttachment(m_oArgs.Arg(1));
    CvhCliJson().Add("deleted", m_oArgs.Arg(1)).Print();
}
