#pragma once
// Replaces a file so that a crash at any moment leaves either the old or the new file:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is then renamed over the target. Used for every file that may hold
// the only copy of something (info files hold the key part of their safe).
#include <wx/file.h>
#include <wx/string.h>

#include <string>

#include "platform/vhOsFiles.h"

class CvhAtomicFile {
public:
    // Creates the temporary file (owner-only) beside sTarget and locks it, so that the
    // start-up clean-up of another program leaves it alone. Raises vhExStd
    // "Can not create file  '<target>'" when it cannot.
    explicit CvhAtomicFile(const wxString& sTarget);
    // Removes the temporary file unless it was committed or released.
    ~CvhAtomicFile();
    CvhAtomicFile(const CvhAtomicFile&) = delete;
    CvhAtomicFile& operator=(const CvhAtomicFile&) = delete;

    // Raises vhExStd "Can not write file  '<target>'" on a short write.
    void Write(const void* pData, size_t nLen);
    // Flushes the bytes to disk and closes the file; later calls do nothing. Raises
    // vhExStd "Can not write file  '<target>'". The commits below seal first.
    void Seal();
    // Renames the sealed file over the target and flushes the folder; raises vhExStd on
    // failure (the target is then untouched).
    void Commit();
    // The same with another target in the same folder.
    void CommitAs(const wxString& sTarget);
    // Renames the sealed file to sTarget only when nothing bears that name; false, with
    // the temporary file kept for another try, when something does. Raises vhExStd when
    // the file cannot be sealed.
    bool CommitIfAbsent(const wxString& sTarget);
    // Hands the sealed temporary file over to the caller, who moves it into place (a
    // restore records it in its journal first); the destructor leaves it alone.
    void Release();

    const wxString& GetTempPath() const { return m_sTemp; }
    // For writers that need a stream over the temporary file.
    wxFile& File() { return m_oFile; }

    // The whole job for bytes already in memory.
    static void WriteAll(const wxString& sTarget, const std::string& sBytes);
    // Temporary files are named "vh-<random>.tmp"; listings pass them over.
    static bool IsTempName(const wxString& sFileName);
    // Removes the temporary files of sDir that a killed write left behind: those no live
    // writer holds locked. Returns how many went.
    static int RemoveLeftovers(const wxString& sDir);

private:
    void Done();

    wxString m_sTarget;
    wxString m_sTemp;
    wxFile m_oFile;
    CvhOsFileLock m_oLock;
    bool m_bSealed = false;
    bool m_bDone = false;
};

// Called before each step that makes a write durable or visible: a flush to disk, a
// rename, a removal. Null in the programs; the crash test installs a hook that ends the
// process at a chosen step.
extern void (*g_f_DurablePointHook)(const char* szWhat);
inline void g_f_DurablePoint(const char* szWhat)
{
    if (g_f_DurablePointHook)
        g_f_DurablePointHook(szWhat);
}
