#pragma once
// One program started on an opened attachment. It knows the file it was given and the
// attachment it came from; when the program ends with success the file is taken back into
// the safe and the page that opened it is asked to reload (ID_qpATTACH_RELOAD).
#include <wx/event.h>
#include <wx/process.h>
#include <wx/weakref.h>

#include <string>

// The reload request: a written-back attachment; GetString() is the temporary file's path,
// which the page removes after reloading.
wxDECLARE_EVENT(qpEVT_ATTACH_RELOAD, wxCommandEvent);

class CqpAttachProcess : public wxProcess {
public:
    // pPage hears of the write-back (it may go before the program ends); sPath is the
    // temporary file, sGuid the attachment, sDbguid the safe it belongs to.
    CqpAttachProcess(wxEvtHandler* pPage, const std::string& sPath, const std::string& sGuid,
                     const std::string& sDbguid);

    // Starts the program registered for the file's extension without waiting. True when it
    // runs (the object then deletes itself when it ends) or the file went to the desktop's
    // default opening (the object is deleted at once: no write-back). False when nothing
    // could open it; the reason is in the error log and the object is the caller's to delete.
    bool Exec();

    // The program ended. With exit code 0, and the same safe still open, the file is read
    // back into the attachment and the page asked to reload and remove it; an unchanged
    // file is left alone. Any other exit code, and a file that cannot be read back, go to
    // the error log and leave the stored attachment and the temporary file as they were.
    // Deletes the object.
    void OnTerminate(int nPid, int nStatus) override;

    const std::string& GetPath() const { return m_sPath; }
    const std::string& GetGuid() const { return m_sGuid; }

private:
    wxWeakRef<wxEvtHandler> m_pPage;
    std::string m_sPath;
    std::string m_sGuid;
    std::string m_sDbguid;
};
