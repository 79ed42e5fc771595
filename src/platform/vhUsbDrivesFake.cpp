/*
 * Keeps the drives a test added in two parallel vectors, names with roots and USB answers, which
 * stay of one length. List returns a copy of the first.
 */
#include "platform/vhUsbDrivesFake.h"

#include <wx/filename.h>

void CvhUsbDrivesFake::Add(const wxString& sFolder, const wxString& sName, bool bUsbDisk)
{
    wxString sShown = sName;
    const wxArrayString dirs = wxFileName::DirName(sFolder).GetDirs();
    if (sShown.empty())
        sShown = dirs.empty() ? sFolder : dirs.Last();
    m_drives.push_back({sShown, sFolder});
    m_usb.push_back(bUsbDisk);
}

std::vector<SvhUsbDrive> CvhUsbDrivesFake::List()
{
    return m_drives;
}

bool CvhUsbDrivesFake::IsUsbDisk(const wxString& sRoot)
{
    for (size_t i = 0; i < m_drives.size(); ++i)
        if (m_drives[i].sRoot == sRoot)
            return m_usb[i];
    return false;
}
