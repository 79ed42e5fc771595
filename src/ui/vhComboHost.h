#pragma once
// The program's side of the suggestion combos: their lists live in the open safe's
// vh_conf, their texts come from the language file, and their questions and dialogs go
// through the modal seam, so that tests answer them.
#include "zel-lib/src/zelComboHost.h"

#include <string>
#include <utility>
#include <vector>

class CzelComboAuto;
class wxWindow;

// The one host every combo of the program uses.
IzelComboHost& vhComboHost();

// The e-mail box of a service's saved accounts: a suggestion combo over the open safe's
// list under sKey (one entry per account, "name" the e-mail, "passwd" shown masked),
// its list loaded. A list that cannot be read (no safe open) leaves the combo a plain
// box. Choosing an entry sends zelEVT_COMBO_AUTO_SELECTED with the entry as client data.
// szNameLabel: the language key naming the "name" column; aMore: further columns (field
// name and language key), shown between the name and the password.
CzelComboAuto* vhMakeAccountCombo(
    wxWindow* pParent, const std::string& sKey, const char* szNameLabel = "lbl-Email",
    const std::vector<std::pair<std::string, const char*>>& aMore = {});
