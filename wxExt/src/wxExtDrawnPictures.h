#pragma once
// Built-in pictures that no icon file fits: the program's own logo, the login
// background and a few neutral glyphs. Each is drawn at the given square size with
// an alpha channel; reached through g_wxExt_GetImage, which caches them.
#include <wx/image.h>

// A shield in the program's colour carrying a "V".
wxImage g_wxExt_DrawLogo(int size);
// A seamless brushed-metal tile for tiled backgrounds.
wxImage g_wxExt_DrawMetalTile(int size);
// A head-and-shoulders silhouette standing in for a missing contact photo.
wxImage g_wxExt_DrawNoPicture(int size);
// A payment card seen from the front: chip and number.
wxImage g_wxExt_DrawPaymentCard(int size);
// A blue disc with a white "G": the Google Contacts transport.
wxImage g_wxExt_DrawGoogleGlyph(int size);
// An envelope with an "O" badge: the Outlook transport.
wxImage g_wxExt_DrawOutlookGlyph(int size);
