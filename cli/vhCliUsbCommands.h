#pragma once
// The drive commands: the drives this computer offers, and a safe synchronised with, listed
// on and restored from a drive named by its root folder (--drive DIR), as the desktop's
// drive dialogs do.
#include <string>

class CvhCliArgs;
class CvhCliInput;

class CvhCliUsbCommands {
public:
    CvhCliUsbCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // usb-drives: one line per drive, {"name", "root", "usb"} (usb: the disk sits on the
    // USB bus, rather than being removable media).
    void Drives();
    // usb-sync SAFE --drive DIR: the safe's password is the first line of standard input;
    // when the drive's copy has another one, it is the second. Prints {"done": "installed",
    // "copied" or "merged"} with the twelve counters. Raises CvhCliError for a drive folder
    // that does not exist, a wrong password of the copy, and a run that did not complete
    // (what was merged before stays).
    void Sync();
    // usb-safes --drive DIR: one line per safe in the drive's portable folder:
    // {"file", "dbguid", "name", "owner", "on_computer"}.
    void Safes();
    // usb-restore --drive DIR DBGUID: restores that safe onto this program folder, which
    // must not have it; prints {"dbguid"}.
    void Restore();

private:
    // The drive's root from --drive; raises CvhCliError when it names no folder.
    std::string DriveRoot() const;

    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
