#pragma once
// The two category trees: the user's, kept per safe in vh_conf "categories", and the
// built-in one that the program files synchronised and deleted records under.
//
// In both trees an item's name is the category's key and its value the title; the
// user's root is named "Categories" and stands for all records (key "0").
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// Keys with a meaning of their own.
extern const char* const g_szCategoryRootKey;     // "0": the user's root, all records
extern const char* const g_szCategoryTrashKey;    // "0-deleted": the trash
extern const char* const g_szCategorySyncKey;     // "0-sync-contacts"
extern const char* const g_szCategoryGoogleKey;   // "0-1-sync-google"
extern const char* const g_szCategoryOutlookKey;  // "0-1-sync-outlook"
extern const char* const g_szCategoryCardDavKey;  // "0-1-sync-carddav"
extern const char* const g_szCategoryAddedKey;    // "0-added-after-syns"

// The user's tree of the open safe, read from vh_conf when first asked for after the safe
// was opened and kept until it is closed; every change below makes it follow the stored
// tree again (other programs' changes included), keeping the item of each key that stays.
// The views read this one tree; with no safe open it is an empty root. A stored tree that
// cannot be read, or a database that stays busy, raises its error.
Strata::CTcpDataTreeItem* g_f_GetCategoryTree();
// Forgets the loaded tree: closing a safe, or a safe's file replaced under the handle.
void g_f_DropCategoryTree();

// The built-in tree ("StaticCategory") in the current language; built on first use and again
// when asked for in another language than the one it was built in.
Strata::CTcpDataTreeItem* g_f_GetStaticCategories();
// Builds the built-in tree again with the texts of the current language.
void MakeStaticCategories();

// The key of a tree item: "0" for the user's root, else the item's name (empty without one).
std::string CategoryKey(const Strata::CTcpDataTreeItem& oItem);
// Removes every item without a name (or with an empty one) below oTree, each with all
// below it: such an item is no category, having no key. Trees from outside (files, the
// stored tree, a record's categories) pass through here; the walks below pass over any
// such item as well. Whether any was removed.
bool DropNamelessItems(Strata::CTcpDataTreeItem& oTree);
// The category with that key in the user's tree, else in the built-in tree; null when
// neither has it (the roots are not categories).
Strata::CTcpDataTreeItem* FindCategory(const std::string& sKey);
// The category with that key anywhere below pRoot; null when there is none.
Strata::CTcpDataTreeItem* FindCategoryIn(Strata::CTcpDataTreeItem* pRoot, const std::string& sKey);

// "/ " + title + " " for each level from the top down to the category, the titles as
// links "category-guid:<key>" with HTML escaping when asked for; empty for an unknown key.
std::string GetCategoryPath(const std::string& sKey, bool bWithLinks);
// One line per category in pre-order: four blanks per level below the top, the title.
std::string GetCategoryOutline(const Strata::CTcpDataTreeItem& oTree);
// The key followed by the keys of every category below it, joined by " OR " (the form a
// full-text match takes); empty when no category has the key.
std::string GetSubCategoryKeys(const std::string& sKey);

// Every change below is one transaction on g_oDbh (a savepoint inside a caller's): the
// stored tree is read inside it, changed by key, stored with a history entry of kind
// "category_tree" when its outline changes, and committed; so changes made at once by
// other programs on the same safe are never lost. Afterwards the loaded tree follows the
// stored one. Database errors pass on and leave both the stored and the loaded tree as
// they were; a caller whose own transaction is rolled back after a change drops the
// loaded tree (g_f_DropCategoryTree).

// Stores a tree as the user's tree of the open safe (its root named as the user's root,
// items without a name left out).
void SaveCategoryTree(const Strata::CTcpDataTreeItem& oTree);

// The tree panel's edits. Callers pass items of the loaded tree; the change applies to the
// category of the same key in the stored tree. Titles lose trailing white space; an empty
// title, an item outside the user's tree, the root (which cannot be renamed or deleted),
// and a key the stored tree no longer has change nothing and give null/false. A created
// category gets a new guid as its key and is returned as an item of the loaded tree.
Strata::CTcpDataTreeItem* CreateCategory(Strata::CTcpDataTreeItem* pParent,
                                         const std::string& sTitle);
bool RenameCategory(Strata::CTcpDataTreeItem* pCategory, const std::string& sTitle);
// Records filed under the category or below keep those keys; they just name nothing now.
bool DeleteCategory(Strata::CTcpDataTreeItem* pCategory);
// Moves the user category sKey with everything below it: bInto makes it the last child of
// the category sTargetKey ("0": the top level), else it goes right before that category.
// False, and nothing changes, when either key names no user category, for the root (which
// cannot be moved, nor have anything put before it), for a move into the category's own
// subtree or onto itself, and for a move that would leave it where it is (into the
// parent it already has, or before the sibling it already precedes).
bool MoveCategory(const std::string& sKey, const std::string& sTargetKey, bool bInto);

// Writes the user's tree to a category-tree file (an item file), replacing it in one step;
// then removes the older tree files of the same content from its folder
// (g_f_RemoveDuplicates). Raises vhExStd when the file cannot be written.
void WriteCategoryTreeFile(const std::string& sPath);
// Replaces the user's tree by the tree of a category-tree file, leaving out items without a
// name. A missing or empty file is refused with "Category tree file is empty" through the
// notifier (false); a file that is not an item file raises the reader's error and changes
// nothing.
bool RestoreCategoryTreeFile(const std::string& sPath);

// Adds the categories every new safe starts with (titles in Russian when the language is
// exactly "Russian", else in English) to the user's tree of the safe g_oDbh is connected
// to, and stores it. Keys already present are left alone.
void WriteDefaultCategories();
