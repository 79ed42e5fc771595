#pragma once
// The rows of a suggestion combo's list: a paged model over a "Result" tree that the combo
// fills, the whole list being a few pages at most. The last two columns ("edit" and
// "del") are drawn in blue, as links are.
#include "zel-lib/src/zelDataModel.h"

class CzelAutoDataModel : public CzelDataModel {
public:
    CzelAutoDataModel();

    // The rows to show: "Result" with one child "Row" per row (attribute and child "id" =
    // its index counted from 0, one child per column). Tells the list the new count.
    void SetRows(const Strata::CTcpDataTreeItem& oResult);

    bool GetAttrByRow(unsigned int nRow, unsigned int nCol,
                      wxDataViewItemAttr& attr) const override;
};
