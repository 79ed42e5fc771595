#pragma once
// Records on the clipboard and in drag and drop: a tree-data item in its binary form under
// the format "Strata::CTcpDataTreeItem". For records the item is a row container: the
// attribute "dbguid" names the safe they come from, the child "vh_row" holds one "Row" per
// record (its columns, the fields unpacked as "row_data_tree"), "vh_attach" the rows of
// their attachments.
#include <wx/dataobj.h>

#include <string>
#include <vector>

#include "strata/TcpDataTreeItem.h"

class CvhTreeDataObject : public wxCustomDataObject {
public:
    CvhTreeDataObject();
    explicit CvhTreeDataObject(const Strata::CTcpDataTreeItem& oTree);

    static wxDataFormat Format();

    void SetTree(const Strata::CTcpDataTreeItem& oTree);
    // The tree the data holds; false (oTree empty) for data that is not a tree's form.
    bool GetTree(Strata::CTcpDataTreeItem& oTree) const;

    // Fills oOut with the row container of the open safe's records of those guids, in
    // that order; guids the safe does not have are left out.
    static void MakeRecordContainer(const std::vector<std::string>& guids,
                                    Strata::CTcpDataTreeItem& oOut);
    // The open safe's row id of the row of that guid in a table; empty when there is none.
    static std::string LocalRowId(const std::string& sTable, const std::string& sGuid);
    // The dbguid of the open safe.
    static std::string CurrentDbguid();
};
