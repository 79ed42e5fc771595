#pragma once
// Attachments: files kept with a record, one row of vh_attach each (the file's bytes, its
// title and extension, the path it came from, a digest and the time of the last change).
//
// The attachment page and varnholt-cli call these verbs; neither writes SQL of its own.
// In memory an attachment is an item whose child "Row" holds the columns (the bytes as the
// binary child "attach_data") with the attributes "table" and "table_base" "vh_attach".
// All of these work on the open safe's handle g_oDbh; paths are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "store/vhExStd.h"

namespace Strata {
class CTcpDataTreeItem;
}

// A file over the size limit, refused before a byte of it was read.
class vhExAttachTooLarge : public vhExStd {
public:
    using vhExStd::vhExStd;
};

// One attachment as a list shows it: everything but the bytes.
struct SvhAttachment {
    std::string sGuid;
    std::string sParentGuid;
    std::string sHeader;    // the title
    std::string sExt;       // without the dot
    std::string sFileName;  // the path the file was taken from
    std::string sLastUpdate;
    std::string sSha1;
    int64_t nSize = 0;  // bytes
};

// The largest file that may be attached, in bytes: the option AttachMaxSize (options.ini,
// 0 to 100, default 2) times 1,000,000.
int64_t g_f_AttachMaxBytes();

// The user's message for a file over the limit: "msg-attach-max-size" with the limit in MB.
std::string g_f_AttachTooLargeText();

// Raises vhExAttachTooLarge with g_f_AttachTooLargeText when nBytes is over g_f_AttachMaxBytes. For
// every way bytes come in as an attachment (a file, a row file).
void g_f_CheckAttachSize(int64_t nBytes);

// The whole file at sPath, for attaching. Its size is checked against the limit before a
// byte is read (vhExAttachTooLarge). Raises vhExStd "Cannot open file '<path>'."
// when it cannot be opened or read to its end.
std::string g_f_ReadAttachFile(const std::string& sPath);

// The title and extension a file gets by default: its name without folder and extension,
// and the extension without the dot ("/tmp/report.pdf": "report", "pdf").
void g_f_AttachNameOf(const std::string& sPath, std::string& sTitle, std::string& sExt);

// The record's attachments, in the order they were stored, without their bytes. Raises
// vhExStd with the database's message when they cannot be read.
std::vector<SvhAttachment> g_f_ListAttachments(const std::string& sParentGuid);

// The attachment of sGuid into oOut (cleared, named "AttachRow", one child "Row" with all
// columns and the table attributes). False, oOut empty, when there is none. Raises vhExStd
// with the database's message when it cannot be read.
bool g_f_LoadAttachment(const std::string& sGuid, Strata::CTcpDataTreeItem& oOut);

// Makes the item of a new attachment of the record sParentGuid: "AttachRow" with "Row"
// holding a new guid, the parent's guid and the table attributes. Nothing is stored.
void g_f_NewAttachment(const std::string& sParentGuid, Strata::CTcpDataTreeItem& oOut);

// Puts a file's bytes into an attachment item: "attach_data", "attach_filename" = sPath,
// "attach_ext" from the name and, when the item has no title yet, the default title.
void g_f_SetAttachFile(Strata::CTcpDataTreeItem& oAttach, const std::string& sPath,
                       const std::string& sData);

// Stores an attachment item as the add/edit dialog ends: the title is sTitle, or without
// one the name part of "attach_filename", trailing blanks cut, or still without one the
// whole "attach_filename"; "sha1" becomes the digest of its content; inserted when the
// row has no "id" (its id is set then), updated otherwise, "last_update" stamped. The
// record need not be stored yet (an editor attaches files to a record before its first
// save). Raises vhExStd for an item without "Row" or without "attach_filename" ("Select
// file."); database errors pass on, and then nothing is stored.
void g_f_StoreAttachment(Strata::CTcpDataTreeItem& oAttach, const std::string& sTitle);

// Attaches the file at sPath to the record sParentGuid with the title sTitle (empty: the
// file's name without extension): g_f_ReadAttachFile, then g_f_StoreAttachment. Returns the
// new attachment's guid. Raises vhExStd "unknown record '<guid>'" when the safe has no such
// record, and as those two do; nothing is stored on failure.
std::string g_f_AttachFile(const std::string& sParentGuid, const std::string& sPath,
                           const std::string& sTitle);

// The bytes of an attachment. Raises vhExStd "unknown attachment '<guid>'" when there is none.
std::string g_f_AttachmentData(const std::string& sGuid);

// Takes an edited file back into its attachment: the whole file at sPath is read first,
// then in one transaction the row's bytes are replaced, its digest renewed and its time
// stamped. A file with the bytes already stored changes nothing (false); true when the
// row was changed. The size limit holds as for a new file (vhExAttachTooLarge, before a
// byte is read). Raises vhExStd "Cannot open file '<path>'." when the file cannot be read
// to its end and "unknown attachment '<guid>'" when the safe no longer has it; in all these
// cases and for database errors the stored attachment stays as it was.
bool g_f_WriteBackAttachment(const std::string& sGuid, const std::string& sPath);

// Deletes the attachment for good (a real deletion, not a trash mark), in a transaction of
// its own. Raises vhExStd "unknown attachment '<guid>'" when there is none, and with the
// database's message when it cannot be deleted.
void g_f_DeleteAttachment(const std::string& sGuid);

// Where an attachment is written for opening: the temporary-files folder, "/", the title,
// and "." with the extension when it has one. Characters that cannot stand in a file name (path
// separators, drive colons, wildcards, quotes, control characters) become "_", and a name of dots
// alone gets a "_" in front, so the path always names a file directly inside that folder. Two
// attachments of the same title and extension share the path.
std::string g_f_AttachTempPath(const std::string& sTitle, const std::string& sExt);

// Writes the attachment's bytes to g_f_AttachTempPath of its title and extension,
// replacing a file of that name; the file is readable and writable by its owner only.
// Returns the path. Raises vhExStd "unknown attachment '<guid>'" when there is none, and
// "Can't open '<path>'" when the file cannot be written (a partial file is removed).
std::string g_f_WriteAttachTempFile(const std::string& sGuid);
