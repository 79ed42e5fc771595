#pragma once
// Records leaving and entering the open safe by the clipboard, row files and e-mail: the
// window side of the list's commands (questions, file dialogs, messages). The work is the
// store's (store/vhRowContainer.h, store/vhRowFile.h) and the platform's mail layer.
//
// Failures are shown to the user here (parent: pParent); nothing raises.
#include <wx/window.h>

#include <string>
#include <vector>

namespace vhRowTransfer {

// Puts the records of those guids, with their attachments, on the clipboard as a row
// container. False when nothing was put there.
bool Copy(wxWindow* pParent, const std::vector<std::string>& guids);
// Takes the records on the clipboard into the open safe, filed also under the category
// sKey; their attachments come along only from another safe. Returns the number of
// records stored (0 also when the clipboard holds no records or the paste failed).
int Paste(wxWindow* pParent, const std::string& sKey);

// Asks for an optional password (twice), then for the file, and writes the records of
// those guids there. False when cancelled or failed.
bool SaveToFile(wxWindow* pParent, const std::vector<std::string>& guids);
// Asks for a row file (and for its password only when it has one) and takes its records,
// with their attachments, into the open safe, filed also under sKey. Returns the number
// of records stored.
int LoadFromFile(wxWindow* pParent, const std::string& sKey);

// Asks for an optional password, writes the records to a row file in the temporary-files
// folder and hands it to the mail program with the subject "msg-Data-for-Varnolht-Safe"
// and the body "msg-Attach-Mail-body". The password never goes into the message. False
// when cancelled or failed (a system without a mail program is told so, and the file is
// removed again). A file the mail program took stays until the main window closes.
bool SendByEmail(wxWindow* pParent, const std::vector<std::string>& guids);

}  // namespace vhRowTransfer
