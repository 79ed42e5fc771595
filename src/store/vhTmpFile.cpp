/*
 * Gives each CvhTmpFile a fresh owner-only file in the globals' tmp folder, created exclusively
 * under a guid name, and removes the file in the destructor. Write and Read reopen the file by its
 * path on each call instead of holding it open.
 */
#include "store/vhTmpFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"

namespace {
wxString Wide(const std::string& s)
{
    return wxString::FromUTF8(s.data(), s.size());
}
}  // namespace

CvhTmpFile::CvhTmpFile(const std::string& sPrefix, const std::string& sExtension)
{
    const wxString sDir = g_pGlobals->m_sTmpDir;
    if (!wxFileName::DirExists(sDir))
        wxFileName::Mkdir(sDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A guid is new within the run; a file left by another run or program with the same
    // name is never opened, a new name is tried instead.
    wxString sPath;
    // Up to ten names are tried. After the tenth failure, the exception names the last path tried.
    for (int nTry = 0; nTry < 10; ++nTry) {
        sPath = sDir + wxFILE_SEP_PATH + Wide(sPrefix + MakeGuid() + sExtension);
        wxFile oFile;
        // Keeps wx from logging a failed attempt; the caller learns of failure only through the
        // exception.
        wxLogNull oQuiet;
        if (oFile.Create(sPath, false, wxS_IRUSR | wxS_IWUSR)) {
            const wxScopedCharBuffer b = sPath.utf8_str();
            m_sPath.assign(b.data(), b.length());
            return;
        }
    }
    const wxScopedCharBuffer b = sPath.utf8_str();
    throw vhExStd("Could not create temporary file " + std::string(b.data(), b.length()));
}

CvhTmpFile::~CvhTmpFile()
{
    wxLogNull oQuiet;
    wxRemoveFile(Wide(m_sPath));
}

void CvhTmpFile::Write(const std::string& sBytes) const
{
    wxLogNull oQuiet;
    wxFile oFile;
    // Write mode truncates the file, so Write replaces its contents. A short write or a failed
    // flush raises.
    if (!oFile.Open(Wide(m_sPath), wxFile::write) ||
        oFile.Write(sBytes.data(), sBytes.size()) != sBytes.size() || !oFile.Flush())
        throw vhExStd("Could not write " + m_sPath);
}

std::string CvhTmpFile::Read() const
{
    wxLogNull oQuiet;
    wxFile oFile;
    if (!oFile.Open(Wide(m_sPath), wxFile::read))
        throw vhExStd("Could not read " + m_sPath);
    const wxFileOffset nLen = oFile.Length();
    if (nLen < 0)
        throw vhExStd("Could not read " + m_sPath);
    std::string s(static_cast<size_t>(nLen), '\0');
    // An empty file skips the read. A short read raises.
    if (nLen > 0 && oFile.Read(&s[0], s.size()) != static_cast<ssize_t>(s.size()))
        throw vhExStd("Could not read " + m_sPath);
    return s;
}
