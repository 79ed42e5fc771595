/*
 * Reads this process's mount table, keeps only mounts of a block device's root, and asks udev
 * about each such device: its file system label, whether its whole disk reports a removable medium
 * or is a floppy, and whether a USB device sits among its ancestors. Volumes gathers these facts,
 * List filters and names them for display, and IsUsbDisk answers for one mount point. Both of
 * those call Volumes, which opens its own udev context and rereads the table each time, so every
 * answer reflects the mounts at the moment of the call.
 */
#include "platform/vhUsbDrivesSystem.h"

#include <libudev.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

namespace {
// Lets unique_ptr release udev handles with the unref call that matches each handle type.
struct UdevDeleter {
    void operator()(udev* p) const { udev_unref(p); }
    void operator()(udev_device* p) const { udev_device_unref(p); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using DevicePtr = std::unique_ptr<udev_device, UdevDeleter>;

std::string ReadMountTable()
{
    std::ifstream in("/proc/self/mountinfo");
    // The whole file is read at once; a file that cannot be opened yields an empty text.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const char* sz)
{
    // udev returns null for an absent property or attribute; this turns it into empty text, so the
    // comparisons below need no null checks.
    return sz ? sz : "";
}

wxString Utf8(const std::string& s)
{
    return wxString::FromUTF8(s);
}

// A mount point as the user may have written it: without a trailing slash (but "/").
std::string Trimmed(std::string s)
{
    // Example: "/media/stick//" becomes "/media/stick", while "/" stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}
}  // namespace

std::vector<SvhVolume> CvhUsbDrivesSystem::Volumes()
{
    std::vector<SvhVolume> volumes;
    UdevPtr pUdev(udev_new());
    // Without a udev context no device can be looked up, so the list is empty.
    if (!pUdev)
        return volumes;
    for (const SvhMount& m : g_f_ParseMountInfo(ReadMountTable())) {
        // Major 0 holds the kernel's own file systems (proc, tmpfs, overlays ...).
        if (m.nMajor == 0 || m.sFsRoot != "/")
            continue;
        // The mount's major and minor numbers name a block device node; a mount that udev cannot
        // resolve is skipped.
        DevicePtr pDev(udev_device_new_from_devnum(pUdev.get(), 'b', makedev(m.nMajor, m.nMinor)));
        if (!pDev)
            continue;
        SvhVolume v;
        v.oMount = m;
        v.sLabel = Text(udev_device_get_property_value(pDev.get(), "ID_FS_LABEL"));
        // A partition's flags are its disk's; the parent is owned by the child.
        udev_device* pDisk = pDev.get();
        // A partition such as sdb1 is not itself a "disk", so the removable and floppy facts are
        // read from its parent disk, sdb.
        if (Text(udev_device_get_devtype(pDisk)) != "disk")
            pDisk = udev_device_get_parent_with_subsystem_devtype(pDisk, "block", "disk");
        if (pDisk) {
            v.bRemovable = Text(udev_device_get_sysattr_value(pDisk, "removable")) == "1";
            v.bFloppy = Text(udev_device_get_sysname(pDisk)).compare(0, 2, "fd") == 0;
        }
        // The device counts as USB when either a USB device is among its ancestors or udev's
        // ID_BUS property says "usb".
        v.bUsb = udev_device_get_parent_with_subsystem_devtype(pDev.get(), "usb", "usb_device") ||
                 Text(udev_device_get_property_value(pDev.get(), "ID_BUS")) == "usb";
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::vector<SvhUsbDrive> CvhUsbDrivesSystem::List()
{
    std::vector<SvhUsbDrive> drives;
    std::set<std::pair<unsigned, unsigned>> seen;
    for (const SvhVolume& v : Volumes()) {
        // Floppies are left out even when they are removable; any other volume is kept when it is
        // removable or on USB.
        if (v.bFloppy || !(v.bRemovable || v.bUsb))
            continue;
        // A device mounted at two points is listed once, under its first mount in table order.
        if (!seen.insert({v.oMount.nMajor, v.oMount.nMinor}).second)
            continue;
        // Without a file system label, the mount point stands as the name.
        const std::string& sName = v.sLabel.empty() ? v.oMount.sMountPoint : v.sLabel;
        drives.push_back({Utf8(sName), Utf8(v.oMount.sMountPoint)});
    }
    return drives;
}

bool CvhUsbDrivesSystem::IsUsbDisk(const wxString& sRoot)
{
    // The root is matched as text after trimming. The first mount with that point decides, and a
    // point that is not mounted gives false.
    const std::string sWanted = Trimmed(sRoot.ToStdString(wxConvUTF8));
    for (const SvhVolume& v : Volumes())
        if (v.oMount.sMountPoint == sWanted)
            return v.bUsb;
    return false;
}
