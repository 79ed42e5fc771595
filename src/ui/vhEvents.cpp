/*
 * Defines the two custom command-event types declared in the header.
 */
#include "ui/vhEvents.h"

wxDEFINE_EVENT(vhEVT_LANGUAGE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(vhEVT_SAFES_CHANGED, wxCommandEvent);
