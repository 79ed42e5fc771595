#pragma once
// The two texts of a record's search row: its words and its category keys.
//
// Words are runs of three or more letters or digits of any script (ICU's test, the same
// whatever the process's locale), so Cyrillic names are found like Latin ones.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// The words of the record (header, then every field's value, then the path of each of
// its categories), each after one blank. Categories without a name are passed over here
// and in MakeRowCategoryKeys.
std::string MakeRowSearchKeys(const Strata::CTcpDataTreeItem& oRecord);
// The keys of the record's categories, each after one blank.
std::string MakeRowCategoryKeys(const Strata::CTcpDataTreeItem& oRecord);
// Removes the record's categories ("categorys" in its field tree) that have no name, each
// with all below it: without a key they file the record nowhere. Records from outside (row
// files, other copies, drops) pass through here when they are stored.
void DropNamelessCategories(Strata::CTcpDataTreeItem& oRecord);
// The runs of three or more letters or digits of a UTF-8 text, each after one blank.
std::string SplitSearchWords(const std::string& sText);
