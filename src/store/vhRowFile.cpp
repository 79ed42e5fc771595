/*
 * Turns a row container into the bytes of a row file and back again. Writing copies the container
 * into a document root (FillRoot). Without a password that root is compressed and scrambled with
 * the safe-info key. With a password the compressed root's form is sealed under header fields that
 * name the method and its parameters, and the root is then replaced by one binary child holding
 * the sealed bytes. Reading loads the document and takes the sealed path when the Cipher header is
 * set, or the scrambled path when a "CompressedRoot" child exists. It asks for a password only
 * where the file has one, then rebuilds the container with ToContainer. Passwords, answers and
 * plain bytes are kept in strings that are wiped when they go out of scope.
 */
#include "store/vhRowFile.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cstdlib>

#include "platform/vhOsProcess.h"
#include "store/vhAtomicFile.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRowFileSeal.h"
#include "store/vhSafeKeys.h"
#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeObj.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;

namespace {
// Header fields of a sealed file. Their values name the methods, so that a file sealed
// some other way by a later program is told apart instead of failing as a wrong password.
const char* const kHeadCipher = "Cipher";
const char* const kHeadKdf = "Kdf";
const char* const kHeadIterations = "KdfIterations";
const char* const kHeadSalt = "KdfSalt";
const char* const kHeadNonce = "Nonce";
// These are the only values ReadSealed accepts; a file with any other Cipher or Kdf header is
// refused as not a row file, without any password being asked for.
const char* const kCipher = "AES-256-GCM";
const char* const kKdf = "PBKDF2-HMAC-SHA256";
const char* const kSealed = "SealedRoot";

// Row files carry attachments; anything larger than this is no row file of ours.
constexpr wxFileOffset kMaxRowFile = wxFileOffset(1) << 30;

// These texts are raised as they stand; the wrong-password message, in contrast, is looked up
// through g_f_TextUtf8.
const char* const kEmpty = "Varnholt rows file is empty";
const char* const kNotRowFile = "Not a Varnholt rows file";

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// Strips blanks, tabs, CR and LF from both ends, and an all-blank string gives empty. For example
// "  ab \n" has its first non-blank at 2 and its last at 3, so it yields substr(2, 2) = "ab".
std::string Trimmed(const std::string& s)
{
    const char* const szBlank = " \t\r\n";
    const size_t nFirst = s.find_first_not_of(szBlank);
    if (nFirst == std::string::npos)
        return std::string();
    return s.substr(nFirst, s.find_last_not_of(szBlank) - nFirst + 1);
}

// The string is sized by GetFormSize first, and SaveBytes then writes the item's form straight
// into its buffer.
std::string FormOf(const CTcpDataTreeItem& oItem)
{
    std::string s(oItem.GetFormSize(), '\0');
    oItem.SaveBytes(reinterpret_cast<unsigned char*>(&s[0]), nullptr);
    return s;
}

// Saves the whole document, headers included, into memory and returns those bytes.
std::string DocumentBytes(const CTcpDataTreeObj& oDoc)
{
    Strata::CFileMem oMem;
    oDoc.Save(oMem, 30000);
    return std::string(reinterpret_cast<const char*>(oMem.GetData()), oMem.GetSize());
}

// The file's root: the container's records as rows of their tables, without the
// attributes a record tree gives them in memory.
void FillRoot(const CTcpDataTreeItem& oContainer, CTcpDataTreeItem& oRoot)
{
    oRoot.SetAttr("dbguid", oContainer.GetAttr("dbguid"));
    // Always empty: a password is never written into the file.
    oRoot.SetAttr("passwd", "");
    // Both tables are always added, even when the container lacks one, so every file written here
    // has a "vh_row" and a "vh_attach".
    for (const char* szTable : {"vh_row", "vh_attach"}) {
        CTcpDataTreeItem* pTable = oRoot.AddChild(szTable);
        const CTcpDataTreeItem* pFrom = oContainer.FindChild(szTable);
        for (const CTcpDataTreeItem* p = pFrom ? pFrom->FindChild("Row") : nullptr; p;
             p = p->FindNext("Row")) {
            CTcpDataTreeItem* pRow = pTable->AddChild("Row");
            pRow->CopyFrom(p);
            // Each copied row is stripped of all its attributes by removing the first one until
            // none remain.
            while (CTcpDataTreeItem* pAttr = pRow->GetFirstAttr())
                pAttr->Remove();
        }
    }
}

// A document whose root was unpacked into the container's form.
void ToContainer(const CTcpDataTreeItem& oRoot, CTcpDataTreeItem& oContainer)
{
    // Cleared first so nothing the container held before mixes with the file's rows; a table the
    // file lacks becomes an empty child.
    oContainer.Clear();
    oContainer.SetName("RowsContainer");
    oContainer.SetAttr("dbguid", oRoot.GetAttr("dbguid"));
    for (const char* szTable : {"vh_row", "vh_attach"}) {
        CTcpDataTreeItem* pTable = oContainer.AddChild(szTable);
        if (const CTcpDataTreeItem* pFrom = oRoot.FindChild(szTable))
            pTable->CopyFrom(pFrom);
    }
}

// The answer to the password question, trimmed as it was when the file was written;
// false when the user cancelled.
bool Ask(const FvhRowFilePassword& fnAsk, std::string& sPassword)
{
    std::string sAnswer;
    CvhWipeOnExit oWipe(sAnswer);
    // A missing callback counts the same as a cancelled question.
    if (!fnAsk || !fnAsk(sAnswer))
        return false;
    // Trimmed the same way g_f_RowFileBytes trims before sealing, so a password typed with extra
    // blanks at its ends still matches.
    sPassword = Trimmed(sAnswer);
    return true;
}

[[noreturn]] void WrongPassword()
{
    throw vhExStd(g_f_TextUtf8("msg-Incorrect-password"));
}

bool ReadSealed(const CTcpDataTreeObj& oDoc, const FvhRowFilePassword& fnAsk,
                CTcpDataTreeItem& oContainer)
{
    SvhSealParams oParams;
    const std::string sIterations = oDoc.GetHead(kHeadIterations);
    char* pEnd = nullptr;
    // pEnd marks where the digits stop; the check below requires it to reach the end, so text like
    // "600000x" is refused.
    oParams.nIterations = std::strtol(sIterations.c_str(), &pEnd, 10);
    const CTcpDataTreeItem* pSealed = oDoc.FindChild(kSealed);
    // Every format check happens before the user is asked, so nobody is prompted for the password
    // of a file that cannot be opened. The range of the parameters is left to g_f_Unseal, which
    // answers false for out-of-range values.
    if (oDoc.GetHead(kHeadCipher) != kCipher || oDoc.GetHead(kHeadKdf) != kKdf ||
        sIterations.empty() || *pEnd != '\0' ||
        !Strata::HexDecode(oDoc.GetHead(kHeadSalt), oParams.sSalt) ||
        !Strata::HexDecode(oDoc.GetHead(kHeadNonce), oParams.sNonce) || !pSealed ||
        !pSealed->IsBinary())
        throw vhExStd(kNotRowFile);

    std::string sPassword;
    CvhWipeOnExit oWipePassword(sPassword);
    if (!Ask(fnAsk, sPassword))
        return false;
    const std::string sSealedBytes(pSealed->GetData(), static_cast<size_t>(pSealed->GetDataLen()));
    std::string sPlain;
    CvhWipeOnExit oWipePlain(sPlain);
    // The header text is the associated data, so a changed header field fails the same check as a
    // wrong password.
    if (!g_f_Unseal(sSealedBytes, sPassword, oParams, oDoc.HeaderText(), sPlain))
        WrongPassword();

    CTcpDataTreeObj oInner;
    try {
        // The opened bytes are the compressed root's form, and Uncompress unpacks it. Any library
        // parse error is reported as not a row file.
        oInner.LoadBytes(reinterpret_cast<const unsigned char*>(sPlain.data()), sPlain.size());
        if (!oInner.Uncompress())
            throw vhExStd(kNotRowFile);
    } catch (const Strata::CException&) {
        throw vhExStd(kNotRowFile);
    }
    ToContainer(oInner, oContainer);
    return true;
}

bool ReadScrambled(CTcpDataTreeObj& oDoc, const FvhRowFilePassword& fnAsk,
                   CTcpDataTreeItem& oContainer)
{
    try {
        // Uses the same safe-info key g_f_RowFileBytes scrambles with.
        if (!oDoc.SetKeyAndUncompress(g_f_SafeInfoKey()))
            throw vhExStd(kNotRowFile);
    } catch (const Strata::CException&) {
        // Scrambled with another installation's key, or damaged.
        throw vhExStd(kNotRowFile);
    }
    const std::string sStored = oDoc.GetAttr("passwd");
    // An empty "passwd" means no question is asked at all. Otherwise the trimmed answer must equal
    // the stored text exactly.
    if (!sStored.empty()) {
        std::string sPassword;
        CvhWipeOnExit oWipe(sPassword);
        if (!Ask(fnAsk, sPassword))
            return false;
        if (sPassword != sStored)
            WrongPassword();
    }
    ToContainer(oDoc, oContainer);
    return true;
}
}  // namespace

std::string g_f_RowFileBytes(const CTcpDataTreeItem& oContainer, const std::string& sPassword)
{
    std::string sKeyPassword = Trimmed(sPassword);
    CvhWipeOnExit oWipe(sKeyPassword);
    CTcpDataTreeObj oDoc;
    FillRoot(oContainer, oDoc);
    // A password made only of blanks trims to empty and so writes the scrambled, unsealed form.
    if (sKeyPassword.empty()) {
        oDoc.SetKeyAndCompress(g_f_SafeInfoKey());
        return DocumentBytes(oDoc);
    }

    // The root is compressed before its form is taken, so the plain bytes being sealed are the
    // compressed document.
    oDoc.Compress(false);
    std::string sPlain = FormOf(oDoc);
    CvhWipeOnExit oWipePlain(sPlain);
    const SvhSealParams oParams = g_f_NewSealParams();
    // The headers are set before HeaderText is taken for the seal, so all of them are bound to it;
    // ReadSealed passes HeaderText back as the associated data.
    oDoc.SetHead(kHeadCipher, kCipher);
    oDoc.SetHead(kHeadKdf, kKdf);
    oDoc.SetHead(kHeadIterations, std::to_string(oParams.nIterations));
    oDoc.SetHead(kHeadSalt, Strata::HexEncode(oParams.sSalt));
    oDoc.SetHead(kHeadNonce, Strata::HexEncode(oParams.sNonce));
    const std::string sSealed = g_f_Seal(sPlain, sKeyPassword, oParams, oDoc.HeaderText());
    // The root is rebuilt so that it holds only the sealed bytes, under kSealed.
    oDoc.Clear();
    oDoc.SetNameText("Root", "");
    oDoc.SetChildBinary(kSealed, static_cast<int>(sSealed.size()), sSealed.data());
    return DocumentBytes(oDoc);
}

void g_f_WriteRowFile(const wxString& sPath, const CTcpDataTreeItem& oContainer,
                      const std::string& sPassword)
{
    const std::string sBytes = g_f_RowFileBytes(oContainer, sPassword);
    wxLogNull oNoLog;  // the failure is raised to the caller, who tells the user
    try {
        // Any failure of the atomic write is replaced by a message that names the path.
        CvhAtomicFile::WriteAll(sPath, sBytes);
    } catch (const vhExStd&) {
        throw vhExStd("Can't open '" + Utf8(sPath) + "'");
    }
}

bool g_f_RowFileFromBytes(const std::string& sBytes, const FvhRowFilePassword& fnAsk,
                          CTcpDataTreeItem& oContainer)
{
    // Cleared first, so a cancelled question or an exception leaves the container empty.
    oContainer.Clear();
    if (sBytes.empty())
        throw vhExStd(kEmpty);
    CTcpDataTreeObj oDoc;
    try {
        Strata::CFileMem oMem(sBytes.data(), sBytes.size());
        oDoc.Load(oMem, 0);
    } catch (const Strata::CException&) {
        throw vhExStd(kNotRowFile);
    }
    // The Cipher header is tested first; a file without it must have a "CompressedRoot" child, and
    // any other document is refused.
    if (!oDoc.GetHead(kHeadCipher).empty())
        return ReadSealed(oDoc, fnAsk, oContainer);
    if (oDoc.FindChild("CompressedRoot"))
        return ReadScrambled(oDoc, fnAsk, oContainer);
    throw vhExStd(kNotRowFile);
}

bool g_f_ReadRowFile(const wxString& sPath, const FvhRowFilePassword& fnAsk,
                     CTcpDataTreeItem& oContainer)
{
    oContainer.Clear();
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    // Only a regular file: opening a FIFO would wait for a writer forever.
    if (!wxFileName::FileExists(sPath))
        throw vhExStd(kEmpty);
    wxFFile oFile(sPath, "rb");
    if (!oFile.IsOpened())
        throw vhExStd("Can't open '" + Utf8(sPath) + "'");
    const wxFileOffset nLen = oFile.Length();
    if (nLen == 0)
        throw vhExStd(kEmpty);
    // A negative length means the length could not be read. Lengths above 1 GiB are refused before
    // any memory is allocated for them.
    if (nLen < 0 || nLen > kMaxRowFile)
        throw vhExStd(kNotRowFile);
    std::string sBytes(static_cast<size_t>(nLen), '\0');
    // A short read counts as a file that cannot be opened.
    if (oFile.Read(&sBytes[0], sBytes.size()) != sBytes.size())
        throw vhExStd("Can't open '" + Utf8(sPath) + "'");
    return g_f_RowFileFromBytes(sBytes, fnAsk, oContainer);
}

wxString g_f_RowFileName(const CTcpDataTreeItem& oContainer)
{
    const CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    const CTcpDataTreeItem* pFirst = pRows ? pRows->FindChild("Row") : nullptr;
    wxString sName = wxString::FromUTF8(pFirst ? Trimmed(pFirst->GetChildText("row_header")) : "");
    for (wxString::iterator it = sName.begin(); it != sName.end(); ++it) {
        const wxUniChar c = *it;
        // Control characters and the characters reserved in file names become "_", so "a/b: c"
        // gives "a_b_ c".
        if (c < 0x20 || wxString("/\\:*?\"<>|").Find(c) != wxNOT_FOUND)
            *it = '_';
    }
    // A name of dots alone would name a folder.
    if (sName.find_first_not_of('.') == wxString::npos)
        sName = "rows";
    return sName + ".vhrows";
}
