#pragma once
// Row files (".vhrows"): chosen records with their attachments, for another safe.
//
// A row file is a tree-data document whose root holds a row container's content: the
// attribute "dbguid" of the safe the records come from, the attribute "passwd", and the
// children "vh_row" and "vh_attach" (store/vhRowContainer.h). It comes in two forms:
//
// - Without a password the root is compressed and scrambled with the safe-info key, and
//   "passwd" is empty. Other installations write and read this form.
// - With a password the compressed root is sealed (store/vhRowFileSeal.h) under a key
//   derived from the password; the salt, iteration count and nonce are header fields, the
//   whole header is bound to the seal, and the root holds only the sealed bytes, as
//   "SealedRoot". The password itself is nowhere in the file.
//
// Older files may carry a password in "passwd" of the scrambled form; they are still
// read, asking for the password first. That password only gates the reading: anyone
// with the program's key can read such a file, which is why new files are sealed.
#include <wx/string.h>

#include <functional>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// Asks the user for the password of a row file into sPassword; false when cancelled.
using FvhRowFilePassword = std::function<bool(std::string& sPassword)>;

// The bytes of a row file holding the records of the row container oContainer (as
// g_f_MakeRowContainer makes it). The password is trimmed of blanks, tabs and line
// breaks at both ends; empty means none. Raises vhExStd when sealing fails.
std::string g_f_RowFileBytes(const Strata::CTcpDataTreeItem& oContainer,
                             const std::string& sPassword);
// Writes them to sPath, replacing a file of that name only once the new one is complete.
// Raises vhExStd "Can't open '<path>'" when the file cannot be written.
void g_f_WriteRowFile(const wxString& sPath, const Strata::CTcpDataTreeItem& oContainer,
                      const std::string& sPassword);

// Reads row file bytes into oContainer, a row container ("RowsContainer" with "dbguid",
// "vh_row" and "vh_attach"). fnAsk is called once, and only when the file has a password
// (either form). False, with oContainer empty, when the user cancelled the question.
// Raises vhExStd with the text of "msg-Incorrect-password" for a wrong password (or a
// sealed file whose bytes were changed), "Varnholt rows file is empty" for no bytes, and
// "Not a Varnholt rows file" for bytes of any other kind or that do not unpack.
bool g_f_RowFileFromBytes(const std::string& sBytes, const FvhRowFilePassword& fnAsk,
                          Strata::CTcpDataTreeItem& oContainer);
// The same for the file at sPath; a missing or empty file raises "Varnholt rows file is
// empty", one that cannot be read "Can't open '<path>'".
bool g_f_ReadRowFile(const wxString& sPath, const FvhRowFilePassword& fnAsk,
                     Strata::CTcpDataTreeItem& oContainer);

// The name a row file of the container gets by default: the first record's header with
// ".vhrows", characters that cannot stand in a file name replaced by "_" ("rows.vhrows"
// for a container without a header).
wxString g_f_RowFileName(const Strata::CTcpDataTreeItem& oContainer);
