#pragma once
// The desktop's opener: the program registered for the file's kind in the toolkit's
// MIME-type registry (on Linux the desktop's application entries and mailcap), started
// with its end notification; a kind the registry does not know goes to the desktop's
// default opening (xdg-open), whose end cannot be heard of.
#include "platform/vhFileOpener.h"

class CvhFileOpenerDesktop : public CvhFileOpener {
public:
    EResult Open(const wxString& sPath, wxProcess* pProcess) override;
};
