#pragma once
// Events of our own that travel between the frame and its windows.
#include <wx/event.h>

// Sent to every child of the frame after a language switch; each re-labels its controls
// from g_f_Text and lets the event travel on to its parent.
wxDECLARE_EVENT(vhEVT_LANGUAGE_CHANGED, wxCommandEvent);
// The safes' registry changed from inside the safe view (its profile was saved): the main
// window lists the safes again, selecting the one whose dbguid GetString() holds.
wxDECLARE_EVENT(vhEVT_SAFES_CHANGED, wxCommandEvent);
