#pragma once
// The two texts of a record's search row: its words and its category keys.
//
// The record types own these texts; what stands here is what the storage needs to
// index a record now. The words of the category paths join the search text once the
// category tree exists.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// The words of the record (header, then every field's value), each after one blank.
std::string MakeRowSearchKeys(const Strata::CTcpDataTreeItem& oRecord);
// The keys of the record's categories, each after one blank.
std::string MakeRowCategoryKeys(const Strata::CTcpDataTreeItem& oRecord);
// The runs of three or more letters or digits of a UTF-8 text, each after one blank.
std::string SplitSearchWords(const std::string& sText);
