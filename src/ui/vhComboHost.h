#pragma once
// The program's side of the suggestion combos: their lists live in the open safe's
// vh_conf, their texts come from the language file, and their questions and dialogs go
// through the modal seam, so that tests answer them.
#include "zel-lib/src/zelComboHost.h"

// The one host every combo of the program uses.
IzelComboHost& vhComboHost();
