#include "platform/vhFileOpenerDesktop.h"

#include <wx/mimetype.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <memory>

CvhFileOpener::EResult CvhFileOpenerDesktop::Open(const wxString& sPath, wxProcess* pProcess)
{
    const int nDot = sPath.Find('.', true);
    const wxString sExt = nDot == wxNOT_FOUND ? wxString() : sPath.Mid(nDot + 1);
    std::unique_ptr<wxFileType> pType(
        sExt.empty() ? nullptr : wxTheMimeTypesManager->GetFileTypeFromExtension(sExt));
    if (!pType)
        return wxLaunchDefaultApplication(sPath) ? EResult::kDefault : EResult::kFailed;

    wxString sMime;
    pType->GetMimeType(&sMime);
    // The registry puts the path into the command quoted, and the command is split into
    // arguments without a shell.
    wxString sCommand;
    if (!pType->GetOpenCommand(&sCommand, wxFileType::MessageParameters(sPath, sMime)) ||
        sCommand.empty())
        return EResult::kNoCommand;
    return wxExecute(sCommand, wxEXEC_ASYNC, pProcess) > 0 ? EResult::kStarted : EResult::kFailed;
}
