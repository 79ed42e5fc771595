#pragma once
// Values copied from a record page may be secrets, and so are whole records copied from the
// list. They are offered with the hint that clipboard managers honour to keep a value out
// of their histories, and they are taken off the clipboard again after a while, when the
// safe locks and when the program ends, unless the user has copied something else
// meanwhile.
#include <wx/dataobj.h>
#include <wx/string.h>

#include <cstddef>

// Puts sValue on the clipboard as text, together with the format
// "x-kde-passwordManagerHint" holding "secret". After the option ClipboardClearSeconds
// (default 30; 0: never) the clipboard is cleared if it still holds sValue. A newer copy
// replaces the older one and its time. False when the clipboard cannot be opened.
bool vhCopySecret(const wxString& sValue);

// As vhCopySecret for data of another format: the nSize bytes at pData under oFormat, with
// the same hint, cleared after the same time if the clipboard still holds those bytes
// under that format. A newer copy by either function replaces the older one.
bool vhCopySecretData(const wxDataFormat& oFormat, const void* pData, size_t nSize);

// Clears the clipboard now if it still holds the value last copied by vhCopySecret or
// vhCopySecretData, and forgets (overwrites) that value. Nothing happens when there is
// none. With bSafeClosing (a safe is closed or locked) data copied by vhCopySecretData
// stays: records travel to another safe that way, and only their time or the program's
// end takes them.
void vhClearCopiedSecret(bool bSafeClosing = false);

// The time after which a copied value is cleared, in milliseconds (0: never): the option
// ClipboardClearSeconds unless nMilliseconds >= 0 overrides it (< 0 returns to it).
void vhSetSecretClearAfter(long nMilliseconds);
long vhGetSecretClearAfter();
