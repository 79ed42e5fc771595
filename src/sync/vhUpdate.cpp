/*
 * Parses and compares version text, picks the key that release files must be signed with, checks
 * Ed25519 signatures through OpenSSL, and downloads a signed program file into the update folder.
 * g_f_Update_Download asks the service for BinFiles and checks the program file's bytes against
 * its ".sig" sibling before anything is written. It then writes through
 * g_f_Update_WriteProgramFile's ".part" file and rename. g_f_Update_StartUpdater then launches the
 * updater with the process id it must wait for. The version functions rely on the regex in
 * g_f_Update_ParseVersion, which passes only runs of digits to ToInt.
 */
#include "sync/vhUpdate.h"

#include <openssl/evp.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <climits>
#include <memory>
#include <regex>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "strata/TextUtil.h"
#include "sync/vhWebClient.h"

namespace {
// Only ever given digit runs matched by the version regex, so it does no check for other
// characters. It stops as soon as the value passes INT_MAX, while the long long still has room:
// "2147483648" fails on its last digit.
bool ToInt(const std::string& s, int* pn)
{
    long long n = 0;
    for (char c : s) {
        n = n * 10 + (c - '0');
        if (n > INT_MAX)
            return false;
    }
    *pn = static_cast<int>(n);
    return true;
}

// Copies the item's data bytes. An item with no data gives an empty string, which then fails the
// signature's 64-byte size check.
std::string Binary(const Strata::CTcpDataTreeItem& o)
{
    return o.GetDataLen() > 0 ? std::string(o.GetData(), static_cast<size_t>(o.GetDataLen()))
                              : std::string();
}
}  // namespace

bool g_f_Update_ParseVersion(const std::string& sText, SvhVersion* pVersion)
{
    // regex_search takes the first match anywhere in the text, so "v1.2.48-rc" yields 1, 2, 48 and
    // "1.2" yields nothing. The static is compiled once.
    static const std::regex kVersion("([[:digit:]]+)\\.([[:digit:]]+)\\.([[:digit:]]+)");
    std::smatch m;
    if (!std::regex_search(sText, m, kVersion))
        return false;
    SvhVersion o;
    // The numbers are parsed into a local first, so *pVersion stays as it was when any of them
    // overflows.
    if (!ToInt(m.str(1), &o.nMajor) || !ToInt(m.str(2), &o.nMinor) || !ToInt(m.str(3), &o.nBuild))
        return false;
    *pVersion = o;
    return true;
}

bool g_f_Update_IsNewerVersion(const std::string& sText, const SvhVersion& oThan)
{
    SvhVersion o;
    if (!g_f_Update_ParseVersion(sText, &o))
        return false;
    // Compares field by field, most significant first: 1.3.0 against 1.2.48 is newer because 3 >
    // 2, and an equal version is not newer.
    if (o.nMajor != oThan.nMajor)
        return o.nMajor > oThan.nMajor;
    if (o.nMinor != oThan.nMinor)
        return o.nMinor > oThan.nMinor;
    return o.nBuild > oThan.nBuild;
}

bool g_f_Update_IsNewerVersion(const std::string& sText)
{
    return g_f_Update_IsNewerVersion(sText, {vhUpdate::kMajor, vhUpdate::kMinor, vhUpdate::kBuild});
}

std::string g_f_Update_PublicKey()
{
    if (!g_pGlobals)
        return vhUpdate::kReleasePublicKey;
    // An option set to empty text falls back to the release key, so the check never runs against
    // an empty key.
    const std::string s = g_pGlobals->GetOptionText("UpdatePublicKey", vhUpdate::kReleasePublicKey)
                              .ToStdString(wxConvUTF8);
    return s.empty() ? std::string(vhUpdate::kReleasePublicKey) : s;
}

bool g_f_Update_VerifySignature(const std::string& sData, const std::string& sSignature,
                                const std::string& sPublicKeyHex)
{
    std::string sKey;
    // A raw Ed25519 public key is 32 bytes and a signature 64. Key text of the wrong length or
    // with bad hex is refused here, before OpenSSL sees it.
    if (!Strata::HexDecode(sPublicKeyHex, sKey) || sKey.size() != 32 || sSignature.size() != 64)
        return false;
    // The deleters free the key and the context on every return path.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(sKey.data()),
                                    sKey.size()),
        &EVP_PKEY_free);
    if (!pKey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pCtx(EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free);
    // Ed25519 signs the message itself, in one pass: no digest is named.
    return pCtx && EVP_DigestVerifyInit(pCtx.get(), nullptr, nullptr, nullptr, pKey.get()) == 1 &&
           EVP_DigestVerify(pCtx.get(), reinterpret_cast<const unsigned char*>(sSignature.data()),
                            sSignature.size(), reinterpret_cast<const unsigned char*>(sData.data()),
                            sData.size()) == 1;
}

bool g_f_Update_WriteProgramFile(const std::string& sPath, const std::string& sBytes)
{
    const wxString sTarget = wxString::FromUTF8(sPath);
    const wxString sPart = sTarget + ".part";
    bool bOk = false;
    {
        // The inner scope closes the file through the destructor even when a failed Write skips
        // the explicit Close. Only then do the size check, the rename and the removal run.
        wxFFile oFile(sPart, "wb");
        bOk = oFile.IsOpened() && oFile.Write(sBytes.data(), sBytes.size()) == sBytes.size() &&
              oFile.Flush() && oFile.Close();
    }
    // A short write on a full disk can still report success until the file is closed; the
    // length on disk is the last word before the file may replace anything.
    bOk = bOk && wxFileName::GetSize(sPart) == wxULongLong(sBytes.size());
    // Read, write and execute for the owner only, so the updater can start the file it moves into
    // place.
    bOk = bOk && wxFileName(sPart).SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE |
                                                  wxPOSIX_USER_EXECUTE);
    // The overwrite flag replaces a program file left by an earlier download.
    bOk = bOk && wxRenameFile(sPart, sTarget, true);
    // A failed attempt leaves no ".part" file behind for the next one.
    if (!bOk && wxFileExists(sPart))
        wxRemoveFile(sPart);
    return bOk;
}

bool g_f_Update_Download(CvhWebClient& oClient, const std::string& sProgramDir,
                         const std::string& sPublicKeyHex, std::string* psError)
{
    auto pReq = g_f_Web_NewRequest(vhWeb::kGetNewVersionBinFiles);
    std::unique_ptr<Strata::CTcpDataTreeObj> pAnswer;
    // Only CvhWebError is turned into *psError here. Any other exception from Post reaches the
    // caller.
    try {
        pAnswer = oClient.Post(*pReq);
    } catch (const CvhWebError& e) {
        *psError = e.what();
        return false;
    }
    if (pAnswer->GetChildText("Status") != vhWeb::kOk) {
        *psError = "server " + pAnswer->GetChildText("Mess");
        return false;
    }
    const Strata::CTcpDataTreeItem* pFiles = pAnswer->FindChild("BinFiles");
    const Strata::CTcpDataTreeItem* pExe =
        pFiles ? pFiles->FindChild(vhUpdate::kProgramFile) : nullptr;
    if (!pExe) {
        *psError = "!pItemExe";
        return false;
    }
    const Strata::CTcpDataTreeItem* pSig =
        pFiles->FindChild(std::string(vhUpdate::kProgramFile) + vhUpdate::kSignatureSuffix);
    const std::string sBytes = Binary(*pExe);
    // Both a missing signature and a failed check return before the update folder is even created.
    if (!pSig || !g_f_Update_VerifySignature(sBytes, Binary(*pSig), sPublicKeyHex)) {
        *psError = "!signature of the program file";
        return false;
    }
    const std::string sName = std::string(vhUpdate::kUpdateDir) + "/" + vhUpdate::kProgramFile;
    const std::string sDir = sProgramDir + "/" + vhUpdate::kUpdateDir;
    // A missing update folder is created first. Failing to create it and failing to write the file
    // give the same message.
    if ((!wxDirExists(wxString::FromUTF8(sDir)) && !wxMkdir(wxString::FromUTF8(sDir))) ||
        !g_f_Update_WriteProgramFile(sProgramDir + "/" + sName, sBytes)) {
        *psError = "Can not open file " + sName;
        return false;
    }
    return true;
}

bool g_f_Update_StartUpdater(const std::string& sProgramDir, long nWaitPid)
{
    // The argument list is the updater's path followed by the pid as decimal text. Whether the
    // start succeeded is passed straight through.
    return g_f_OsStartProgram(
        {sProgramDir + "/" + vhUpdate::kUpdateDir + "/" + vhUpdate::kUpdaterFile,
         std::to_string(nWaitPid)});
}
