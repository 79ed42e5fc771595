#pragma once
// Command identifiers shared by the frame's menus, tool buttons and context menus.
#include <wx/defs.h>

enum {
    ID_vhNOTEBOOK = 4993,         // the safe view's book of record tabs
    ID_vhSAVE_IN_FILE = 5004,     // a page's "save to an HTML file"
    ID_vhPRINT = 5010,
    ID_vhCOPY = 5032,
    ID_vhPASTE = 5033,
    ID_vhSELECT_ALL = 5037,
    ID_vhSAVE = 5100,             // how the editors and the history dialog end after a save
    ID_vhOPEN_SAFE = 6007,        // the login panel's Enter button
    ID_vhSAFE_CHOICE = 6008,      // the login panel's choice of safes
    ID_vhCLOSE_SAFE_BTN = 6010,   // the safe view's close button
    ID_vhSAFE_CLOSE = 6009,
    ID_vhSAFE_CREATE = 6011,
    ID_vhSAFE_BACKUP = 6012,
    ID_vhSAFE_RESTORE_BACKUP = 6013,
    ID_vhSAFE_RESTORE_USB = 6014,
    ID_vhSAFE_RESTORE_WEB = 6015,
    ID_vhBACKUP_CATEGORY_TREE = 6016,
    ID_vhRESTORE_CATEGORY_TREE = 6017,
    ID_vhSAFE_IMPORT = 6018,
    ID_vhSAFE_ORDER = 6019,
    ID_vhOPTIONS_CONF = 6020,
    ID_vhSYNC = 6021,             // the safe view's sync tool with its drop-down
    ID_vhSYNC_USB = 6022,
    ID_vhSYNC_WEB = 6023,
    ID_vhSYNC_GOOGLE = 6024,
    ID_vhSYNC_OUTLOOK = 6025,
    ID_vhSYNC_CARDDAV = 6026,
    ID_vhLANGUAGE_FIRST = 6027,
    ID_vhLANGUAGE_LAST = 6127,    // at most 101 language files
    ID_vhCHECK_VERSION = 6128,
    ID_vhCLEAR_HISTORY = 6130,
    ID_vhHISTORY_CATEGORY = 6131,
    ID_vhHISTORY = 6132,
    ID_vhCOPY_ROWS_FROM_CATEGORY = 6135,
    ID_vhPASTE_ROWS_TO_CATEGORY = 6136,
    ID_vhSAVE_ROWS_FROM_CATEGORY = 6137,
    ID_vhLOAD_ROWS_TO_CATEGORY = 6138,
    ID_vhSEND_BY_EMAIL = 6139,
    ID_vhSAVE_ROWS_TO_FILE = 6140,
    ID_vhLOAD_ROWS_FROM_FILE = 6141,
    ID_vhEXPORT_VCARD = 6142,
    ID_vhIMPORT_VCARD = 6143,
    ID_vhROW_NEW = 6151,          // the tool bar's "new" button: a note
    ID_vhROW_NEW_NOTE = 6152,
    ID_vhROW_NEW_CONTACT = 6153,
    ID_vhROW_NEW_URL = 6154,
    ID_vhROW_NEW_CCARD = 6155,
    ID_vhROW_OPEN_IN_TAB = 6156,
    ID_vhROW_EDIT = 6157,
    ID_vhROW_DEL = 6158,
    ID_vhROW_CLONE = 6159,
    ID_vhOPTIONS_PROFILE = 6160,  // also the safe view's profile tool
    ID_vhSEARCH = 6163,
    ID_vhSEARCH_CATEGORY = 6164,
    ID_vhCATEGORY_ADD = 6165,
    ID_vhCATEGORY_EDIT = 6166,
    ID_vhCATEGORY_DEL = 6167,
    ID_vhCATEGORY_CHANGED = 6170,  // also the category tree's id
    ID_vhSHOW_SUBCATEGORY = 6173,
    ID_vhCHANGE_PASSWD = 6180,
    ID_vhSHOW_BIRTHDAY = 6181,
    ID_vhSAFE_LOCK = 6182,
    // The attachment page.
    ID_qpATTACH_RELOAD = 6161,  // a written-back attachment: reload, remove the file
    ID_qpADD_FILE = 6188,
    ID_qpEDIT_ROW = 6189,
    ID_qpDEL_ROW = 6190,
    ID_qpOPEN_FILE = 6191,
    ID_qpSAVE_AS = 6192,
};
