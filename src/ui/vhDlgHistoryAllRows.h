#pragma once
// The history of every record: restoring an entry ends the dialog with OK, so the
// record list is searched again; clearing removes every entry (the category tree's too).
#include "ui/vhDlgHistoryBase.h"

class CvhDlgHistoryAllRows : public CvhDlgHistoryBase {
public:
    explicit CvhDlgHistoryAllRows(wxWindow* pParent);

    // Shows the dialog modally; true when an entry was restored or the history cleared.
    static bool Run(wxWindow* pParent);
};
