#pragma once
// Updates of the program itself: its own version, the version text the service publishes,
// the release signature every program file carries, and the download of a new program
// file into the update folder, from where vhUpdater puts it in place.
//
// The download refuses a file whose signature does not verify against the option
// UpdatePublicKey before a byte of it is written: downloaded code never runs unchecked.
#include <string>

class CvhWebClient;

namespace vhUpdate {
// The version compiled into the program.
inline constexpr int kMajor = 1;
inline constexpr int kMinor = 2;
inline constexpr int kBuild = 48;
inline constexpr char kVersionText[] = "1.2.48";

// The main program's file name, in the program folder, in the update folder and as the
// child of BinFiles that carries it; and the updater's name in the update folder.
#ifdef _WIN32
inline constexpr char kProgramFile[] = "Varnholt.exe";
inline constexpr char kUpdaterFile[] = "vhUpdater.exe";
#else
inline constexpr char kProgramFile[] = "Varnholt";
inline constexpr char kUpdaterFile[] = "vhUpdater";
#endif
inline constexpr char kUpdateDir[] = "update";
// The child of BinFiles beside a file F that holds its signature is F + kSignatureSuffix.
inline constexpr char kSignatureSuffix[] = ".sig";

// The public key of the project's releases (Ed25519, 32 bytes as 64 hexadecimal digits):
// the default of the option UpdatePublicKey. A self-hosted service signs with a key of its
// own (vhService --make-release-key) and its users set that key's public half.
inline constexpr char kReleasePublicKey[] =
    "9b28f6ed1778d7431cfca7b82be14bd8ae34bd545c0bf3ff6c75375ff7bb9e95";
}  // namespace vhUpdate

struct SvhVersion {
    int nMajor = 0;
    int nMinor = 0;
    int nBuild = 0;
};

// Finds the first "major.minor.build" (three runs of decimal digits joined by dots) in
// sText. False, leaving *pVersion alone, when there is none or a number does not fit an int.
bool g_f_Update_ParseVersion(const std::string& sText, SvhVersion* pVersion);

// Whether the version in sText is greater than oThan (major first, then minor, then
// build); false when sText holds no version. Without oThan: than the program's own.
bool g_f_Update_IsNewerVersion(const std::string& sText, const SvhVersion& oThan);
bool g_f_Update_IsNewerVersion(const std::string& sText);

// The key the program checks program files against: the option UpdatePublicKey, by
// default vhUpdate::kReleasePublicKey.
std::string g_f_Update_PublicKey();

// Whether sSignature is a valid Ed25519 signature of sData under the public key given as
// 64 hexadecimal digits. False (never raises) for a malformed key or signature.
bool g_f_Update_VerifySignature(const std::string& sData, const std::string& sSignature,
                                const std::string& sPublicKeyHex);

// Asks the service for the new program files (GetNewVersionBinFiles), checks the program
// file's signature against sPublicKeyHex and writes it to sProgramDir/update/<program
// file> through a temporary file beside it, checked for its full length and renamed into
// place with its run bits set. Returns true when the file is in place. Otherwise false
// with *psError the reason, as the version dialog shows it:
//   "Server not return data"              the answer had no body
//   "server " + Mess                      the service refused (Status not "OK")
//   "!pItemExe"                           no program file among BinFiles
//   "!signature of the program file"      no signature, or one that does not verify;
//                                         nothing was written
//   "Can not open file update/<file>"     the file could not be written completely
// Transport failures raise as CvhWebClient::Post does.
bool g_f_Update_Download(CvhWebClient& oClient, const std::string& sProgramDir,
                         const std::string& sPublicKeyHex, std::string* psError);

// Writes sBytes to sPath through sPath + ".part": written, flushed, its length checked,
// made executable by its owner and renamed over sPath. False (the target untouched, the
// temporary file removed) when any step fails.
bool g_f_Update_WriteProgramFile(const std::string& sPath, const std::string& sBytes);

// Starts sProgramDir/update/<updater> with nWaitPid (the process it waits for to end
// before it replaces the program) and does not wait for it. False when it cannot be started.
bool g_f_Update_StartUpdater(const std::string& sProgramDir, long nWaitPid);
