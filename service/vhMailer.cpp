/*
 * Builds one plain-text message per Send and writes it into the outbox as a file named by UTC time
 * plus a random id. It then feeds that file to the configured shell command, if one is set. The
 * mutex serialises the file write and the command, so messages go out one at a time.
 */
#include "service/vhMailer.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "store/vhAtomicFile.h"
#include "strata/TextUtil.h"

CvhMailer::CvhMailer(const std::string& sOutbox, const std::string& sCommand)
    : m_sOutbox(sOutbox), m_sCommand(sCommand)
{
    const wxString s = wxString::FromUTF8(sOutbox);
    if (!wxFileName::DirExists(s))
        wxFileName::Mkdir(s, 0700, wxPATH_MKDIR_FULL);
}

bool CvhMailer::Send(const std::vector<std::string>& aTo, const std::string& sSubject,
                     const std::string& sBody)
{
    std::string sTo;
    for (const std::string& s : aTo) {
        // An address holding a comma or a line break could add recipients or header lines. One bad
        // address refuses the whole message.
        if (!Strata::IsValidEmail(s) || s.find_first_of("\r\n,") != std::string::npos)
            return false;
        sTo += (sTo.empty() ? "" : ", ") + s;
    }
    if (sTo.empty())
        return false;
    const wxDateTime oNow = wxDateTime::UNow();
    const std::string sMessage =
        "To: " + sTo + "\r\nSubject: " + sSubject +
        "\r\nDate: " + oNow.Format("%a, %d %b %Y %H:%M:%S +0000", wxDateTime::UTC).ToStdString() +
        "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + sBody + "\r\n";

    std::lock_guard<std::mutex> oLock(m_oLock);
    const std::string sName = oNow.Format("%Y%m%d-%H%M%S", wxDateTime::UTC).ToStdString() + "-" +
                              Strata::MakeId(8) + ".eml";
    const wxString sPath = wxString::FromUTF8(m_sOutbox + "/" + sName);
    try {
        CvhAtomicFile::WriteAll(sPath, sMessage);
    } catch (const std::exception&) {
        return false;
    }
    if (m_sCommand.empty())
        return true;
    // The command's outcome is the result, so a file that was written but whose command fails
    // still yields false.
    return wxShell(wxString::FromUTF8(m_sCommand) + " < '" + sPath + "'");
}
