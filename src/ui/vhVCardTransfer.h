#pragma once
// The list's vCard commands: the selected contacts saved to a .vcf file, and the cards of
// a .vcf file taken in as contacts. The work is the store's (sync/vhVCardFile.h); these
// ask for the file and tell the user what failed.
#include <string>
#include <vector>

class wxWindow;

namespace vhVCardTransfer {
// Asks for the file and writes the contacts among the guids into it (records of other
// types are left out). False when nothing was written: cancelled, no contact among them
// (told to the user) or a failure (shown).
bool ExportToFile(wxWindow* pParent, const std::vector<std::string>& guids);
// Asks for a .vcf file and takes its cards in, filed also under the category sKey when it
// is one of the user's. Returns the number of contacts stored; 0 when cancelled, and
// after a failure, which is shown and stores nothing.
int ImportFromFile(wxWindow* pParent, const std::string& sKey);
}  // namespace vhVCardTransfer
