#pragma once
// The history of the category tree: its newest 30 entries (older ones are deleted
// when it opens). Restoring an entry stores that tree again and ends the dialog with OK.
#include "ui/vhDlgHistoryBase.h"

class CvhDlgHistoryCategoryTree : public CvhDlgHistoryBase {
public:
    explicit CvhDlgHistoryCategoryTree(wxWindow* pParent);

    // Shows the dialog modally; true when an entry was restored or the history cleared.
    static bool Run(wxWindow* pParent);
};
