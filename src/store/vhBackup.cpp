#include "store/vhBackup.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <vector>

#include "store/vhAtomicFile.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "store/vhTransaction.h"
#include "strata/Sha1.h"
#include "strata/TcpDataTreeItem.h"

bool (*g_f_KeepDuplicatesIn)(const wxString& sPath) = nullptr;

namespace {
constexpr size_t kCopyBlock = 1 << 16;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

// The open safe's name; while a safe is being deleted only its info file is known.
wxString CurrentSafeName()
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    if (!g_pGlobals)
        return wxEmptyString;
    if (g_pGlobals->m_pCurSafeInfo)
        return wxString::FromUTF8(g_pGlobals->m_pCurSafeInfo->GetChildText("name"));
    if (g_pGlobals->m_sCurSafeInfoPath.empty())
        return wxEmptyString;
    try {
        Strata::CTcpDataTreeItem oInfo;
        g_f_LoadSafeInfo(g_pGlobals->m_sCurSafeInfoPath, &oInfo);
        return wxString::FromUTF8(oInfo.GetChildText("name"));
    } catch (const std::exception&) {
        return wxEmptyString;
    }
}

void CopyInto(wxInputStream& oIn, wxOutputStream& oOut, const wxString& sSource)
{
    std::vector<char> buf(kCopyBlock);
    while (true) {
        oIn.Read(buf.data(), buf.size());
        const size_t n = oIn.LastRead();
        if (n == 0)
            break;
        if (!oOut.WriteAll(buf.data(), n))
            throw vhExStd("Can not create file  '" + Utf8(sSource) + "'");
    }
    if (oIn.GetLastError() != wxSTREAM_EOF && oIn.GetLastError() != wxSTREAM_NO_ERROR)
        throw vhExStd("Can not load file  '" + Utf8(sSource) + "'");
}

void AddEntry(wxZipOutputStream& oZip, const wxString& sEntry, const wxString& sSource,
              const wxString& sTarget)
{
    wxFFileInputStream oIn(sSource);
    if (!oIn.IsOk())
        throw vhExStd("Can not load file  '" + Utf8(sSource) + "'");
    if (!oZip.PutNextEntry(sEntry, wxDateTime::Now()))
        throw vhExStd("Can not create file  '" + Utf8(sTarget) + "'");
    CopyInto(oIn, oZip, sSource);
    if (!oZip.CloseEntry())
        throw vhExStd("Can not create file  '" + Utf8(sTarget) + "'");
}

// What a ZIP entry is called in the archive, separators as written.
wxString RawName(const wxZipEntry& oEntry)
{
    return oEntry.GetName(wxPATH_UNIX);
}

// Seals the archive under the default name sStem + ".vhbak", or, when a backup of other
// content has that name, under sStem + " (2).vhbak" and so on: two backups in one minute
// never replace each other. A file of the same content is replaced.
wxString CommitUnderFreeName(CvhAtomicFile& oFile, const wxString& sStem)
{
    std::string sDigest;
    for (int n = 1; n <= 1000; ++n) {
        const wxString sPath =
            n == 1 ? sStem + ".vhbak" : sStem + wxString::Format(" (%d).vhbak", n);
        if (oFile.CommitIfAbsent(sPath))
            return sPath;
        if (sDigest.empty())
            sDigest = g_f_FileDigest(oFile.GetTempPath(), true);
        if (wxFileExists(sPath) &&
            wxFileName::GetSize(sPath) == wxFileName::GetSize(oFile.GetTempPath()) &&
            g_f_FileDigest(sPath, true) == sDigest) {
            oFile.CommitAs(sPath);
            return sPath;
        }
    }
    throw vhExStd("Can not create file  '" + Utf8(sStem) + ".vhbak'");
}

// The default name of a backup of the safe called sSafe.
wxString DefaultName(wxString sSafe)
{
    for (wxString::iterator it = sSafe.begin(); it != sSafe.end(); ++it) {
        const wxUniChar c = *it;
        if (c < 0x20 || wxString("/\\:*?\"<>|").Find(c) != wxNOT_FOUND)
            *it = '_';
    }
    return wxDateTime::Now().Format("%Y-%m-%d %H_%M ") + sSafe;
}

// The backup of a safe's two files; a missing one is left out when allowed.
wxString WriteBackup(const wxString& sDbPath, const wxString& sInfoPath, const wxString& sTarget,
                     const wxString& sSafeName, bool bAllowMissingDb, bool bAllowMissingInfo,
                     bool bRemoveDuplicates)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    const bool bDefaultName = sTarget.empty();
    const wxString sDefaultStem =
        bDefaultName ? g_pGlobals->m_sBackupsDir + "/" + DefaultName(sSafeName) : wxString();
    wxString sPath = bDefaultName ? sDefaultStem + ".vhbak" : sTarget;
    const wxString sStem = wxFileName(sDbPath).GetName();
    {
        // The archive replaces an older file of that name only once it is complete.
        CvhAtomicFile oFile(sPath);
        {
            wxFileOutputStream oOut(oFile.File());
            wxZipOutputStream oZip(oOut);
            if (!bAllowMissingDb || wxFileExists(sDbPath))
                AddEntry(oZip, sStem + ".base", sDbPath, sPath);
            if (!bAllowMissingInfo || wxFileExists(sInfoPath))
                AddEntry(oZip, sStem + ".dat", sInfoPath, sPath);
            if (!oZip.Close() || !oOut.IsOk())
                throw vhExStd("Can not create file  '" + Utf8(sPath) + "'");
        }
        if (bDefaultName)
            sPath = CommitUnderFreeName(oFile, sDefaultStem);
        else
            oFile.Commit();
    }
    if (bRemoveDuplicates)
        g_f_RemoveDuplicates(sPath, true);
    return sPath;
}
}  // namespace

wxString g_f_BackupName(const wxString& sName)
{
    return sName.empty() ? DefaultName(CurrentSafeName()) : sName;
}

wxString g_f_MakeBackupOf(const wxString& sDbPath, const wxString& sInfoPath,
                          const wxString& sTarget, bool bAllowMissingDb)
{
    return WriteBackup(sDbPath, sInfoPath, sTarget, CurrentSafeName(), bAllowMissingDb, false,
                       true);
}

wxString g_f_BackupStoredSafe(const std::string& sDbguid)
{
    const wxString sDbPath = g_f_SafeDbPath(sDbguid);
    const wxString sInfoPath = g_f_SafeInfoPath(sDbguid);
    if (!wxFileExists(sDbPath) && !wxFileExists(sInfoPath))
        throw vhExStd("Can not load file  '" + Utf8(sDbPath) + "'");
    // Named as its own backups are; an info file that does not read leaves the dbguid.
    wxString sName = wxString::FromUTF8(sDbguid);
    {
        wxLogNull oNoLog;
        try {
            Strata::CTcpDataTreeItem oInfo;
            g_f_LoadSafeInfo(sInfoPath, &oInfo);
            if (!oInfo.GetChildText("name").empty())
                sName = wxString::FromUTF8(oInfo.GetChildText("name"));
        } catch (const std::exception&) {
        }
    }
    // The backup about to be restored over this safe may be an older copy of the same
    // content: it must not go.
    return WriteBackup(sDbPath, sInfoPath, wxEmptyString, sName, true, true, false);
}

wxString g_f_MakeBackup(const wxString& sPath)
{
    if (!g_pGlobals || g_pGlobals->m_sCurSafeDbPath.empty())
        throw vhExStd("Can not load file  ''");
    // The open safe's file is read while this handle holds its write lock, so no other
    // program can be half-way through writing pages into it (the engine writes into the
    // file only with that lock) and the copy is a committed state.
    CvhTransaction oHold;
    return g_f_MakeBackupOf(g_pGlobals->m_sCurSafeDbPath, g_pGlobals->m_sCurSafeInfoPath, sPath,
                            false);
}

std::string g_f_FileDigest(const wxString& sPath, bool bArchive)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    // Only a regular file: a FIFO would wait for a writer forever.
    if (!wxFileExists(sPath))
        return std::string();
    wxFFileInputStream oIn(sPath);
    if (!oIn.IsOk())
        return std::string();
    Strata::CSha1 oSha;
    std::vector<char> buf(kCopyBlock);
    auto feed = [&](wxInputStream& s) -> uint64_t {
        uint64_t nTotal = 0;
        while (true) {
            s.Read(buf.data(), buf.size());
            const size_t n = s.LastRead();
            if (n == 0)
                break;
            oSha.Feed(buf.data(), n);
            nTotal += n;
        }
        return nTotal;
    };
    if (!bArchive) {
        feed(oIn);
        if (oIn.GetLastError() != wxSTREAM_EOF)
            return std::string();
        return oSha.FinishHex();
    }
    wxZipInputStream oZip(oIn);
    if (!oZip.IsOk())
        return std::string();
    int nEntries = 0;
    while (std::unique_ptr<wxZipEntry> pEntry{oZip.GetNextEntry()}) {
        const std::string sName = Utf8(RawName(*pEntry));
        oSha.Feed(sName.data(),
                  sName.size() + 1);  // with its terminator: names cannot run into data
        const uint64_t nSize = feed(oZip);
        oSha.Feed(&nSize, sizeof nSize);
        if (oZip.GetLastError() != wxSTREAM_EOF)
            return std::string();
        ++nEntries;
    }
    if (nEntries == 0 || oZip.GetLastError() == wxSTREAM_READ_ERROR)
        return std::string();
    return oSha.FinishHex();
}

void g_f_RemoveDuplicates(const wxString& sPath, bool bArchive)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    if (g_f_KeepDuplicatesIn && g_f_KeepDuplicatesIn(sPath))
        return;
    const std::string sDigest = g_f_FileDigest(sPath, bArchive);
    const wxULongLong nSize = wxFileName::GetSize(sPath);
    if (sDigest.empty() || nSize == wxInvalidSize)
        return;
    const wxFileName oSelf(sPath);
    // Only files of the kind just written are ours to remove (a backup beside backups, a
    // tree file beside tree files); a file the user keeps under a name of their own stays,
    // whatever it holds. A file written without an extension says nothing of its kind.
    const wxString sExt = oSelf.GetExt();
    if (sExt.empty())
        return;
    const wxString sDir = oSelf.GetPath();
    wxDir oDir(sDir.empty() ? wxString(".") : sDir);
    if (!oDir.IsOpened())
        return;
    std::vector<wxString> victims;
    wxString sEntry;
    for (bool bMore = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); bMore;
         bMore = oDir.GetNext(&sEntry)) {
        const wxString sOther = oDir.GetNameWithSep() + sEntry;
        const wxFileName oOther(sOther);
        if (oOther.SameAs(oSelf) || !oOther.GetExt().IsSameAs(sExt, wxFileName::IsCaseSensitive()))
            continue;
        // Files of the same content have the same size (archives of one state differ only
        // in their time stamps): only those are read, and only regular files.
        if (!wxFileExists(sOther) || wxFileName::GetSize(sOther) != nSize)
            continue;
        if (g_f_FileDigest(sOther, bArchive) == sDigest)
            victims.push_back(sOther);
    }
    for (const wxString& s : victims)
        wxRemoveFile(s);
}
