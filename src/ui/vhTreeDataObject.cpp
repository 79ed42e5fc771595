/*
 * Carries a tree-data item through the clipboard and drag and drop as its binary form under one
 * custom data format. SetTree turns the tree into bytes and stores them in the data object.
 * GetTree rebuilds a tree from whatever bytes the data object holds.
 */
#include "ui/vhTreeDataObject.h"

#include <vector>

using Strata::CTcpDataTreeItem;

CvhTreeDataObject::CvhTreeDataObject() : wxCustomDataObject(Format()) {}

CvhTreeDataObject::CvhTreeDataObject(const CTcpDataTreeItem& oTree) : wxCustomDataObject(Format())
{
    SetTree(oTree);
}

wxDataFormat CvhTreeDataObject::Format()
{
    return wxDataFormat("Strata::CTcpDataTreeItem");
}

void CvhTreeDataObject::SetTree(const CTcpDataTreeItem& oTree)
{
    // The buffer takes the size the tree reports for its form, and SaveBytes writes into that same
    // buffer.
    std::vector<unsigned char> bytes(oTree.GetFormSize());
    oTree.SaveBytes(bytes.data(), nullptr);
    SetData(bytes.size(), bytes.data());
}

bool CvhTreeDataObject::GetTree(CTcpDataTreeItem& oTree) const
{
    oTree.Clear();
    if (GetSize() == 0 || !GetData())
        return false;
    // The bytes come from another program as often as from this one.
    try {
        oTree.LoadBytes(static_cast<const unsigned char*>(GetData()), GetSize());
    } catch (...) {
        oTree.Clear();
        return false;
    }
    // A load that did not throw but left the item without a name still counts as data that is not
    // a tree.
    return oTree.GetName() != nullptr;
}
