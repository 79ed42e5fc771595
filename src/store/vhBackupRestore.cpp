#include "store/vhBackupRestore.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vhOsFiles.h"
#include "platform/vhOsProcess.h"
#include "store/vhAtomicFile.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"

namespace {
const char* const kJournalName = "vh-restore.journal";
const char* const kJournalMagic = "varnholt restore 1";
// What a restore leaves beside a database that the engine would take for its own.
const char* const kEngineFiles[] = {"-journal", "-wal", "-shm"};

// An encrypted database or info file barely compresses: an entry that claims to unpack
// to far more than it takes in the archive is a bomb, not a safe. Small entries pass.
constexpr uint64_t kMaxRatio = 100;
constexpr uint64_t kAnyRatioBelow = 1 << 20;
// Info files hold a few short fields.
constexpr uint64_t kMaxInfoEntry = 64 << 10;
// A restore leaves at least this much of the disk free.
constexpr uint64_t kKeepFree = 16 << 20;
// The smallest page the engine writes; a database is whole pages.
constexpr uint64_t kPage = 512;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

wxString JournalPath()
{
    return g_pGlobals->m_sBaseDir + "/" + kJournalName;
}

// szKind names what sPath was taken for: "backup", or "copy" for a safe's files elsewhere.
[[noreturn]] void Refuse(const wxString& sPath, const std::string& sWhy,
                         const char* szKind = "backup")
{
    throw vhExStd("Not a " + std::string(szKind) + " of a safe: '" + Utf8(sPath) + "' (" + sWhy +
                  ")");
}

// An entry may only name a file of the folder it goes to.
bool IsBareName(const wxString& sName)
{
    if (sName.empty() || sName == "." || sName == "..")
        return false;
    for (wxUniChar c : sName) {
        if (c == '/' || c == '\\' || c == ':' || c < 0x20)
            return false;
    }
    return true;
}

bool IsTemplateName(const std::string& sStem)
{
    return wxString::FromUTF8(sStem).IsSameAs("empty1", false);
}

struct SEntry {
    wxString sName;
    uint64_t nSize = 0;
};

// The catalogue of a backup, checked: the database entry first, then the info entry.
std::vector<SEntry> ReadCatalogue(const wxString& sPath, std::string* pDbguid)
{
    const std::string sOpenError = "Can not open file  '" + Utf8(sPath) + "'";
    // Only a regular file: a FIFO would wait for a writer forever.
    if (!wxFileExists(sPath))
        throw vhExStd(sOpenError);
    wxFFileInputStream oIn(sPath);
    if (!oIn.IsOk())
        throw vhExStd(sOpenError);
    wxZipInputStream oZip(oIn);
    if (!oZip.IsOk())
        throw vhExStd(sOpenError);
    wxDiskspaceSize_t nFree = 0;
    const bool bKnowFree = wxGetDiskSpace(g_pGlobals->m_sBaseDir, nullptr, &nFree);
    uint64_t nTotal = 0;
    SEntry oDb, oInfo;
    int nDb = 0, nInfo = 0, nOther = 0;
    while (std::unique_ptr<wxZipEntry> pEntry{oZip.GetNextEntry()}) {
        const wxString sName = pEntry->GetName(wxPATH_UNIX);
        if (!IsBareName(sName))
            throw vhExStd("Bad file name '" + Utf8(sName) + "' in '" + Utf8(sPath) + "'");
        const wxFileOffset nSize = pEntry->GetSize();
        const wxFileOffset nPacked = pEntry->GetCompressedSize();
        if (nSize < 0 || nPacked < 0)
            Refuse(sPath, "an entry of unknown size");
        const uint64_t nMax = std::max<uint64_t>(kAnyRatioBelow, uint64_t(nPacked) * kMaxRatio);
        if (uint64_t(nSize) > nMax)
            Refuse(sPath, "an entry that unpacks to far more than it holds");
        nTotal += uint64_t(nSize);
        if (bKnowFree && nTotal + kKeepFree > static_cast<uint64_t>(nFree.GetValue()))
            throw vhExStd("Not enough free disk space to restore '" + Utf8(sPath) + "'");
        SEntry oEntry{sName, uint64_t(nSize)};
        if (sName.EndsWith(".base")) {
            oDb = oEntry;
            ++nDb;
        } else if (sName.EndsWith(".dat")) {
            oInfo = oEntry;
            ++nInfo;
        } else {
            ++nOther;
        }
    }
    if (oZip.GetLastError() == wxSTREAM_READ_ERROR)
        throw vhExStd(sOpenError);
    if (nDb != 1 || nInfo != 1 || nOther != 0)
        Refuse(sPath, "it must hold one database and one info file");
    const std::string sStem = Utf8(oDb.sName.BeforeLast('.'));
    if (Utf8(oInfo.sName.BeforeLast('.')) != sStem)
        Refuse(sPath, "its two files belong to different safes");
    if (!g_f_IsPlainSafeId(sStem) || IsTemplateName(sStem))
        Refuse(sPath, "'" + sStem + "' cannot name a safe");
    if (oInfo.nSize > kMaxInfoEntry)
        Refuse(sPath, "its info file is too large");
    *pDbguid = sStem;
    return {oDb, oInfo};
}

// Unpacks the entry the stream stands at into oFile: exactly its catalogue size, its
// checksum verified by the stream.
void Unpack(wxZipInputStream& oZip, const SEntry& oEntry, CvhAtomicFile& oFile,
            const wxString& sPath)
{
    std::vector<char> buf(1 << 16);
    uint64_t nTotal = 0;
    while (true) {
        oZip.Read(buf.data(), buf.size());
        const size_t n = oZip.LastRead();
        if (n == 0)
            break;
        nTotal += n;
        if (nTotal > oEntry.nSize)
            Refuse(sPath, "an entry larger than its catalogue says");
        oFile.Write(buf.data(), n);
    }
    if (oZip.GetLastError() != wxSTREAM_EOF || nTotal != oEntry.nSize)
        throw vhExStd("Can not open file  '" + Utf8(sPath) + "'");
    oFile.Seal();
}

void CheckDatabase(const wxString& sDbPath, const Strata::CTcpDataTreeItem& oInfo,
                   const std::string& sPassword, const wxString& sPath,
                   const char* szKind = "backup")
{
    // An empty or cut file would open as a new, empty safe under any key; a plain
    // database is no safe of ours.
    const wxULongLong nSize = wxFileName::GetSize(sDbPath);
    if (nSize == wxInvalidSize || nSize.GetValue() < 2 * kPage || nSize.GetValue() % kPage != 0)
        Refuse(sPath, "its database is not whole", szKind);
    char head[16] = {};
    wxFFile oFile(sDbPath, "rb");
    if (!oFile.IsOpened() || oFile.Read(head, sizeof head) != sizeof head ||
        std::string(head, sizeof head) == std::string("SQLite format 3\0", 16))
        Refuse(sPath, "its database is not encrypted", szKind);
    oFile.Close();
    // Without a check value the key is the template key and k; else only the password
    // tells it.
    const std::string sK = oInfo.GetChildText("k");
    if (oInfo.GetChildText("PasswdSha").empty() || !sPassword.empty()) {
        if (!g_f_CheckSafePassword(oInfo, sPassword))
            Refuse(sPath, "the password does not fit", szKind);
        bool bOpens = false;
        for (std::string& sKey : g_f_KeyTextsToTry(oInfo, sPassword, sK)) {
            bOpens = bOpens || g_f_DatabaseOpens(Utf8(sDbPath), sKey, true);
            g_f_OsWipe(sKey);
        }
        if (!bOpens)
            Refuse(sPath, "its database does not open with the key of its info file", szKind);
    }
}

// Copies the file sFrom into oFile and seals it; at most nMax bytes are taken.
void CopyInto(const wxString& sFrom, CvhAtomicFile& oFile, uint64_t nMax)
{
    const std::string sLoadError = "Can not load file  '" + Utf8(sFrom) + "'";
    wxFFile oIn(sFrom, "rb");
    if (!oIn.IsOpened())
        throw vhExStd(sLoadError);
    std::vector<char> buf(1 << 16);
    uint64_t nTotal = 0;
    while (true) {
        const size_t n = oIn.Read(buf.data(), buf.size());
        if (n == 0)
            break;
        nTotal += n;
        if (nTotal > nMax)
            Refuse(sFrom, "the file is far too large", "copy");
        oFile.Write(buf.data(), n);
    }
    if (oIn.Error())
        throw vhExStd(sLoadError);
    oFile.Seal();
}

struct SJournal {
    std::string sDbguid;
    std::string sStagedDb;    // file name in the base directory
    std::string sStagedInfo;  // file name in the safes directory
};

std::string JournalText(const SJournal& j)
{
    return std::string(kJournalMagic) + "\n" + j.sDbguid + "\n" + j.sStagedDb + "\n" +
           j.sStagedInfo + "\n";
}

bool ParseJournal(const std::string& sText, SJournal* pJournal)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t n; (n = sText.find('\n', nStart)) != std::string::npos; nStart = n + 1)
        lines.push_back(sText.substr(nStart, n - nStart));
    if (lines.size() != 4 || lines[0] != kJournalMagic)
        return false;
    pJournal->sDbguid = lines[1];
    pJournal->sStagedDb = lines[2];
    pJournal->sStagedInfo = lines[3];
    // Whatever it says, it can only move temporary files onto the two files of one safe.
    for (const std::string& s : {lines[2], lines[3]})
        if (!IsBareName(wxString::FromUTF8(s)) || !CvhAtomicFile::IsTempName(wxString::FromUTF8(s)))
            return false;
    return g_f_IsPlainSafeId(pJournal->sDbguid) && !IsTemplateName(pJournal->sDbguid);
}

// Moves the staged pair into place and removes the journal. Each step can be repeated:
// a staged file that is gone is in place already.
void ApplyJournal(const SJournal& j)
{
    const wxString sBaseDir = g_pGlobals->m_sBaseDir;
    const wxString sSafesDir = g_pGlobals->m_sSafesDir;
    const wxString sStagedDb = sBaseDir + "/" + wxString::FromUTF8(j.sStagedDb);
    const wxString sStagedInfo = sSafesDir + "/" + wxString::FromUTF8(j.sStagedInfo);
    const wxString sDb = g_f_SafeDbPath(j.sDbguid);
    const wxString sInfo = g_f_SafeInfoPath(j.sDbguid);
    if (wxFileExists(sStagedDb)) {
        for (const char* szSuffix : kEngineFiles) {
            const wxString sEngineFile = sDb + szSuffix;
            if (wxFileExists(sEngineFile)) {
                g_f_DurablePoint("remove");
                if (!wxRemoveFile(sEngineFile))
                    throw vhExStd("Can not remove file  '" + Utf8(sEngineFile) + "'");
            }
        }
        g_f_DurablePoint("rename");
        if (!wxRenameFile(sStagedDb, sDb, true))
            throw vhExStd("Can not create file  '" + Utf8(sDb) + "'");
        g_f_OsSyncFolder(sBaseDir);
    }
    if (wxFileExists(sStagedInfo)) {
        g_f_DurablePoint("rename");
        if (!wxRenameFile(sStagedInfo, sInfo, true))
            throw vhExStd("Can not create file  '" + Utf8(sInfo) + "'");
        g_f_OsSyncFolder(sSafesDir);
    }
    g_f_DurablePoint("remove");
    wxRemoveFile(JournalPath());
    g_f_OsSyncFolder(sBaseDir);
}

// With the restore lock held: finishes the journal that is there, if any.
void FinishJournal()
{
    const wxString sJournal = JournalPath();
    if (!wxFileExists(sJournal))
        return;
    std::string sText(4096, '\0');
    wxFFile oFile(sJournal, "rb");
    sText.resize(oFile.IsOpened() ? oFile.Read(&sText[0], sText.size()) : 0);
    oFile.Close();
    SJournal j;
    if (!ParseJournal(sText, &j)) {
        // Written in one step by a restore, so never half a journal: this one is not ours.
        wxRemoveFile(sJournal);
        return;
    }
    ApplyJournal(j);
}

// Restores of one program folder take turns on a lock of its base directory.
bool LockRestores(CvhOsFileLock& oLock, bool bWait)
{
    const wxString sBaseDir = g_pGlobals->m_sBaseDir;
    if (!wxDirExists(sBaseDir))
        wxFileName::Mkdir(sBaseDir, 0777, wxPATH_MKDIR_FULL);
    return oLock.Lock(sBaseDir, false, bWait);
}
}  // namespace

std::string g_f_RestoreBackup(const wxString& sPath, const std::string& sPassword)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    if (!g_pGlobals)
        throw vhExStd("Can not open file  '" + Utf8(sPath) + "'");
    std::string sDbguid;
    const std::vector<SEntry> entries = ReadCatalogue(sPath, &sDbguid);

    CvhOsFileLock oLock;
    if (!LockRestores(oLock, true))
        throw vhExStd("Can not create file  '" + Utf8(g_pGlobals->m_sBaseDir) + "'");
    FinishJournal();
    for (const wxString& sDir : {g_pGlobals->m_sBaseDir, g_pGlobals->m_sSafesDir})
        if (!wxDirExists(sDir))
            wxFileName::Mkdir(sDir, 0777, wxPATH_MKDIR_FULL);

    // Unpacked beside their targets, so that the renames stay within a folder.
    CvhAtomicFile oDb(g_f_SafeDbPath(sDbguid));
    CvhAtomicFile oInfo(g_f_SafeInfoPath(sDbguid));
    {
        wxFFileInputStream oIn(sPath);
        wxZipInputStream oZip(oIn);
        if (!oIn.IsOk() || !oZip.IsOk())
            throw vhExStd("Can not open file  '" + Utf8(sPath) + "'");
        while (std::unique_ptr<wxZipEntry> pEntry{oZip.GetNextEntry()}) {
            const wxString sName = pEntry->GetName(wxPATH_UNIX);
            const bool bDb = sName == entries[0].sName;
            if (!bDb && sName != entries[1].sName)
                Refuse(sPath, "its catalogue changed while it was read");
            Unpack(oZip, entries[bDb ? 0 : 1], bDb ? oDb : oInfo, sPath);
        }
    }

    Strata::CTcpDataTreeItem oItem;
    try {
        g_f_LoadSafeInfo(oInfo.GetTempPath(), &oItem);
    } catch (const std::exception& e) {
        Refuse(sPath, std::string("its info file does not read: ") + e.what());
    }
    if (oItem.GetChildText("dbguid") != sDbguid)
        Refuse(sPath, "its info file names another safe");
    if (oItem.GetChildText("k").empty())
        Refuse(sPath, "its info file holds no key part");
    CheckDatabase(oDb.GetTempPath(), oItem, sPassword, sPath);

    SJournal j;
    j.sDbguid = sDbguid;
    j.sStagedDb = Utf8(wxFileName(oDb.GetTempPath()).GetFullName());
    j.sStagedInfo = Utf8(wxFileName(oInfo.GetTempPath()).GetFullName());
    // From the journal on, the restore is as good as done: should this program die, the
    // next one finishes it.
    CvhAtomicFile::WriteAll(JournalPath(), JournalText(j));
    oDb.Release();
    oInfo.Release();
    ApplyJournal(j);
    return sDbguid;
}

std::string g_f_BackupSafeId(const wxString& sPath)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    if (!g_pGlobals)
        throw vhExStd("Can not open file  '" + Utf8(sPath) + "'");
    std::string sDbguid;
    ReadCatalogue(sPath, &sDbguid);
    return sDbguid;
}

bool g_f_FinishInterruptedRestore()
{
    wxLogNull oNoLog;
    if (!g_pGlobals || !wxFileExists(JournalPath()))
        return true;
    CvhOsFileLock oLock;
    if (!LockRestores(oLock, false))
        return false;
    try {
        FinishJournal();
    } catch (const std::exception&) {
    }
    return !wxFileExists(JournalPath());
}

void g_f_TidyProgramFolders()
{
    wxLogNull oNoLog;
    CvhOsFileLock oLock;
    if (!g_pGlobals || !LockRestores(oLock, false))
        return;
    try {
        FinishJournal();
    } catch (const std::exception&) {
        // Its staged files must stay for the next try.
        return;
    }
    const CvhGlobals& g = *g_pGlobals;
    for (const wxString& sDir :
         {g.m_sBaseDir, g.m_sSafesDir, g.m_sBackupsDir, g.m_sIniDir, g.m_sFilesDir, g.m_sTmpDir})
        CvhAtomicFile::RemoveLeftovers(sDir);
}

std::string g_f_RestoreSafeFiles(const wxString& sInfoPath, const wxString& sDbPath)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    for (const wxString& sPath : {sInfoPath, sDbPath})
        if (!g_pGlobals || !wxFileExists(sPath))
            throw vhExStd("Can not load file  '" + Utf8(sPath) + "'");
    // The info file says which safe this is; the same checks run again on the staged copy.
    Strata::CTcpDataTreeItem oItem;
    g_f_LoadSafeInfo(sInfoPath, &oItem);
    const std::string sDbguid = oItem.GetChildText("dbguid");
    if (IsTemplateName(sDbguid))
        Refuse(sInfoPath, "'" + sDbguid + "' cannot name a safe", "copy");
    const auto fnPresent = [&] {
        return wxFileExists(g_f_SafeInfoPath(sDbguid)) || wxFileExists(g_f_SafeDbPath(sDbguid));
    };
    const std::string sPresent = "The safe '" + sDbguid + "' is on this computer already";
    if (fnPresent())
        throw vhExStd(sPresent);

    CvhOsFileLock oLock;
    if (!LockRestores(oLock, true))
        throw vhExStd("Can not create file  '" + Utf8(g_pGlobals->m_sBaseDir) + "'");
    FinishJournal();
    if (fnPresent())
        throw vhExStd(sPresent);
    for (const wxString& sDir : {g_pGlobals->m_sBaseDir, g_pGlobals->m_sSafesDir})
        if (!wxDirExists(sDir))
            wxFileName::Mkdir(sDir, 0777, wxPATH_MKDIR_FULL);
    const wxULongLong nSize = wxFileName::GetSize(sDbPath);
    wxDiskspaceSize_t nFree = 0;
    if (nSize != wxInvalidSize && wxGetDiskSpace(g_pGlobals->m_sBaseDir, nullptr, &nFree) &&
        nSize.GetValue() + kKeepFree > static_cast<uint64_t>(nFree.GetValue()))
        throw vhExStd("Not enough free disk space to restore '" + Utf8(sDbPath) + "'");

    // Copied beside their targets, so that the renames stay within a folder.
    CvhAtomicFile oDb(g_f_SafeDbPath(sDbguid));
    CvhAtomicFile oInfo(g_f_SafeInfoPath(sDbguid));
    CopyInto(sDbPath, oDb, UINT64_MAX);
    CopyInto(sInfoPath, oInfo, kMaxInfoEntry);
    Strata::CTcpDataTreeItem oStaged;
    try {
        g_f_LoadSafeInfo(oInfo.GetTempPath(), &oStaged);
    } catch (const std::exception& e) {
        Refuse(sInfoPath, std::string("its info file does not read: ") + e.what(), "copy");
    }
    if (oStaged.GetChildText("dbguid") != sDbguid)
        Refuse(sInfoPath, "its info file changed while it was copied", "copy");
    if (oStaged.GetChildText("k").empty())
        Refuse(sInfoPath, "its info file holds no key part", "copy");
    CheckDatabase(oDb.GetTempPath(), oStaged, std::string(), sDbPath, "copy");

    SJournal j;
    j.sDbguid = sDbguid;
    j.sStagedDb = Utf8(wxFileName(oDb.GetTempPath()).GetFullName());
    j.sStagedInfo = Utf8(wxFileName(oInfo.GetTempPath()).GetFullName());
    // Both files are whole now; from the journal on, a program that dies leaves the next
    // one to move them into place.
    CvhAtomicFile::WriteAll(JournalPath(), JournalText(j));
    oDb.Release();
    oInfo.Release();
    ApplyJournal(j);
    return sDbguid;
}
