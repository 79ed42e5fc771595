#pragma once
// The system's drive lister on Linux: the mount table of this process, each mounted block
// device looked up through udev (its disk's "removable" flag, a USB device among its
// parents, the label udev read from its file system).
//
// On Windows the same questions go to the volume itself: removable volumes other than A:
// and B:, and fixed ones whose storage-device descriptor names bus type 7 (USB).
#include <vector>

#include "platform/vhUsbDrives.h"

// One mounted block device as udev describes it.
struct SvhVolume {
    SvhMount oMount;
    std::string sLabel;       // empty when udev knows none (or does not run)
    bool bRemovable = false;  // the disk says its medium can be taken out
    bool bUsb = false;        // a USB device is among the device's parents
    bool bFloppy = false;
};

class CvhUsbDrivesSystem : public CvhUsbDrives {
public:
    std::vector<SvhUsbDrive> List() override;
    bool IsUsbDisk(const wxString& sRoot) override;

    // Every mount of a whole block device's file system ("/" mounted; bind mounts of its
    // folders are passed over), in the mount table's order. Empty when the table or udev
    // cannot be read.
    static std::vector<SvhVolume> Volumes();
};
