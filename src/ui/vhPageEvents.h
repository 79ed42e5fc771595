#pragma once
// Events the record pages, the history views and the category tree send up to the safe
// view (or to the dialog that holds them). Command events, so they travel to the parents.
#include <wx/event.h>

// A "category-guid:" link was clicked: the category tree selects the key (GetString).
wxDECLARE_EVENT(vhEVT_CATEGORY_SELECT, wxCommandEvent);
// The category tree is to be filled again (the tree panel sends it to itself after every
// change; in check mode it travels on to the window that edits the record).
wxDECLARE_EVENT(vhEVT_CATEGORY_RELOAD, wxCommandEvent);
// Titles or structure of the user's categories changed: pages that show category paths
// are out of date.
wxDECLARE_EVENT(vhEVT_CATEGORY_TREE_CHANGED, wxCommandEvent);
// Records were stored by a view (records dropped on a category): the list reloads.
wxDECLARE_EVENT(vhEVT_ROWS_CHANGED, wxCommandEvent);
// A history link was followed: GetInt() is 1 when an old state was restored, else 0.
wxDECLARE_EVENT(vhEVT_HISTORY_RESTORED, wxCommandEvent);
// The history of a view was cleared.
wxDECLARE_EVENT(vhEVT_HISTORY_CLEARED, wxCommandEvent);
// A page was double-clicked: the record of guid GetString() is to be edited.
wxDECLARE_EVENT(vhEVT_ROW_EDIT, wxCommandEvent);
