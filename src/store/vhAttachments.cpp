/*
 * Implements the attachment verbs over the vh_attach table through the open database handle
 * g_oDbh. Reads go through CGuidQuery, which binds one guid and turns database exceptions into
 * vhExStd. Writes build an "AttachRow" item whose "Row" child carries the columns and table
 * attributes, stamp its "sha1" with ContentDigest, and save it inside a CvhTransaction. Incoming
 * files are read whole by ReadWhole, after the size-limit check and before any transaction starts.
 * Outgoing files are written under a sanitized name in the temporary-files folder.
 */
#include "store/vhAttachments.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>

#include "dbipp/Ex.h"
#include "dbipp/Field.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhHeldMessages.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {

// The value of the table attributes on the row items built here; the SQL strings spell the table
// name out themselves.
const char* const kTable = "vh_attach";

// The columns that make an attachment what it is; its digest covers these, so that two
// copies of a safe agree on it whatever their row numbers and time stamps.
const char* const kContentColumns[] = {"guid",       "parent_guid",     "attach_header",
                                       "attach_ext", "attach_filename", "attach_data"};

// A statement with one guid parameter; database errors become vhExStd with their text.
class CGuidQuery {
public:
    // Prepares the statement and binds sGuid, with its explicit length, as parameter 1.
    CGuidQuery(const std::string& sSql, const std::string& sGuid)
    {
        try {
            m_p.reset(g_oDbh.Prepare(sSql));
            m_p->BindText(1, sGuid.data(), static_cast<int>(sGuid.size()));
        } catch (const DBIpp::CEx& e) {
            throw vhExStd(e.what());
        }
    }
    // Each call advances the statement and returns null once no row is left.
    const DBIpp::CRow* Fetch()
    {
        try {
            return m_p->Fetch();
        } catch (const DBIpp::CEx& e) {
            throw vhExStd(e.what());
        }
    }

private:
    DBIpp::CSthPtr m_p;
};

[[noreturn]] void Unknown(const std::string& sGuid)
{
    throw vhExStd("unknown attachment '" + sGuid + "'");
}

std::string CannotOpen(const std::string& sPath)
{
    return "Cannot open file '" + sPath + "'.";
}

// Copies only the content columns the row actually has into a fresh item, so "id", "last_update"
// and "sha1" itself never affect the digest. A missing column is left out rather than taken as
// empty.
std::string ContentDigest(const CTcpDataTreeItem& oRow)
{
    CTcpDataTreeItem oContent;
    oContent.SetName("Row");
    for (const char* szColumn : kContentColumns) {
        const CTcpDataTreeItem* p = oRow.FindChild(szColumn);
        if (p)
            oContent.AddChild(szColumn)->CopyFrom(p);
    }
    return oContent.GetDigest();
}

void SetTableAttributes(CTcpDataTreeItem& oRow)
{
    oRow.SetAttr("table", kTable);
    oRow.SetAttr("table_base", kTable);
}

// The parent must exist as a row of vh_row; any row with that guid counts.
bool RecordExists(const std::string& sGuid)
{
    CGuidQuery q("select id from vh_row where guid=?;", sGuid);
    return q.Fetch() != nullptr;
}

// Reads a whole file; false when it cannot be opened or read to its end. Its length is
// checked against the limit before a byte is read (vhExAttachTooLarge); bytes appended
// while it is read are not taken.
bool ReadWhole(const std::string& sPath, std::string& sOut)
{
    wxFile oFile;
    // Existence is checked before opening, and a failure to open also gives false.
    if (!wxFileName::FileExists(wxString::FromUTF8(sPath)) ||
        !oFile.Open(wxString::FromUTF8(sPath), wxFile::read))
        return false;
    const wxFileOffset nLength = oFile.Length();
    if (nLength < 0)
        return false;
    // Throws before the buffer is allocated, so an oversized file costs no memory.
    g_f_CheckAttachSize(nLength);
    // The buffer is sized once to the length read above. A read that returns zero or an error
    // before it is full, as when the file shrank meanwhile, gives false.
    sOut.assign(static_cast<size_t>(nLength), '\0');
    size_t nDone = 0;
    while (nDone < sOut.size()) {
        const ssize_t n = oFile.Read(&sOut[nDone], sOut.size() - nDone);
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

// Names longer than this (in bytes) are cut: file systems take 255.
constexpr size_t kMaxNameBytes = 200;

// The first nMax bytes of a UTF-8 text, not cutting a character in two.
std::string CutUtf8(const std::string& s, size_t nMax)
{
    if (s.size() <= nMax)
        return s;
    // Steps back from the cut over continuation bytes (10xxxxxx). Example: "aé" is 61 C3 A9; with
    // nMax 2, s[2] is A9, a continuation byte, so n becomes 1 and the result is "a". s[n] is in
    // range because s is longer than nMax.
    size_t n = nMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// The file-name form of a title: anything that could leave the folder or that a file
// system refuses becomes "_".
std::string SafeFileName(const std::string& sName)
{
    std::string s;
    s.reserve(sName.size());
    for (unsigned char c : sName) {
        // Bytes from 0x80 up pass unchanged, so UTF-8 characters survive; only ASCII controls, DEL
        // and the listed punctuation are replaced. Example: "a/b:c" becomes "a_b_c".
        const bool bBad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' ||
                          c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        s += bBad ? '_' : static_cast<char>(c);
    }
    return s;
}

}  // namespace

int64_t g_f_AttachMaxBytes()
{
    // Without globals the default of 2 holds. The option is clamped to 0..100, so 250 gives
    // 100,000,000 bytes, and 0 refuses every non-empty file.
    long nMb = g_pGlobals ? g_pGlobals->GetOptionInt("AttachMaxSize", 2) : 2;
    if (nMb < 0)
        nMb = 0;
    if (nMb > 100)
        nMb = 100;
    return static_cast<int64_t>(nMb) * 1000000;
}

std::string g_f_AttachTooLargeText()
{
    // The limit is shown in whole megabytes, for example 2 for 2,000,000 bytes.
    return g_f_TextWith("msg-attach-max-size", std::to_string(g_f_AttachMaxBytes() / 1000000));
}

void g_f_CheckAttachSize(int64_t nBytes)
{
    // The test is strictly greater, so a file of exactly the limit passes.
    if (nBytes > g_f_AttachMaxBytes())
        throw vhExAttachTooLarge(g_f_AttachTooLargeText());
}

std::string g_f_ReadAttachFile(const std::string& sPath)
{
    std::string s;
    // A failure to open and a short read give the same message; vhExAttachTooLarge from the size
    // check passes through unchanged.
    if (!ReadWhole(sPath, s))
        throw vhExStd(CannotOpen(sPath));
    return s;
}

void g_f_AttachNameOf(const std::string& sPath, std::string& sTitle, std::string& sExt)
{
    const wxFileName oName(wxString::FromUTF8(sPath));
    // wxFileName splits at the last dot: "/tmp/a.tar.gz" gives "a.tar" and "gz".
    sTitle = oName.GetName().ToStdString(wxConvUTF8);
    sExt = oName.GetExt().ToStdString(wxConvUTF8);
}

std::vector<SvhAttachment> g_f_ListAttachments(const std::string& sParentGuid)
{
    std::vector<SvhAttachment> v;
    // The bytes themselves are not fetched. Their length is computed in SQL, and null data counts
    // as 0.
    CGuidQuery q(
        "select guid, parent_guid, attach_header, attach_ext, attach_filename, "
        "last_update, sha1, ifnull(length(attach_data), 0) as size from vh_attach "
        "where parent_guid=? order by id;",
        sParentGuid);
    while (const DBIpp::CRow* pRow = q.Fetch()) {
        SvhAttachment a;
        a.sGuid = pRow->GetString("guid");
        a.sParentGuid = pRow->GetString("parent_guid");
        a.sHeader = pRow->GetString("attach_header");
        a.sExt = pRow->GetString("attach_ext");
        a.sFileName = pRow->GetString("attach_filename");
        a.sLastUpdate = pRow->GetString("last_update");
        a.sSha1 = pRow->GetString("sha1");
        // The size arrives as text; strtoll reads it in base 10, and text that is not a number
        // gives 0.
        a.nSize = std::strtoll(pRow->GetString("size").c_str(), nullptr, 10);
        v.push_back(std::move(a));
    }
    return v;
}

bool g_f_LoadAttachment(const std::string& sGuid, CTcpDataTreeItem& oOut)
{
    // Cleared first, so a false return leaves oOut empty.
    oOut.Clear();
    CTcpDataTreeItem oRows;
    oRows.SetName("Rows");
    {
        CGuidQuery q("select * from vh_attach where guid=?;", sGuid);
        // An empty guid is never fetched and reads as missing.
        const DBIpp::CRow* pRow = sGuid.empty() ? nullptr : q.Fetch();
        if (!pRow)
            return false;
        // The query and its row end at the closing brace, while the columns live on in oRows.
        pRow->AppendTo(&oRows);
    }
    oOut.SetName("AttachRow");
    CTcpDataTreeItem* pRow = oOut.AddChild("Row");
    pRow->CopyFrom(oRows.FindChild("Row"));
    pRow->SetName("Row");
    // A row stored without bytes reads as text; the bytes are binary whatever they are.
    if (!pRow->FindChild("attach_data") || !pRow->FindChild("attach_data")->IsBinary()) {
        const std::string s = pRow->GetChildText("attach_data");
        // Stored again as binary holding the text's bytes; a row with no data gets empty binary.
        pRow->SetChildBinary("attach_data", static_cast<int>(s.size()), s.data());
    }
    SetTableAttributes(*pRow);
    return true;
}

void g_f_NewAttachment(const std::string& sParentGuid, CTcpDataTreeItem& oOut)
{
    oOut.Clear();
    oOut.SetName("AttachRow");
    CTcpDataTreeItem* pRow = oOut.AddChild("Row");
    // The guid is fixed here. The item has no "id", so a later store inserts it.
    pRow->SetChildText("guid", MakeGuid());
    pRow->SetChildText("parent_guid", sParentGuid);
    SetTableAttributes(*pRow);
}

void g_f_SetAttachFile(CTcpDataTreeItem& oAttach, const std::string& sPath,
                       const std::string& sData)
{
    CTcpDataTreeItem* pRow = oAttach.GetChild("Row");
    std::string sTitle, sExt;
    g_f_AttachNameOf(sPath, sTitle, sExt);
    pRow->SetChildBinary("attach_data", static_cast<int>(sData.size()), sData.data());
    pRow->SetChildText("attach_filename", sPath);
    pRow->SetChildText("attach_ext", sExt);
    // A title already given is kept; only an empty one takes the file's name.
    if (pRow->GetChildText("attach_header").empty())
        pRow->SetChildText("attach_header", sTitle);
}

void g_f_StoreAttachment(CTcpDataTreeItem& oAttach, const std::string& sTitle)
{
    CTcpDataTreeItem* pRow = oAttach.FindChild("Row");
    if (!pRow)
        throw vhExStd("in g_f_StoreAttachment pRow == NULL");
    // Only this copy is trimmed, for the check; the stored "attach_filename" keeps its blanks.
    std::string sFile = pRow->GetChildText("attach_filename");
    Strata::TrimRight(sFile);
    if (sFile.empty())
        throw vhExStd("Select file.");
    std::string sHeader = sTitle;
    if (sHeader.empty()) {
        std::string sExt;
        // Example: no title and "/home/u/report.pdf" give "report".
        g_f_AttachNameOf(pRow->GetChildText("attach_filename"), sHeader, sExt);
    }
    Strata::TrimRight(sHeader);
    if (sHeader.empty())
        sHeader = pRow->GetChildText("attach_filename");
    SetTableAttributes(*pRow);
    pRow->SetChildText("attach_header", sHeader);
    if (!pRow->FindChild("attach_data"))
        pRow->SetChildBinary("attach_data", 0, "");
    // The digest is computed after the title and data are settled, so it covers what is saved.
    pRow->SetChildText("sha1", ContentDigest(*pRow));

    CvhTransaction oTx;
    // Decided before the save. An inserted row gets its new id written back into the item, so
    // storing the same item again updates it.
    const bool bNew = pRow->GetChildText("id").empty();
    FzelGetSqlSave(oAttach, false, nullptr);
    if (bNew)
        pRow->SetChildText("id", std::to_string(g_oDbh.LastInsertedId(kTable, "id")));
    // An exception before this line leaves the transaction uncommitted.
    oTx.Commit();
}

std::string g_f_AttachFile(const std::string& sParentGuid, const std::string& sPath,
                           const std::string& sTitle)
{
    // Checked before the file is read, so an unknown parent causes no file I/O.
    if (!RecordExists(sParentGuid))
        throw vhExStd("unknown record '" + sParentGuid + "'");
    const std::string sData = g_f_ReadAttachFile(sPath);
    CTcpDataTreeItem oAttach;
    g_f_NewAttachment(sParentGuid, oAttach);
    g_f_SetAttachFile(oAttach, sPath, sData);
    g_f_StoreAttachment(oAttach, sTitle);
    // The guid made by g_f_NewAttachment.
    return oAttach.FindChild("Row")->GetChildText("guid");
}

std::string g_f_AttachmentData(const std::string& sGuid)
{
    CGuidQuery q("select attach_data from vh_attach where guid=?;", sGuid);
    const DBIpp::CRow* pRow = q.Fetch();
    if (!pRow)
        Unknown(sGuid);
    const DBIpp::CField& f = pRow->Field("attach_data");
    // A null column yields an empty string.
    return f.m_pData ? std::string(f.m_pData, static_cast<size_t>(f.m_nLength)) : std::string();
}

bool g_f_WriteBackAttachment(const std::string& sGuid, const std::string& sPath)
{
    // The whole file first: a program that left it unreadable or half written must not
    // cost the stored copy.
    std::string sData;
    if (!ReadWhole(sPath, sData))
        throw vhExStd(CannotOpen(sPath));

    CvhTransaction oTx;
    CTcpDataTreeItem oAttach;
    // The file is already in memory; an unknown guid throws here, before anything changes.
    if (!g_f_LoadAttachment(sGuid, oAttach))
        Unknown(sGuid);
    CTcpDataTreeItem* pRow = oAttach.FindChild("Row");
    const CTcpDataTreeItem* pOld = pRow->FindChild("attach_data");
    // Equal length and equal bytes mean nothing changed. Returning here leaves oTx uncommitted and
    // the row untouched. With empty data the byte comparison is skipped.
    if (pOld && static_cast<size_t>(pOld->GetDataLen()) == sData.size() &&
        (sData.empty() || std::equal(sData.begin(), sData.end(), pOld->GetData())))
        return false;
    pRow->SetChildBinary("attach_data", static_cast<int>(sData.size()), sData.data());
    pRow->SetChildText("sha1", ContentDigest(*pRow));
    FzelGetSqlSave(oAttach, false, nullptr);
    oTx.Commit();
    return true;
}

void g_f_DeleteAttachment(const std::string& sGuid)
{
    CvhTransaction oTx;
    {
        CGuidQuery q("select id from vh_attach where guid=?;", sGuid);
        // Checked inside the transaction; an empty guid is refused without a fetch.
        if (sGuid.empty() || !q.Fetch())
            Unknown(sGuid);
    }
    CTcpDataTreeItem oRow;
    oRow.SetName("Row");
    // Only "table" and "guid" identify the row for DeleteRowHard.
    oRow.SetAttr("table", kTable);
    oRow.SetAttr("guid", sGuid);
    CvhHeldMessages oHeld;
    if (!DeleteRowHard(oRow))
        throw vhExStd(oHeld.Text("attachment '" + sGuid + "' was not deleted"));
    oTx.Commit();
}

std::string g_f_AttachTempPath(const std::string& sTitle, const std::string& sExt)
{
    // Examples: "a/b" with "pdf" gives "a_b.pdf"; ".." with no extension gives "_.."; an empty
    // title and extension give "_". The extension is cut to 40 bytes.
    std::string sName = CutUtf8(SafeFileName(sTitle), kMaxNameBytes);
    if (!sExt.empty())
        sName += "." + CutUtf8(SafeFileName(sExt), 40);
    if (sName.find_first_not_of('.') == std::string::npos)
        sName = "_" + sName;
    const std::string sDir = g_pGlobals->m_sTmpDir.ToStdString(wxConvUTF8);
    return sDir + "/" + sName;
}

std::string g_f_WriteAttachTempFile(const std::string& sGuid)
{
    CTcpDataTreeItem oAttach;
    if (!g_f_LoadAttachment(sGuid, oAttach))
        Unknown(sGuid);
    const CTcpDataTreeItem* pRow = oAttach.FindChild("Row");
    const std::string sPath =
        g_f_AttachTempPath(pRow->GetChildText("attach_header"), pRow->GetChildText("attach_ext"));
    const wxString sWxPath = wxString::FromUTF8(sPath);
    const CTcpDataTreeItem* pData = pRow->FindChild("attach_data");

    // The result is not checked; a folder that truly cannot be made shows up when Create fails
    // below.
    wxMkDir(g_pGlobals->m_sTmpDir, wxS_DIR_DEFAULT);
    // A file left from an earlier opening may have any mode: a new one is made.
    if (wxFileName::FileExists(sWxPath))
        wxRemoveFile(sWxPath);
    wxFile oFile;
    // Create here does not overwrite, so any old file must be removed first. The new file is
    // readable and writable by its owner only.
    bool bOk = oFile.Create(sWxPath, false, wxS_IRUSR | wxS_IWUSR);
    if (bOk && pData && pData->GetDataLen() > 0)
        bOk = oFile.Write(pData->GetData(), static_cast<size_t>(pData->GetDataLen())) ==
              static_cast<size_t>(pData->GetDataLen());
    if (oFile.IsOpened())
        bOk = oFile.Close() && bOk;
    if (!bOk) {
        if (wxFileName::FileExists(sWxPath))
            wxRemoveFile(sWxPath);
        throw vhExStd("Can't open '" + sPath + "'");
    }
    return sPath;
}
