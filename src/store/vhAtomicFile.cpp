#include "store/vhAtomicFile.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "store/vhExStd.h"
#include "strata/TextUtil.h"

namespace {
std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}
}  // namespace

CvhAtomicFile::CvhAtomicFile(const wxString& sTarget) : m_sTarget(sTarget)
{
    // Failures are raised to the caller, who tells the user; the toolkit must not.
    wxLogNull oNoLog;
    const wxString sDir = wxFileName(sTarget).GetPath();
    // A few tries: a leftover of an earlier crash may hold a name.
    for (int i = 0; i < 8 && !m_oFile.IsOpened(); ++i) {
        m_sTemp = (sDir.empty() ? wxString(".") : sDir) + "/vh-" +
                  wxString::FromUTF8(Strata::MakeId(12)) + ".tmp";
        if (wxFileExists(m_sTemp))
            continue;
        m_oFile.Create(m_sTemp, false, wxS_IRUSR | wxS_IWUSR);
    }
    if (!m_oFile.IsOpened())
        throw vhExStd("Can not create file  '" + Utf8(m_sTarget) + "'");
}

CvhAtomicFile::~CvhAtomicFile()
{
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
    if (nLen && m_oFile.Write(pData, nLen) != nLen)
        throw vhExStd("Can not write file  '" + Utf8(m_sTarget) + "'");
}

void CvhAtomicFile::Commit()
{
    wxLogNull oNoLog;
    // Flush reaches the disk (fsync), so the rename can never expose a file whose
    // blocks were not yet written.
    if (!m_oFile.Flush() || !m_oFile.Close())
        throw vhExStd("Can not write file  '" + Utf8(m_sTarget) + "'");
    if (!wxRenameFile(m_sTemp, m_sTarget, true))
        throw vhExStd("Can not create file  '" + Utf8(m_sTarget) + "'");
    m_bDone = true;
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
