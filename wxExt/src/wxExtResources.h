#pragma once
// The program's built-in pictures, looked up by the resource names the windows use
// ("CLOSE", "SYNC32", "NoPicture" ...). Each name resolves to one picture of a fixed
// size: icon files compiled into the library, or pictures drawn in code where no
// fitting icon exists. Decoded pictures are cached; call these on the GUI thread only.
//
// An unknown name gives an invalid result (and a debug log line), never a crash.
#include <string>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/string.h>

wxImage g_wxExt_GetImage(const wxString& name);
wxBitmap g_wxExt_GetBitmap(const wxString& name);
wxIcon g_wxExt_GetIcon(const wxString& name);

// The picture as PNG file bytes (the about box's logo in the memory file system, saved
// pages). Returns false and leaves bytes empty for an unknown name.
bool g_wxExt_GetPng(const wxString& name, std::string& bytes);
