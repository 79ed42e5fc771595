#pragma once
// The balloon tips with which dialogs point at a field that needs the user's attention.
#include <wx/string.h>
#include <wx/window.h>

#include <string>

// Shows a tip with a title and a text anchored at the control (nIcon: wxICON_WARNING,
// wxICON_INFORMATION ...); it goes away at a click or after a few seconds.
void vhShowTip(wxWindow* pControl, const wxString& sTitle, const wxString& sText,
               int nIcon = wxICON_WARNING);
// The text of the last tip shown (empty after vhResetLastTip): what tests read.
const wxString& vhLastTip();
void vhResetLastTip();
// The text of a key with its one "%s" or "%d" replaced by the argument. A translation
// that lacks the placeholder, or has others, never breaks the message.
wxString vhTextWith(const wxString& sKey, const wxString& sArg);
// False, with the tip "msg-Fill-field" naming the label (a language key) at the control,
// when sValue is empty; true otherwise.
bool vhRequireFilled(wxWindow* pControl, const std::string& sValue, const char* szLabelKey);
