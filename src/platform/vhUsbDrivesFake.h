#pragma once
// Drives for tests: folders that are listed as drives, in the order they were added.
#include <vector>

#include "platform/vhUsbDrives.h"

class CvhUsbDrivesFake : public CvhUsbDrives {
public:
    // Lists sFolder as a drive named sName (by default the folder's last part); bUsbDisk
    // is what IsUsbDisk answers for it.
    void Add(const wxString& sFolder, const wxString& sName = wxEmptyString, bool bUsbDisk = true);

    std::vector<SvhUsbDrive> List() override;
    bool IsUsbDisk(const wxString& sRoot) override;

private:
    std::vector<SvhUsbDrive> m_drives;
    std::vector<bool> m_usb;
};
