#pragma once
// The record list's search: from what the user chose (search text, category, the
// sub-category box, the trash, the sort order) to the two statements that count and list
// the matching records, and running them a page at a time.
//
// The search text and the category keys reach the database only as bound parameters of
// full-text MATCH conditions; nothing the user typed is ever part of the statement text.
#include <cstdint>
#include <string>
#include <vector>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

struct SvhListSearchInput {
    std::string sText;         // the search box, UTF-8
    std::string sSelectedKey;  // the selected category's key ("0" the root); empty: none
    bool bSubCategories = false;
    std::string sSortColumn = "last_update";  // a result column of the list
    std::string sSortDirection = "desc";      // "asc" or "desc"
};

struct SvhListSearch {
    std::string sCountSql;             // yields the column count_rows
    std::string sSelectSql;            // without its page clause
    std::vector<std::string> vParams;  // values of both statements' parameters, in order
    std::string sCategoryKey;          // the list's current category key after the search
    bool bTrash = false;               // listing the trash
};

// Builds the statements: the category condition (the key, or with bSubCategories the key
// and every key below it), then the search text with "*" appended so the last word
// matches as a prefix, then the deletion state; the select statement ends with its order.
// A sort column that is not one of the list's result columns sorts by last_update.
SvhListSearch MakeListSearch(const SvhListSearchInput& oInput);

// Runs the count statement and the select statement for nPageSize rows from nStart into
// pPage: an item "Result" with one child "Row" per row, carrying the attribute "id" (its
// index in the list) and one child per result column. On a database error (an invalid
// full-text query among them) the engine's message goes to the notifier, prefixed by
// sContext and a blank when one is given, the page is empty, the count 0, and the result
// false.
bool LoadListPage(const SvhListSearch& oSearch, int64_t nStart, int nPageSize,
                  Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  const std::string& sContext = std::string(), DBIpp::CDbh* pDbh = nullptr);

// The full vh_row rows (with the search row's keys_rowid, search_keys and vh_categorys) of
// the records whose category keys match sMatch (a key, or keys joined by " OR "),
// optionally only of one type, appended to pOut as FzelGetRowQ does. For the exports and
// synchronisations that work on one category. Errors as FzelGetRowQ: notifier, false.
bool LoadCategoryRows(const std::string& sMatch, const std::string& sTypeName,
                      Strata::CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh = nullptr);
