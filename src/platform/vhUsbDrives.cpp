/*
 * Keeps one lister of drives for the whole program, answers the free drive functions through it,
 * and parses the kernel's mount table text. Get builds the system's lister on first use unless
 * Install has placed another. Install with null drops the current one, so the next Get builds the
 * system's again. Each drive helper goes back to Get, so a lister a test installs takes effect on
 * the next call.
 */
#include "platform/vhUsbDrives.h"

#include <wx/filename.h>

#include <cstdlib>
#include <sstream>

#include "platform/vhUsbDrivesSystem.h"

namespace {
std::unique_ptr<CvhUsbDrives>& Current()
{
    // A function-local static, so the slot exists before any caller's first use, whatever the
    // order of static initialisation.
    static std::unique_ptr<CvhUsbDrives> s_pDrives;
    return s_pDrives;
}

// "\040" and its kind stand for the blanks, tabs, line feeds and backslashes of a path.
std::string Unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape is a backslash and three octal digits, and its value becomes one byte, so
        // "\040" turns into a blank; anything else is copied as it stands.
        bool bOctal = s[i] == '\\' && i + 3 < s.size();
        for (size_t k = 1; k <= 3 && bOctal; ++k)
            bOctal = s[i + k] >= '0' && s[i + k] <= '7';
        if (bOctal) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}
}  // namespace

CvhUsbDrives& CvhUsbDrives::Get()
{
    std::unique_ptr<CvhUsbDrives>& p = Current();
    if (!p)
        p = std::make_unique<CvhUsbDrivesSystem>();
    return *p;
}

void CvhUsbDrives::Install(std::unique_ptr<CvhUsbDrives> pDrives)
{
    Current() = std::move(pDrives);
}

void g_f_GetUsbDrives(wxArrayString* pNames, wxArrayString* pRoots)
{
    pNames->clear();
    pRoots->clear();
    for (const SvhUsbDrive& d : CvhUsbDrives::Get().List()) {
        pNames->push_back(d.sName);
        pRoots->push_back(d.sRoot);
    }
}

bool g_f_IsUsbDisk(const wxString& sRoot)
{
    return CvhUsbDrives::Get().IsUsbDisk(sRoot);
}

bool g_f_IsOnRemovableMedia(const wxString& sPath)
{
    const wxString sFull = wxFileName(sPath).GetAbsolutePath();
    for (const SvhUsbDrive& d : CvhUsbDrives::Get().List()) {
        // The root gets a trailing separator so that "/media/a" does not match "/media/ab"; the
        // second test catches sPath naming the root itself without a separator.
        wxString sRoot = wxFileName::DirName(d.sRoot).GetPath(wxPATH_GET_SEPARATOR);
        if (sFull.StartsWith(sRoot) || sFull + wxFileName::GetPathSeparator() == sRoot)
            return !CvhUsbDrives::Get().IsUsbDisk(d.sRoot);
    }
    return false;
}

std::vector<SvhMount> g_f_ParseMountInfo(const std::string& sText)
{
    // 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
    // The optional fields run up to the lone "-"; the file system's type and source follow.
    std::vector<SvhMount> mounts;
    std::istringstream in(sText);
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream line(sLine);
        std::vector<std::string> fields;
        for (std::string f; line >> f;)
            fields.push_back(f);
        // Optional fields start at index 6. In the example line the dash is fields[7], so the type
        // is fields[8] ("ext3") and the source is fields[9] ("/dev/root"). A line needs at least
        // one more field after the source, or it is skipped.
        size_t nDash = 6;
        while (nDash < fields.size() && fields[nDash] != "-")
            ++nDash;
        if (fields.size() < 6 || nDash + 2 >= fields.size())
            continue;
        const std::string& sDev = fields[2];
        const size_t nColon = sDev.find(':');
        // The device must be made of digits with one colon that is neither first nor last: "98:0"
        // gives major 98 and minor 0.
        if (nColon == std::string::npos || nColon == 0 || nColon + 1 == sDev.size() ||
            sDev.find_first_not_of("0123456789:") != std::string::npos)
            continue;
        SvhMount m;
        m.nMajor = static_cast<unsigned>(std::strtoul(sDev.c_str(), nullptr, 10));
        m.nMinor = static_cast<unsigned>(std::strtoul(sDev.c_str() + nColon + 1, nullptr, 10));
        m.sFsRoot = Unescape(fields[3]);
        m.sMountPoint = Unescape(fields[4]);
        m.sFsType = Unescape(fields[nDash + 1]);
        m.sSource = Unescape(fields[nDash + 2]);
        mounts.push_back(m);
    }
    return mounts;
}
