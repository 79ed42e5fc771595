#pragma once
// The version dialog: asks the service for the published version as soon as it is up,
// says whether it is newer than this program, and with the install button downloads the
// new program file (checked against the release key), starts the updater and ends with
// wxID_OK, upon which the caller closes the main window so that the updater can replace
// the program. Every failure is told in the dialog's status line; the program keeps
// running.
#include <wx/timer.h>

#include <functional>

#include "ui/vhDialog.h"

class wxGauge;
class wxStaticText;

class CvhDlgCheckVersion : public CvhDialog {
public:
    explicit CvhDlgCheckVersion(wxWindow* pParent);
    ~CvhDlgCheckVersion() override;

    // Starts the updater once the new file is in place; true when it runs. By default
    // update/vhUpdater of the program folder, told to wait for this process. Tests put
    // their own here (an empty function restores the default).
    using FnStartUpdater = std::function<bool()>;
    static void SetStartUpdater(FnStartUpdater fn);

    // Whether a version dialog is open (the background check opens none then).
    static bool IsOpen();

private:
    void CheckVersion();
    void OnInstall(wxCommandEvent& event);
    // The status line: plain text, or a failure in red.
    void ShowStatus(const wxString& sText);
    void ShowFailure(const wxString& sText);
    void ShowInstall(bool bShow);

    wxStaticText* m_pStatus = nullptr;
    wxGauge* m_pGauge = nullptr;
    wxButton* m_pInstall = nullptr;
    wxTimer m_oTimer;
};
