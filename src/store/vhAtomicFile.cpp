/*
 * Writes a file through a locked, owner-only temporary file beside the target and then renames it
 * into place. The constructor creates and locks the temporary file, and Write appends to it. Seal
 * flushes and closes it only once. Commit, CommitAs and CommitIfAbsent seal, rename and sync the
 * folder through Done, while Release seals and hands the file over. Until one of these marks the
 * object done, the destructor deletes the temporary file, so an exception at any step leaves the
 * target as it was. g_f_DurablePoint runs before each flush and rename.
 */
#include "store/vhAtomicFile.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <vector>

#include "store/vhExStd.h"
#include "strata/TextUtil.h"

// Stays null unless a caller installs a hook; g_f_DurablePoint then does nothing.
void (*g_f_DurablePointHook)(const char* szWhat) = nullptr;

namespace {
std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

wxString FolderOf(const wxString& sPath)
{
    const wxString sDir = wxFileName(sPath).GetPath();
    // A bare name such as "x.dat" has no folder part, so the current folder "." is used.
    return sDir.empty() ? wxString(".") : sDir;
}
}  // namespace

CvhAtomicFile::CvhAtomicFile(const wxString& sTarget) : m_sTarget(sTarget)
{
    // Failures are raised to the caller, who tells the user; the toolkit must not.
    wxLogNull oNoLog;
    const wxString sDir = FolderOf(sTarget);
    // A few tries: a leftover of an earlier crash may hold a name.
    for (int i = 0; i < 8 && !m_oFile.IsOpened(); ++i) {
        // Each try draws a new random name. Create with overwrite off also fails if the name
        // appeared after the check, and the loop then tries again.
        m_sTemp = sDir + "/vh-" + wxString::FromUTF8(Strata::MakeId(12)) + ".tmp";
        if (wxFileExists(m_sTemp))
            continue;
        m_oFile.Create(m_sTemp, false, wxS_IRUSR | wxS_IWUSR);
    }
    if (!m_oFile.IsOpened())
        throw vhExStd("Can not create file  '" + Utf8(m_sTarget) + "'");
    // The lock is taken only after the file exists; RemoveLeftovers skips any temporary file it
    // cannot lock.
    m_oLock.Lock(m_sTemp, false, false);
}

CvhAtomicFile::~CvhAtomicFile()
{
    // After a commit the temporary name no longer exists, and after Release it belongs to the
    // caller.
    if (m_bDone)
        return;
    wxLogNull oNoLog;
    if (m_oFile.IsOpened())
        m_oFile.Close();
    wxRemoveFile(m_sTemp);
}

void CvhAtomicFile::Write(const void* pData, size_t nLen)
{
    wxLogNull oNoLog;
    // A zero-length write is skipped. A short write throws, and the destructor later removes the
    // temporary file.
    if (nLen && m_oFile.Write(pData, nLen) != nLen)
        throw vhExStd("Can not write file  '" + Utf8(m_sTarget) + "'");
}

void CvhAtomicFile::Seal()
{
    if (m_bSealed)
        return;
    wxLogNull oNoLog;
    g_f_DurablePoint("flush");
    // Flush reaches the disk (fsync), so the rename can never expose a file whose
    // blocks were not yet written.
    if (!m_oFile.Flush() || !m_oFile.Close())
        throw vhExStd("Can not write file  '" + Utf8(m_sTarget) + "'");
    // Set only once both the flush and the close have succeeded; later calls, including the ones
    // the commits make, then return at once.
    m_bSealed = true;
}

void CvhAtomicFile::Commit()
{
    CommitAs(m_sTarget);
}

void CvhAtomicFile::CommitAs(const wxString& sTarget)
{
    Seal();
    wxLogNull oNoLog;
    g_f_DurablePoint("rename");
    // The rename replaces an existing target. On failure m_bDone stays false, so the destructor
    // removes the temporary file.
    if (!wxRenameFile(m_sTemp, sTarget, true))
        throw vhExStd("Can not create file  '" + Utf8(sTarget) + "'");
    Done();
}

bool CvhAtomicFile::CommitIfAbsent(const wxString& sTarget)
{
    Seal();
    wxLogNull oNoLog;
    g_f_DurablePoint("rename");
    // A false result leaves the object not done, so the caller can try another name with the same
    // sealed file.
    if (!g_f_OsRenameNoReplace(m_sTemp, sTarget))
        return false;
    Done();
    return true;
}

void CvhAtomicFile::Release()
{
    Seal();
    // Unlike Done, this makes no folder sync.
    m_oLock.Unlock();
    m_bDone = true;
}

void CvhAtomicFile::Done()
{
    m_oLock.Unlock();
    m_bDone = true;
    // Syncing the folder makes the new directory entry from the rename durable, not only the
    // file's bytes.
    g_f_OsSyncFolder(FolderOf(m_sTemp));
}

void CvhAtomicFile::WriteAll(const wxString& sTarget, const std::string& sBytes)
{
    CvhAtomicFile oFile(sTarget);
    oFile.Write(sBytes.data(), sBytes.size());
    oFile.Commit();
}

bool CvhAtomicFile::IsTempName(const wxString& sFileName)
{
    return sFileName.StartsWith("vh-") && sFileName.EndsWith(".tmp");
}

int CvhAtomicFile::RemoveLeftovers(const wxString& sDir)
{
    wxLogNull oNoLog;
    wxDir oDir;
    if (!wxDirExists(sDir) || !oDir.Open(sDir))
        return 0;
    std::vector<wxString> candidates;
    wxString sEntry;
    for (bool bMore = oDir.GetFirst(&sEntry, "vh-*.tmp", wxDIR_FILES | wxDIR_HIDDEN); bMore;
         bMore = oDir.GetNext(&sEntry)) {
        // The wildcard match is checked again by name. Paths are collected first and removed only
        // after the listing ends.
        if (IsTempName(sEntry))
            candidates.push_back(sDir + "/" + sEntry);
    }
    int nRemoved = 0;
    for (const wxString& sPath : candidates) {
        // A live writer holds its file locked; a killed one held it no longer.
        CvhOsFileLock oLock;
        // A file that is gone since the listing, or one a live writer still holds locked, is
        // skipped.
        if (!wxFileExists(sPath) || !oLock.Lock(sPath, false, false))
            continue;
        if (wxRemoveFile(sPath))
            ++nRemoved;
    }
    return nRemoved;
}
