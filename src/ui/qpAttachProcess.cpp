/*
 * Starts the desktop's program for an attachment's temporary file and, when that program exits,
 * writes the file back into the attachment of the safe it came from. A write-back is announced to
 * the page by a queued event. When the page is gone, the temporary file is removed here instead.
 */
#include "ui/qpAttachProcess.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <exception>

#include "platform/vhFileOpener.h"
#include "store/vhAttachments.h"
#include "store/vhRowContainer.h"
#include "ui/vhIds.h"

wxDEFINE_EVENT(qpEVT_ATTACH_RELOAD, wxCommandEvent);

CqpAttachProcess::CqpAttachProcess(wxEvtHandler* pPage, const std::string& sPath,
                                   const std::string& sGuid, const std::string& sDbguid)
    : m_pPage(pPage), m_sPath(sPath), m_sGuid(sGuid), m_sDbguid(sDbguid)
{
}

bool CqpAttachProcess::Exec()
{
    const wxString sPath = wxString::FromUTF8(m_sPath);
    switch (CvhFileOpener::Get().Open(sPath, this)) {
        case CvhFileOpener::EResult::kStarted:
            return true;
        case CvhFileOpener::EResult::kDefault:
            delete this;
            return true;
        case CvhFileOpener::EResult::kNoCommand: {
            // The last dot gives the extension: a path ending in report.pdf logs "pdf", and a path
            // without a dot logs an empty text.
            const int nDot = sPath.Find('.', true);
            wxLogError("Impossible to determine the file type for extension '%s'",
                       nDot == wxNOT_FOUND ? wxString() : sPath.Mid(nDot + 1));
            return false;
        }
        case CvhFileOpener::EResult::kFailed:
            // Falls out of the switch to the general open error below.
            break;
    }
    wxLogError("Cannot open file '%s'.", sPath);
    return false;
}

void CqpAttachProcess::OnTerminate(int /*nPid*/, int nStatus)
{
    if (nStatus != 0)
        wxLogError("'%s' was closed with the error code %d: the attachment was not changed.",
                   wxString::FromUTF8(m_sPath), nStatus);
    // Another safe may be open by now: it does not have this attachment.
    const bool bSafeOpen = !m_sDbguid.empty() && g_f_OpenSafeDbguid() == m_sDbguid;
    if (nStatus == 0 && !bSafeOpen)
        wxLogError("'%s' was not taken back: its safe is no longer open.",
                   wxString::FromUTF8(m_sPath));
    if (nStatus == 0 && bSafeOpen) {
        bool bDone = false;
        try {
            // An unchanged file stays: the program may have handed it to an instance of
            // itself that still has it open. The folder is emptied when the program closes.
            bDone = g_f_WriteBackAttachment(m_sGuid, m_sPath);
        } catch (const std::exception& e) {
            wxLogError("%s", wxString::FromUTF8(e.what()));
        }
        if (bDone) {
            // m_pPage is a weak reference that becomes null once the page is destroyed. The event
            // is queued rather than handled at once, so the page reloads after this handler has
            // returned.
            if (m_pPage) {
                wxCommandEvent evt(qpEVT_ATTACH_RELOAD, ID_qpATTACH_RELOAD);
                evt.SetString(wxString::FromUTF8(m_sPath));
                m_pPage->AddPendingEvent(evt);
            } else {
                // With no page left to reload and remove the file, it is removed here.
                wxRemoveFile(wxString::FromUTF8(m_sPath));
            }
        }
    }
    // Runs last on every path; no member may be used after it.
    delete this;
}
