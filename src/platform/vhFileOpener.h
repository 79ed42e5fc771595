#pragma once
// Opening a file in the program the desktop has registered for its kind, without waiting
// for it, so that the caller can take the file back when that program ends.
#include <wx/string.h>

#include <memory>

class wxProcess;

class CvhFileOpener {
public:
    enum class EResult {
        kStarted,    // the registered program runs; pProcess hears of its end
        kDefault,    // handed to the desktop's default opening: no end will be heard of
        kNoCommand,  // the kind is known but names no program to open it with
        kFailed,     // nothing could be started
    };

    virtual ~CvhFileOpener() = default;
    // Opens sPath, whose kind is told by its extension (the text after the last "."). With
    // kStarted, pProcess (which must outlive the program unless it detaches itself, as
    // wxProcess does when deleted) receives the program's end with its exit code; with any
    // other result it is not used.
    virtual EResult Open(const wxString& sPath, wxProcess* pProcess) = 0;

    // The opener the program uses: the desktop's own unless one was installed.
    static CvhFileOpener& Get();
    // Installs another opener (tests install a fake); null goes back to the desktop's.
    static void Install(std::unique_ptr<CvhFileOpener> pOpener);
};
