#pragma once
// Where a paged list model gets its rows: one page at a time with the count of the whole
// list, from whatever holds them. The model knows nothing of that holder; the view that
// creates the model hands it a source.
#include <cstdint>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

class IzelPageSource {
public:
    virtual ~IzelPageSource() = default;

    // Loads at most nPageSize rows from row nStart (0 the first) into pPage and the number
    // of rows in the whole list into *pnCount. pPage becomes an item "Result" with one
    // child "Row" per row, carrying the attribute "id" (its index in the whole list) and
    // one child per column; rows it held before may be reused. On failure pPage is left
    // empty, *pnCount is 0, *psError holds the message for the user and the result is
    // false. Nothing is shown to the user here.
    virtual bool LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage,
                          int64_t* pnCount, std::string* psError) = 0;

    // Tells the user of a failed load (the model adds what failed to the message); the
    // program's own way, a message box or a recorder in tests.
    virtual void ReportError(const std::string& sMessage) = 0;
};
