#pragma once
// The one seam for modal questions: message boxes, file dialogs and text-entry dialogs.
// In the program each call shows the real dialog. A test queues the answers beforehand,
// so no test ever waits on a modal window; every call is recorded for the test to read.
#include <wx/string.h>
#include <wx/window.h>

#include <vector>

// As wxMessageBox; the caption of the program's messages is "Message".
int vhMessageBox(const wxString& sText, const wxString& sCaption = "Message",
                 long nStyle = wxOK | wxCENTRE, wxWindow* pParent = nullptr);
// As wxFileSelector; an empty result means cancelled.
wxString vhFileSelector(const wxString& sMessage, const wxString& sDefaultDir,
                        const wxString& sDefaultFile, const wxString& sWildcard, long nFlags,
                        wxWindow* pParent = nullptr);
// As wxGetTextFromUser; an empty result means cancelled (or nothing typed).
wxString vhGetTextFromUser(const wxString& sMessage, const wxString& sCaption,
                           const wxString& sDefault = wxEmptyString, wxWindow* pParent = nullptr);

namespace vhModalTest {
// Once enabled, the calls above take their answers from the queue and show nothing.
// An empty queue answers wxCANCEL / an empty text.
void Enable(bool bOn);
void PushAnswer(int nAnswer);
void PushText(const wxString& sText);
struct Call {
    wxString sKind;  // "message", "file", "text"
    wxString sText;
    wxString sCaption;
};
const std::vector<Call>& Calls();
void Reset();
}  // namespace vhModalTest
