#pragma once
// Finding the drives a user can carry away: mounted removable volumes and disks on the
// USB bus. The sync and restore dialogs list them; the backups leave the files on them
// alone.
//
// The program asks the lister installed here: the system's own (udev and the mount table
// on Linux) unless a test installed another, such as the fake that lists folders.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

struct SvhUsbDrive {
    wxString sName;  // what the user sees: the volume's label, or its root when it has none
    wxString sRoot;  // where its files are: the mount point (a folder)
};

class CvhUsbDrives {
public:
    virtual ~CvhUsbDrives() = default;

    // The mounted volumes worth offering, in the order the system lists its mounts:
    // removable media other than floppy disks, and fixed disks on the USB bus. A volume
    // mounted more than once is listed at its first mount. Never raises: a system that
    // cannot be asked has no drives.
    virtual std::vector<SvhUsbDrive> List() = 0;
    // Whether the device behind the volume mounted at sRoot sits on the USB bus. Anything
    // that cannot be found out (no such mount, no device) is false.
    virtual bool IsUsbDisk(const wxString& sRoot) = 0;

    // The lister the program uses: the system's unless another was installed.
    static CvhUsbDrives& Get();
    // Installs another lister (tests install a fake); null goes back to the system's.
    static void Install(std::unique_ptr<CvhUsbDrives> pDrives);
};

// The installed lister's drives, split into the names shown and the roots kept with them
// (both arrays are cleared first and stay of one length).
void g_f_GetUsbDrives(wxArrayString* pNames, wxArrayString* pRoots);
bool g_f_IsUsbDisk(const wxString& sRoot);
// Whether sPath lies on a listed drive that is removable media rather than a disk on the
// USB bus (a flash drive, a memory card): the backups leave every file there alone, as the
// user keeps copies on such media on purpose. The programs point the backups'
// g_f_KeepDuplicatesIn at it.
bool g_f_IsOnRemovableMedia(const wxString& sPath);

// One line of the kernel's mount table (/proc/self/mountinfo): the device's numbers, the
// part of its file system that is mounted ("/" for the whole), where, its type and source.
struct SvhMount {
    unsigned nMajor = 0;
    unsigned nMinor = 0;
    std::string sFsRoot;
    std::string sMountPoint;
    std::string sFsType;
    std::string sSource;
};
// Reads the mount table's text: one entry per well-formed line, in order; the octal
// escapes of paths ("\040" for a blank) are undone. Lines that do not parse are passed over.
std::vector<SvhMount> g_f_ParseMountInfo(const std::string& sText);
