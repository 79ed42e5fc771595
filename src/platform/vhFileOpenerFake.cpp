/*
 * Test opener that records each requested path. It answers kDefault when built without a command;
 * otherwise it starts the command asynchronously with the path appended, and keeps the process id
 * of each program that started.
 */
#include "platform/vhFileOpenerFake.h"

#include <wx/process.h>
#include <wx/utils.h>

CvhFileOpenerFake::CvhFileOpenerFake(std::vector<std::string> vArgs) : m_vArgs(std::move(vArgs)) {}

CvhFileOpener::EResult CvhFileOpenerFake::Open(const wxString& sPath, wxProcess* pProcess)
{
    m_opened.push_back(sPath.ToStdString(wxConvUTF8));
    if (m_vArgs.empty())
        return EResult::kDefault;
    std::vector<wxString> vArgs;
    for (const std::string& s : m_vArgs)
        vArgs.push_back(wxString::FromUTF8(s));
    // The path goes last, as one argument of its own, after the given program and arguments.
    vArgs.push_back(sPath);
    std::vector<const wchar_t*> argv;
    for (const wxString& s : vArgs)
        argv.push_back(s.wc_str());
    argv.push_back(nullptr);
    const long nPid = wxExecute(argv.data(), wxEXEC_ASYNC, pProcess);
    if (nPid <= 0)
        return EResult::kFailed;
    m_pids.push_back(nPid);
    return EResult::kStarted;
}
