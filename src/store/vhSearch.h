#pragma once
// The record list's search: from what the user chose (search text, category, the
// sub-category box, the trash, the sort order) to the filters and order of the list, and
// reading it a page at a time (CvhListPager).
//
// The search text and the category keys reach the database only as bound parameters of
// full-text MATCH conditions; nothing the user typed is ever part of a statement's text.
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
    // The full-text argument of the category filter (a key, or keys joined by " OR ");
    // empty: every category.
    std::string sCategoryMatch;
    // The full-text argument of the search text (the words with "*" appended); empty: no
    // text filter.
    std::string sTextMatch;
    bool bTrash = false;                      // listing the trash (is_deleted = 1)
    std::string sSortColumn = "last_update";  // one of the list's result columns, bare
    bool bAscending = false;
    std::string sCategoryKey;  // the list's current category key after the search
};

// Makes the search: the category filter (the key, or with bSubCategories the key and
// every key below it), then the search text with "*" appended so the last word matches as
// a prefix, then the deletion state; the list is ordered by the sort column and, among
// equal values, by id in the same direction, so that every order is total and a page is
// always the same rows. A sort column that is not one of the list's result columns sorts
// by last_update.
SvhListSearch MakeListSearch(const SvhListSearchInput& oInput);

// One page of the search, read without anything learnt from earlier pages (a CvhListPager
// of its own): nPageSize rows from nStart into pPage, an item "Result" with one child
// "Row" per row, carrying the attribute "id" (its index in the list) and one child per
// result column (id, guid, row_header, row_type_name, row_created, last_update). On a
// database error (an invalid full-text query among them) the engine's message goes to
// the notifier, prefixed by sContext and a blank when one is given, the page is empty,
// the count 0, and the result false.
bool LoadListPage(const SvhListSearch& oSearch, int64_t nStart, int nPageSize,
                  Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  const std::string& sContext = std::string(), DBIpp::CDbh* pDbh = nullptr);

// The full vh_row rows (with the search row's keys_rowid, search_keys and vh_categorys) of
// the records whose category keys match sMatch (a key, or keys joined by " OR "),
// optionally only of one type, appended to pOut as FzelGetRowQ does. For the exports and
// synchronisations that work on one category. Errors as FzelGetRowQ: notifier, false.
bool LoadCategoryRows(const std::string& sMatch, const std::string& sTypeName,
                      Strata::CTcpDataTreeItem* pOut, DBIpp::CDbh* pDbh = nullptr);
