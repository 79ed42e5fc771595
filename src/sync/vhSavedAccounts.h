#pragma once
// The accounts a sync dialog offers again, kept in the open safe's vh_conf under a key of
// their own ("ac_google_account", "ac_web_account", "ac_carddav_account"): one child per
// account with "name" (what the suggestion combo lists and finds its entries by),
// "passwd" and any further fields of that kind of account (a server address).
#include <string>
#include <utility>
#include <vector>

#include "strata/TcpDataTreeItem.h"

// The list under szKey copied whole into oOut (named szKey), empty when none is kept. Not
// merged by name: a list kept by an earlier version may name every entry alike. Database
// errors pass on (DBIpp::CEx).
void g_f_LoadSavedAccounts(const char* szKey, Strata::CTcpDataTreeItem& oOut);

// Keeps an account in the list under szKey: the entry whose "name" and further fields
// (aMore: field name and value) are the given ones gets sPasswd, or a new entry named
// sName is added. Writes nothing when the entry holds that password already. Database
// errors pass on.
void g_f_RememberSavedAccount(const char* szKey, const std::string& sName,
                              const std::string& sPasswd,
                              const std::vector<std::pair<std::string, std::string>>& aMore = {});
