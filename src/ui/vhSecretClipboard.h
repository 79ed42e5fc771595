#pragma once
// Values copied from a record page may be secrets. They are offered with the hint that
// clipboard managers honour to keep a value out of their histories, and they are taken off
// the clipboard again after a while, when the safe locks and when the program ends, unless
// the user has copied something else meanwhile.
#include <wx/string.h>

// Puts sValue on the clipboard as text, together with the format
// "x-kde-passwordManagerHint" holding "secret". After the option ClipboardClearSeconds
// (default 30; 0: never) the clipboard is cleared if it still holds sValue. A newer copy
// replaces the older one and its time. False when the clipboard cannot be opened.
bool vhCopySecret(const wxString& sValue);

// Clears the clipboard now if it still holds the value last copied by vhCopySecret, and
// forgets (overwrites) that value. Nothing happens when there is none.
void vhClearCopiedSecret();

// The time after which a copied value is cleared, in milliseconds (0: never): the option
// ClipboardClearSeconds unless nMilliseconds >= 0 overrides it (< 0 returns to it).
void vhSetSecretClearAfter(long nMilliseconds);
long vhGetSecretClearAfter();
