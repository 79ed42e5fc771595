#pragma once
// Records on the clipboard and in drag and drop: a tree-data item in its binary form under
// the format "Strata::CTcpDataTreeItem". For records the item is a row container
// (store/vhRowContainer.h).
#include <wx/dataobj.h>

#include "strata/TcpDataTreeItem.h"

class CvhTreeDataObject : public wxCustomDataObject {
public:
    CvhTreeDataObject();
    explicit CvhTreeDataObject(const Strata::CTcpDataTreeItem& oTree);

    static wxDataFormat Format();

    void SetTree(const Strata::CTcpDataTreeItem& oTree);
    // The tree the data holds; false (oTree empty) for data that is not a tree's form.
    bool GetTree(Strata::CTcpDataTreeItem& oTree) const;
};
