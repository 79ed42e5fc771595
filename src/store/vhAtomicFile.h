#pragma once
// Replaces a file so that a crash at any moment leaves either the old or the new file:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is then renamed over the target. Used for every file that may hold
// the only copy of something (info files hold the key part of their safe).
#include <wx/file.h>
#include <wx/string.h>

#include <string>

class CvhAtomicFile {
public:
    // Creates the temporary file beside sTarget. Raises vhExStd
    // "Can not create file  '<target>'" when it cannot.
    explicit CvhAtomicFile(const wxString& sTarget);
    // Removes the temporary file unless Commit succeeded.
    ~CvhAtomicFile();
    CvhAtomicFile(const CvhAtomicFile&) = delete;
    CvhAtomicFile& operator=(const CvhAtomicFile&) = delete;

    // Raises vhExStd "Can not write file  '<target>'" on a short write.
    void Write(const void* pData, size_t nLen);
    // Flushes to disk, closes, and renames over the target; raises vhExStd on failure
    // (the target is then untouched).
    void Commit();

    const wxString& GetTempPath() const { return m_sTemp; }
    // For writers that need a stream over the temporary file.
    wxFile& File() { return m_oFile; }

    // The whole job for bytes already in memory.
    static void WriteAll(const wxString& sTarget, const std::string& sBytes);
    // Temporary files are named "vh-<random>.tmp"; listings pass them over.
    static bool IsTempName(const wxString& sFileName);

private:
    wxString m_sTarget;
    wxString m_sTemp;
    wxFile m_oFile;
    bool m_bDone = false;
};
