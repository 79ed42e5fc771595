#pragma once
// The one seam for modal questions: message boxes, file dialogs and text-entry dialogs.
// In the program each call shows the real dialog. A test queues the answers beforehand,
// so no test ever waits on a modal window; every call is recorded for the test to read.
#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/window.h>

#include <exception>
#include <functional>
#include <vector>

// As wxMessageBox; the caption of the program's messages is "Message".
int vhMessageBox(const wxString& sText, const wxString& sCaption = "Message",
                 long nStyle = wxOK | wxCENTRE, wxWindow* pParent = nullptr);
// The one way a window reports a caught failure to the user: the exception's text in the
// program's message box. Every exception type of the program (vhExStd, the foundation's,
// the database driver's) carries a text meant for the user.
void vhShowError(const std::exception& e, wxWindow* pParent = nullptr);
// The same for a command whose failure has a fixed text of its own (sWhat, from the language
// file): that text first, the reason the failure gave on the next line, so that a full disk
// or a refused file is told for what it is.
void vhShowError(const wxString& sWhat, const std::exception& e, wxWindow* pParent = nullptr);
// As wxFileSelector; an empty result means cancelled.
wxString vhFileSelector(const wxString& sMessage, const wxString& sDefaultDir,
                        const wxString& sDefaultFile, const wxString& sWildcard, long nFlags,
                        wxWindow* pParent = nullptr);
// As wxGetTextFromUser; an empty result means cancelled (or nothing typed).
wxString vhGetTextFromUser(const wxString& sMessage, const wxString& sCaption,
                           const wxString& sDefault = wxEmptyString, wxWindow* pParent = nullptr);

// Shows a dialog of our own modally (fnRun shows it, e.g. a wizard's RunWizard; by default
// ShowModal) and returns its answer. Dialogs on CvhDialog come here by their ShowModal.
int vhShowModal(wxDialog* pDlg, const std::function<int()>& fnRun = {});

namespace vhModalTest {
// Once enabled, the calls above take their answers from the queue and show nothing.
// An empty queue answers wxCANCEL / an empty text.
void Enable(bool bOn);
void PushAnswer(int nAnswer);
void PushText(const wxString& sText);
// The next vhShowModal runs the dialog and calls fnDriver inside its modal loop; the
// driver ends it. With no driver queued the dialog is not shown and answers wxID_CANCEL.
void PushDialog(std::function<void(wxDialog*)> fnDriver);
struct Call {
    wxString sKind;  // "message", "file", "text", "dialog" (its window name)
    wxString sText;
    wxString sCaption;
};
const std::vector<Call>& Calls();
void Reset();
}  // namespace vhModalTest
