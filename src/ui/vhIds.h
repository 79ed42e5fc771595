#pragma once
// Command identifiers shared by the frame's menus, tool buttons and context menus.
#include <wx/defs.h>

enum {
    ID_vhOPEN_SAFE = 6007,        // the login panel's Enter button
    ID_vhCLOSE_SAFE_BTN = 6010,   // the safe view's close button
    ID_vhSAFE_CLOSE = 6009,
    ID_vhSAFE_CREATE = 6011,
    ID_vhSAFE_BACKUP = 6012,
    ID_vhSAFE_RESTORE_BACKUP = 6013,
    ID_vhSAFE_RESTORE_USB = 6014,
    ID_vhSAFE_RESTORE_WEB = 6015,
    ID_vhSAFE_IMPORT = 6018,
    ID_vhSAFE_ORDER = 6019,
    ID_vhOPTIONS_CONF = 6020,
    ID_vhSYNC_USB = 6022,
    ID_vhSYNC_WEB = 6023,
    ID_vhSYNC_GOOGLE = 6024,
    ID_vhSYNC_OUTLOOK = 6025,
    ID_vhLANGUAGE_FIRST = 6027,
    ID_vhLANGUAGE_LAST = 6127,    // at most 101 language files
    ID_vhCHECK_VERSION = 6128,
    ID_vhOPTIONS_PROFILE = 6160,
    ID_vhCHANGE_PASSWD = 6180,
    ID_vhSHOW_BIRTHDAY = 6181,
};
